// Message boxes and the save dialog, all shown through one dialog host: Qt's modal dialogs in
// the programs, a scripted host in tests (platform/vcl/testing).
#pragma once

#include "classes.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbHelp };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrAll = 8;

// A modal message box; returns the mr value of the button pressed (mrCancel, or mrNo without a
// Cancel button, when the box is closed otherwise). The caption is the application's title.
int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
// A message box with an OK button.
void ShowMessage(const AnsiString& Msg);

enum TOpenOption {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofEnableSizing
};
using TOpenOptions = TSet<TOpenOption>;

// The file-save dialog. Filter is "description|pattern|description|pattern..." (patterns may
// list several masks with ';'). Execute returns true with FileName set when the user chose a
// name: DefaultExt is added to a name without an extension, a missing folder is refused with a
// message (ofPathMustExist), and an existing file is confirmed first (ofOverwritePrompt); a
// refusal asks again.
class TSaveDialog : public TComponent {
public:
    explicit TSaveDialog(TComponent* AOwner);
    AnsiString Title() const { return title_; }
    void SetTitle(const AnsiString& title) { title_ = title; }
    AnsiString Filter() const { return filter_; }
    void SetFilter(const AnsiString& filter) { filter_ = filter; }
    int FilterIndex() const { return filterIndex_; } // 1-based
    void SetFilterIndex(int index) { filterIndex_ = index; }
    AnsiString DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const AnsiString& ext) { defaultExt_ = ext; }
    AnsiString FileName() const { return fileName_; }
    void SetFileName(const AnsiString& name) { fileName_ = name; }
    AnsiString InitialDir() const { return initialDir_; }
    void SetInitialDir(const AnsiString& dir) { initialDir_ = dir; }
    TOpenOptions Options() const { return options_; }
    void SetOptions(TOpenOptions options) { options_ = options; }
    bool Execute();

private:
    AnsiString title_;
    AnsiString filter_;
    int filterIndex_ = 1;
    AnsiString defaultExt_;
    AnsiString fileName_;
    AnsiString initialDir_;
    TOpenOptions options_ = TOpenOptions{ofHideReadOnly};
};

// What a message box shows.
struct TMessageRequest {
    AnsiString Text;
    AnsiString Caption;
    TMsgDlgType Type = mtCustom;
    TMsgDlgButtons Buttons;
};

// What a save dialog asks.
struct TSaveRequest {
    AnsiString Title;
    AnsiString Filter; // the class library's "description|pattern" text
    int FilterIndex = 1;
    AnsiString DefaultExt;
    AnsiString InitialDir;
    AnsiString FileName;
    TOpenOptions Options;
};

// Shows every dialog of the class library. The Qt host runs real modal dialogs (their nested
// event loop keeps delivering posted messages); tests install a scripted host.
class TDialogHost {
public:
    virtual ~TDialogHost() = default;
    // Returns the mr value of the answer.
    virtual int ShowMessageBox(const TMessageRequest& request) = 0;
    // Asks for a file name once: true with fileName set, false when cancelled. The checks of
    // TSaveDialog::Execute come afterwards.
    virtual bool AskSaveFileName(const TSaveRequest& request, AnsiString& fileName) = 0;
    // Opens a document (the help page) in the desktop's viewer; false when that failed.
    virtual bool OpenDocument(const AnsiString& path) = 0;
};

// Installs a host (not owned; nullptr restores the Qt host) and returns the one it replaced
// (nullptr for the Qt host).
TDialogHost* SetDialogHost(TDialogHost* host);
TDialogHost& DialogHost();
