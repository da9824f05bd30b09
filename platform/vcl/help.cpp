// Help: the program's help page in the desktop's browser.
#include "help.h"
#include "dialogs.h"
#include "forms.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Answers the help command by finding the program's HTML help page and opening it through the
// dialog host. ProgramFolder is the running program's folder with a trailing slash, or empty when
// no Qt application exists. FindHelpPage tries its candidates in order and takes the first that
// exists. Every failure shows an error box titled with the application title and returns false.
AnsiString ProgramFolder() {
    if (QCoreApplication::instance())
        return AnsiString(QCoreApplication::applicationDirPath().toStdString()) + "/";
    return AnsiString();
}

AnsiString Absolute(const AnsiString& path) {
    // Resolves the path against the current folder and drops "." and ".." parts, so messages show
    // a plain absolute path.
    return AnsiString(QDir::cleanPath(QFileInfo(QString::fromUtf8(path.c_str())).absoluteFilePath())
                          .toStdString());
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

namespace vcl {

HelpPage FindHelpPage(const AnsiString& helpFile, const AnsiString& programFolder) {
    const AnsiString page = ChangeFileExt(ExtractFileName(helpFile), "") + ".html";
    std::vector<AnsiString> candidates;
    const AnsiString folder = ExtractFilePath(helpFile);
    if (!folder.empty()) {
        candidates.push_back(folder + page);
        candidates.push_back(folder + "help/" + page);
    }
    candidates.push_back(programFolder + "help/" + page);
    candidates.push_back(programFolder + IONARVO_HELP_FROM_BINDIR + "/" + page);
    for (const AnsiString& c : candidates)
        if (FileExists(c)) return {Absolute(c), true};
    return {Absolute(candidates.back()), false};
}

} // namespace vcl

bool TApplication::HelpCommand(int Command, long Data) {
    (void)Data;
    if (Command != HELP_FINDER && Command != HELP_CONTENTS) return false;
    // A help file that is only a folder, or is empty, has no base name to build the page name
    // from.
    if (ChangeFileExt(ExtractFileName(helpFile_), "").empty()) {
        HelpMessage("No help file is set for this program");
        return false;
    }
    const vcl::HelpPage page = vcl::FindHelpPage(helpFile_, ProgramFolder());
    if (!page.found) {
        HelpMessage("Cannot find the help page " + page.path);
        return false;
    }
    // Success is the dialog host's report that it opened the page; otherwise this falls through to
    // an error box.
    if (DialogHost().OpenDocument(page.path)) return true;
    HelpMessage("Unable to open the help page " + page.path);
    return false;
}
