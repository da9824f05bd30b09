// Message boxes and the save dialog's checks, through the installed dialog host.
#include "dialogs.h"
#include "forms.h"

TDialogHost& QtDialogHost(); // qtdialoghost.cpp

namespace {
// Holds the installed host, which is not owned here; null means DialogHost falls back to the Qt
// host.
TDialogHost* g_host = nullptr;
}

TDialogHost* SetDialogHost(TDialogHost* host) {
    TDialogHost* previous = g_host;
    g_host = host;
    return previous;
}

TDialogHost& DialogHost() {
    return g_host ? *g_host : QtDialogHost();
}

int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
    (void)HelpCtx;
    TMessageRequest r;
    r.Text = Msg;
    r.Caption = Application->Title();
    r.Type = DlgType;
    // An empty button set is replaced by OK alone, so every request carries at least one button to
    // answer with.
    r.Buttons = Buttons.Empty() ? TMsgDlgButtons{mbOK} : Buttons;
    return DialogHost().ShowMessageBox(r);
}

void ShowMessage(const AnsiString& Msg) {
    MessageDlg(Msg, mtCustom, TMsgDlgButtons{mbOK}, 0);
}

TSaveDialog::TSaveDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TSaveDialog::Execute() {
    // Leading points are stripped so the later `"." + ext` gives one point: a DefaultExt of ".txt"
    // or "..txt" becomes "txt", and "report" then becomes "report.txt".
    AnsiString ext = defaultExt_;
    while (!ext.empty() && ext[0] == '.')
        ext.erase(0, 1);
    const AnsiString caption = title_.empty() ? AnsiString("Save As") : title_;
    // Each refusal asks again; the bound only guards against a host that never gives up.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        TSaveRequest r;
        r.Title = title_;
        r.Filter = filter_;
        r.FilterIndex = filterIndex_;
        r.DefaultExt = ext;
        r.InitialDir = initialDir_;
        r.FileName = fileName_;
        r.Options = options_;
        AnsiString name;
        // A cancel or an empty name ends the dialog with false. fileName_ may still hold a name
        // refused on an earlier round, because each round offers the last name back to the host.
        if (!DialogHost().AskSaveFileName(r, name) || name.empty()) return false;
        // A name that already has an extension is left alone: "data.csv" stays "data.csv" even
        // with DefaultExt "txt".
        if (!ext.empty() && ExtractFileExt(name).empty()) name += "." + ext;
        fileName_ = name;
        TMessageRequest m;
        m.Caption = caption;
        m.Type = mtWarning;
        if (DirectoryExists(name)) {
            m.Text = name + "\nThis is a folder. Choose a file name.";
            m.Buttons = TMsgDlgButtons{mbOK};
            DialogHost().ShowMessageBox(m);
            continue;
        }
        const AnsiString folder = ExtractFilePath(name);
        // A bare name has an empty folder and is not checked, so it passes even with
        // ofPathMustExist.
        if (options_.Contains(ofPathMustExist) && !folder.empty() && !DirectoryExists(folder)) {
            m.Text = name + "\nPath does not exist.\nCheck the path and try again.";
            m.Buttons = TMsgDlgButtons{mbOK};
            DialogHost().ShowMessageBox(m);
            continue;
        }
        if (options_.Contains(ofOverwritePrompt) && FileExists(name)) {
            m.Text = name + " already exists.\nDo you want to replace it?";
            m.Buttons = TMsgDlgButtons{mbYes, mbNo};
            // Any answer but Yes, including closing the box, goes back to asking for a name.
            if (DialogHost().ShowMessageBox(m) != mrYes) continue;
        }
        return true;
    }
    // Reached only after 1000 refused names in a row.
    return false;
}
