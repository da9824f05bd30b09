// Message boxes, the save dialog's rules, and help, through the scripted dialog host.
#include "form_render.h"
#include "help.h"
#include "qtdialoghost.h"
#include "scripted_dialog_host.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "vcl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

using vcl::testing::ScriptedDialogHost;

// Fixture giving each test its own temporary folder, with In turning a bare file name into a full
// path inside it.
class VclDialogs : public ::testing::Test {
protected:
    // Runs before every test so that Application, the message boxes and the dialogs have an
    // application object to work with.
    void SetUp() override { vcl::testing::EnsureApplication(); }
    AnsiString In(const char* name) const { return AnsiString((dir / name).string()); }
    // One folder per test: CTest runs them side by side.
    const support::TempDir temp{"vcl-dialogs-"};
    // Must stay declared after temp, because members are initialised in declaration order and this
    // one reads temp's path.
    const std::filesystem::path dir = temp.Path();
};

TEST_F(VclDialogs, MessageDlgGivesThePreparedAnswers) {
    ScriptedDialogHost dialogs;
    // Queues one answer, which the next message box consumes. The boxes after it find no prepared
    // answer.
    dialogs.AnswerMessage(mrYes);
    EXPECT_EQ(MessageDlg("Are you sure you want to remove the Ionarvo registry entries?", mtWarning,
                         TMsgDlgButtons() << mbYes << mbNo, 0),
              mrYes);
    // Unprepared: OK boxes are acknowledged, questions answered No.
    EXPECT_EQ(MessageDlg("Lagmeter Version 1.00\n7 July 2001", mtInformation,
                         TMsgDlgButtons() << mbOK, 0),
              mrOk);
    // A MB_YESNO box with a question icon is recorded as mtConfirmation (History index 2) and,
    // with no prepared answer, returns IDNO.
    EXPECT_EQ(Application->MessageBox("Delete?", "", MB_YESNO | MB_ICONQUESTION), IDNO);
    ShowMessage("Couldn't initialise serial port");
    // Four entries: two MessageDlg calls, one MessageBox and one ShowMessage, in call order.
    ASSERT_EQ(dialogs.History().size(), 4u);
    EXPECT_EQ(dialogs.History()[0].message.Type, mtWarning);
    EXPECT_TRUE(dialogs.History()[0].message.Buttons.Contains(mbNo));
    EXPECT_EQ(dialogs.History()[2].message.Type, mtConfirmation);
    EXPECT_EQ(dialogs.LastMessage(), "Couldn't initialise serial port");
}

TEST_F(VclDialogs, SaveDialogAddsTheExtensionAndAsksBeforeOverwriting) {
    ScriptedDialogHost dialogs;
    TSaveDialog save(nullptr);
    save.SetTitle("Specify Log File Name");
    save.SetFilter("Text files (*.txt)|*.txt");
    save.SetDefaultExt("txt");
    save.SetOptions(TOpenOptions() << ofOverwritePrompt << ofHideReadOnly << ofPathMustExist);

    // The answer has no extension, so DefaultExt "txt" is appended: "log" becomes "log.txt".
    dialogs.AnswerSave(In("log"));
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName(), In("log.txt"));
    EXPECT_EQ(dialogs.History()[0].save.Title, "Specify Log File Name");
    EXPECT_EQ(dialogs.History()[0].save.Filter, "Text files (*.txt)|*.txt");

    // An existing file: No asks again, Yes takes it.
    support::Spit(dir / "log.txt", "old");
    dialogs.Clear();
    // The scripted order is: name, overwrite prompt answered No, the dialog again, then Yes. That
    // gives exactly two prompts.
    dialogs.AnswerSave(In("log.txt"));
    dialogs.AnswerMessage(mrNo);
    dialogs.AnswerSave(In("log.txt"));
    dialogs.AnswerMessage(mrYes);
    ASSERT_TRUE(save.Execute());
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_EQ(dialogs.Messages()[0],
              In("log.txt") + " already exists.\nDo you want to replace it?");

    // A missing folder is refused; giving up cancels.
    dialogs.Clear();
    // ofPathMustExist refuses the name with a message. No further save answer is queued, so
    // Execute returns false.
    dialogs.AnswerSave(In("no-such-folder/x.txt"));
    EXPECT_FALSE(save.Execute());
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_NE(dialogs.LastMessage().find("Path does not exist"), std::string::npos);

    // Cancelled.
    dialogs.AnswerSave("");
    EXPECT_FALSE(save.Execute());

    // An extension of its own stays.
    dialogs.AnswerSave(In("picture.bmp"));
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName(), In("picture.bmp"));
}

