// The detect log window: the newest 200 event and detection lines under a column heading, and
// their copy in a log file while logging is on.
#pragma once

#include "vcl.h"
#include "wholelinefile.h"

class TDetectForm : public TForm {
public:
    explicit TDetectForm(TComponent* Owner);
    ~TDetectForm() override;

    TLabel* HeadingLbl;
    TMemo* DetectBox;
    TMainMenu* ChirpDetMenu;
    TMenuItem* FileItem;
    TMenuItem* LogToFileItem;
    TSaveDialog* SaveDlg;

    // Appends one complete line (no line break) to the window and, while logging, to the file.
    void AddLine(AnsiString Line);
    // Starts logging when the item is unchecked, stops it when checked.
    void LogToFileItemClick(TObject* Sender);

private:
    void StartLogging();
    void StopLogging();
    void WriteFileLine(const AnsiString& text);
    void CloseLogFile();

    // The log file, open exactly while LogToFileItem is checked; after a line that did not go
    // through (a full disk) it gets nothing more in this run.
    WholeLineFile LogFile;
};

extern TDetectForm* DetectForm;
