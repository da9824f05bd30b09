// Help: the program's help page in the desktop's browser.
#include "dialogs.h"
#include "forms.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

AnsiString ProgramFolder() {
    if (QCoreApplication::instance())
        return AnsiString(QCoreApplication::applicationDirPath().toStdString()) + "/";
    return AnsiString();
}

void HelpMessage(const AnsiString& text) {
    TMessageRequest r;
    r.Text = text;
    r.Caption = Application->Title();
    r.Type = mtError;
    r.Buttons = TMsgDlgButtons{mbOK};
    DialogHost().ShowMessageBox(r);
}

} // namespace

bool TApplication::HelpCommand(int Command, long Data) {
    (void)Data;
    if (Command != HELP_FINDER && Command != HELP_CONTENTS) return false;
    const AnsiString base = ChangeFileExt(ExtractFileName(helpFile_), "");
    if (base.empty()) {
        HelpMessage("No help file is set for this program");
        return false;
    }
    const AnsiString page = base + ".html";
    std::vector<AnsiString> candidates;
    const AnsiString folder = ExtractFilePath(helpFile_);
    if (!folder.empty()) {
        candidates.push_back(folder + page);
        candidates.push_back(folder + "help/" + page);
    }
    candidates.push_back(ProgramFolder() + "help/" + page);
    for (const AnsiString& c : candidates) {
        if (!FileExists(c)) continue;
        const AnsiString full(
            QFileInfo(QString::fromUtf8(c.c_str())).absoluteFilePath().toStdString());
        if (DialogHost().OpenDocument(full)) return true;
        HelpMessage("Unable to open the help page " + full);
        return false;
    }
    HelpMessage("Cannot find the help page " + candidates.back());
    return false;
}