TEST_F(VclDialogs, FiltersBecomeQtNameFilters) {
    EXPECT_EQ(vcl::QtNameFilters("Text files (*.txt)|*.txt"), QStringList{"Text files (*.txt)"});
    // The parts alternate between description and pattern. ';' between patterns becomes a space
    // inside the parentheses, e.g. "*.bmp;*.dib" becomes "(*.bmp *.dib)".
    EXPECT_EQ(vcl::QtNameFilters("Bitmaps|*.bmp;*.dib|All|*"),
              (QStringList{"Bitmaps (*.bmp *.dib)", "All (*)"}));
}

TEST_F(VclDialogs, HelpOpensThePageBesideTheHelpFileOrSaysItIsMissing) {
    ScriptedDialogHost dialogs;
    Application->SetHelpFile(In("Lgmhelp.hlp"));
    // The page looked for has the help file's name with .html in place of .hlp, beside it. While
    // that page is missing, a message names it and the call returns false.
    EXPECT_FALSE(Application->HelpCommand(HELP_FINDER, 0));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_NE(dialogs.LastMessage().find("Lgmhelp.html"), std::string::npos);

    support::Spit(dir / "Lgmhelp.html", "<html></html>");
    dialogs.Clear();
    EXPECT_TRUE(Application->HelpCommand(HELP_FINDER, 0));
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].kind, ScriptedDialogHost::Shown::Document);
    EXPECT_EQ(dialogs.History()[0].document, In("Lgmhelp.html"));
    // A command other than HELP_FINDER returns false.
    EXPECT_FALSE(Application->HelpCommand(1234, 0));
}

// The build tree's copy beside the program comes first; an installed program finds the page
// where the install rules put it, from its own folder, wherever the prefix is.
TEST_F(VclDialogs, HelpPageIsBesideTheProgramOrInTheInstalledHelpFolder) {
    namespace fs = std::filesystem;
    // The install folders are placed under dir, so the test stands in for an installed prefix
    // anywhere.
    const fs::path bin = dir / IONARVO_INSTALL_BINDIR;
    const fs::path installed = dir / IONARVO_INSTALL_HELPDIR / "Ionarvoh.html";
    const fs::path beside = bin / "help" / "Ionarvoh.html";
    fs::create_directories(bin);
    // The program path is given as the folder with a trailing slash.
    const AnsiString program(bin.string() + "/");

    vcl::HelpPage page = vcl::FindHelpPage("Ionarvoh.hlp", program);
    EXPECT_FALSE(page.found);
    // With neither file present, path still names the installed location.
    EXPECT_EQ(page.path, installed.string()); // where the missing page belongs

    fs::create_directories(installed.parent_path());
    support::Spit(installed, "<html></html>");
    page = vcl::FindHelpPage("Ionarvoh.hlp", program);
    EXPECT_TRUE(page.found);
    EXPECT_EQ(page.path, installed.string());

    fs::create_directories(beside.parent_path());
    support::Spit(beside, "<html></html>");
    page = vcl::FindHelpPage("Ionarvoh.hlp", program);
    EXPECT_TRUE(page.found);
    // When both copies exist, the one beside the program wins.
    EXPECT_EQ(page.path, beside.string());
}

} // namespace
