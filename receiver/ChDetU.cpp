#include "ChDetU.h"

#include "ChUtilU.h"
#include "ChirpSPU.h"

#include <cstdio>
#include <string>

TDetectForm* DetectForm = nullptr;

namespace {

constexpr int MaxLines = 200;

// Windows text files: every line ends with CR LF, whatever the platform writes natively.
constexpr const char* LineEnd = "\r\n";

AnsiString ComputerClockStamp() {
    UTCTimeRec now{};
    GetUTCTime(&now);
    return UTCTimeText(now);
}

} // namespace

TDetectForm::TDetectForm(TComponent* Owner) : TForm(Owner) {
    SetCaption("Ionarvo -  Detect Log");
    SetPosition(poScreenCenter);
    SetClientWidth(520);
    SetClientHeight(300);

    ChirpDetMenu = new TMainMenu(this);
    FileItem = new TMenuItem(this);
    FileItem->SetCaption("&File");
    LogToFileItem = new TMenuItem(this);
    LogToFileItem->SetCaption("&Log to File...");
    LogToFileItem->SetChecked(false);
    LogToFileItem->OnClick = [this](TObject* s) { LogToFileItemClick(s); };
    FileItem->Add(LogToFileItem);
    ChirpDetMenu->Items()->Add(FileItem);
    SetMenu(ChirpDetMenu);

    // Heading and memo share one fixed-pitch font, so the words stand over the columns.
    HeadingLbl = new TLabel(this);
    HeadingLbl->SetAutoSize(false);
    HeadingLbl->SetAlign(alTop);
    HeadingLbl->SetHeight(16);
    HeadingLbl->SetTransparent(false);
    HeadingLbl->SetColor(clBlack);
    HeadingLbl->Font()->SetName("Courier New");
    HeadingLbl->Font()->SetHeight(-13);
    HeadingLbl->Font()->SetColor(clWhite);
    HeadingLbl->SetCaption("UTC       Chirptime   Level     Sounder details");

    DetectBox = new TMemo(this);
    DetectBox->SetAlign(alClient);
    DetectBox->SetReadOnly(true);
    DetectBox->SetWordWrap(false);
    DetectBox->SetScrollBars(ssBoth);
    DetectBox->SetColor(clWhite);
    DetectBox->Font()->SetName("Courier New");
    DetectBox->Font()->SetHeight(-13);
    DetectBox->Clear();

    SaveDlg = new TSaveDialog(this);
    SaveDlg->SetTitle("Specify Log File Name");
    SaveDlg->SetFilter("Text files (*.txt)|*.txt");
    SaveDlg->SetDefaultExt("txt");
    SaveDlg->SetOptions(TOpenOptions{ofOverwritePrompt, ofHideReadOnly, ofPathMustExist});
}

// An open log file is closed with the window, without a closing line; every logged line is
// already on disk because each was written through at once.
TDetectForm::~TDetectForm() {
    CloseLogFile();
}

void TDetectForm::AddLine(AnsiString Line) {
    TStrings* lines = DetectBox->Lines();
    if (lines->Count() >= MaxLines) lines->Delete(0);
    lines->Add(Line);
    if (LogToFileItem->Checked()) WriteFileLine(Line);
}

void TDetectForm::LogToFileItemClick(TObject* Sender) {
    (void)Sender;
    if (LogToFileItem->Checked())
        StopLogging();
    else
        StartLogging();
}

void TDetectForm::StartLogging() {
    if (!SaveDlg->Execute()) return;
    // Whether logging starts depends on this open alone, not on an earlier failed attempt.
    CloseLogFile();
    if (!LogFile.Create(SaveDlg->FileName().c_str())) return;
    LogToFileItem->SetChecked(true);

    char freq[64];
    std::snprintf(freq, sizeof freq, "%.8g", TheChirpSP.GetRxFreq());
    WriteFileLine("Logging started at " + ComputerClockStamp() + " UTC (Computer clock)");
    WriteFileLine(AnsiString("Receive frequency ") + freq + " kHz");
    WriteFileLine(AnsiString("Timing is ") + (TheChirpSP.IsLocked() ? "in lock" : "out of lock"));
}

void TDetectForm::StopLogging() {
    WriteFileLine("Logging stopped at " + ComputerClockStamp() + " UTC (Computer clock)");
    CloseLogFile();
    LogToFileItem->SetChecked(false);
}

// Each line goes to the file whole, straight away, so a crash loses nothing already shown. A
// line that does not fit (a full disk, a file-size limit) is cut back off the file, which then
// ends with the last whole line and gets nothing more in this logging run; the window goes on.
void TDetectForm::WriteFileLine(const AnsiString& text) {
    LogFile.WriteWhole(std::string(text.c_str()) + LineEnd);
}

void TDetectForm::CloseLogFile() {
    LogFile.Close();
}
