// The detect log window and its log file.
#include "ChDetU.h"
#include "ChirpSPU.h"
#include "receiver_harness.h"
#include "systime.h"

#include <sys/stat.h>

namespace rx {
namespace {

// Makes only the detect form, directly, without the other forms, so these tests need neither the
// main window nor a sound source.
class DetectLog : public ReceiverTest {
protected:
    void SetUp() override {
        ReceiverTest::SetUp();
        // The global pointer is what the form's code and LogLines read. The base TearDown destroys
        // the form through DestroyChirpsForms.
        DetectForm = new TDetectForm(Application);
    }
    // Chooses "&Log to File..." with the save dialog answering name (empty: Cancel).
    void ChooseLogToFile(const std::string& name) {
        // The answer is queued before the click, because the save dialog is asked during it.
        dialogs->AnswerSave(name);
        DetectForm->LogToFileItem->Click();
    }
    TStrings* Box() { return DetectForm->DetectBox->Lines(); }
};

TEST_F(DetectLog, KeepsTheNewest200Lines) {
    EXPECT_EQ(Box()->Count(), 0);
    for (int i = 1; i <= 200; ++i)
        DetectForm->AddLine("line " + std::to_string(i));
    EXPECT_EQ(Box()->Count(), 200);
    DetectForm->AddLine("line 201");
    ASSERT_EQ(Box()->Count(), 200);
    EXPECT_EQ(Box()->Strings(0), "line 2");
    EXPECT_EQ(Box()->Strings(199), "line 201");
}

// The offsets match log lines such as "12:34:56  45196.7890  36.8". The 8-character time plus two
// spaces puts Chirptime at 10, and the 10-character chirp time plus two spaces puts Level at 22.
// Sharing the box's font name and height keeps the heading over the columns.
TEST_F(DetectLog, HeadingStandsOverTheColumnsInOneFixedPitchFont) {
    const AnsiString heading = DetectForm->HeadingLbl->Caption();
    EXPECT_EQ(heading, "UTC       Chirptime   Level     Sounder details");
    EXPECT_EQ(heading.find("Chirptime"), 10u);
    EXPECT_EQ(heading.find("Level"), 22u);
    EXPECT_EQ(heading.find("Sounder details"), 32u);
    EXPECT_EQ(DetectForm->HeadingLbl->Font()->Name(), DetectForm->DetectBox->Font()->Name());
    EXPECT_EQ(DetectForm->HeadingLbl->Font()->Height(), DetectForm->DetectBox->Font()->Height());
    EXPECT_EQ(DetectForm->Caption(), "Ionarvo -  Detect Log");
    EXPECT_TRUE(DetectForm->DetectBox->ReadOnly());
    EXPECT_FALSE(DetectForm->DetectBox->WordWrap());
}

TEST_F(DetectLog, WritesHeaderLinesAndClosingLineWithCrLf) {
    // The frequency is set before logging starts, because the header is written at the start.
    // 14100.123456 appears as 14100.123, eight significant digits.
    TheChirpSP.SetRxFreq(14100.123456);
    // A line added before logging stays in the box only: the file starts with the header.
    DetectForm->AddLine("before logging");
    const fs::path file = dir / "log.txt";
    ChooseLogToFile(file.string());
    ASSERT_TRUE(DetectForm->LogToFileItem->Checked());
    // The last history entry is the save dialog the click just opened.
    const auto& asked = dialogs->History().back().save;
    EXPECT_EQ(asked.Title, "Specify Log File Name");
    EXPECT_EQ(asked.Filter, "Text files (*.txt)|*.txt");
    EXPECT_EQ(asked.DefaultExt, "txt");
    EXPECT_TRUE(asked.Options.Contains(ofOverwritePrompt));
    EXPECT_TRUE(asked.Options.Contains(ofPathMustExist));

    // The start line's time comes from the clock substituted in SetUp.
    DetectForm->AddLine("12:34:56  45196.7890  36.8");
    // Every line is on disk as soon as it is added.
    EXPECT_EQ(Slurp(file), "Logging started at 17/03/2024 09:05:07 UTC (Computer clock)\r\n"
                           "Receive frequency 14100.123 kHz\r\n"
                           "Timing is out of lock\r\n"
                           "12:34:56  45196.7890  36.8\r\n");
    // A new clock just before the stop shows that the closing line takes the time of the stop, not
    // the start.
    SetSystemTimeSource([](SYSTEMTIME* t) { *t = SYSTEMTIME{2024, 3, 0, 18, 0, 0, 1, 0}; });
    DetectForm->LogToFileItem->Click();
    EXPECT_FALSE(DetectForm->LogToFileItem->Checked());
    DetectForm->AddLine("after logging");
    EXPECT_EQ(Slurp(file), "Logging started at 17/03/2024 09:05:07 UTC (Computer clock)\r\n"
                           "Receive frequency 14100.123 kHz\r\n"
                           "Timing is out of lock\r\n"
                           "12:34:56  45196.7890  36.8\r\n"
                           "Logging stopped at 18/03/2024 00:00:01 UTC (Computer clock)\r\n");
    // Three lines: the one before logging, the logged one, and the one after. The header and
    // closing lines go to the file only.
    EXPECT_EQ(Box()->Count(), 3);
}

// The frequency appears as with printf's %.8g. 0 and 3500 print without a point, and 123456789
// rounds at the eighth digit into exponent form.
TEST_F(DetectLog, HeaderPrintsFrequencyWithEightDigitsAndTheLockState) {
    struct Case {
        double khz;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"}, {3500, "3500"}, {14100.5, "14100.5"}, {123456789, "1.2345679e+08"}};
    for (const Case& c : cases) {
        TheChirpSP.SetRxFreq(c.khz);
        // Only the 3500 case is in lock, so both lock lines get checked.
        TheChirpSP.SetLocked(c.khz == 3500);
        const fs::path file = dir / "f.txt";
        // Removing the file first means the dialog finds nothing there and asks no overwrite
        // question, which would need an answer.
        fs::remove(file);
        ChooseLogToFile(file.string());
        // The second click stops logging, so the next case starts it again.
        DetectForm->LogToFileItem->Click();
        const std::string text = Slurp(file);
        EXPECT_NE(text.find(std::string("\r\nReceive frequency ") + c.text + " kHz\r\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(c.khz == 3500 ? "Timing is in lock\r\n" : "Timing is out of lock\r\n"),
                  std::string::npos);
    }
}

TEST_F(DetectLog, CancelOrAFileThatCannotBeMadeLeavesLoggingOff) {
    ChooseLogToFile("");
    EXPECT_FALSE(DetectForm->LogToFileItem->Checked());
    // A folder that is not there is refused by the dialog itself; a name the system can't
    // create (a folder in place of the file) fails at the open, silently.
    fs::create_directories(dir / "taken.txt");
    dialogs->AnswerMessage(mrYes); // the overwrite question, if the dialog asks it
    ChooseLogToFile((dir / "taken.txt").string());
    EXPECT_FALSE(DetectForm->LogToFileItem->Checked());
    const auto messages = dialogs->Messages();
    for (const auto& m : messages)
        EXPECT_EQ(m.find("Cannot"), std::string::npos) << m;

    // The next start opens afresh.
    const fs::path file = dir / "good.txt";
    ChooseLogToFile(file.string());
    EXPECT_TRUE(DetectForm->LogToFileItem->Checked());
    DetectForm->AddLine("logged");
    // The failed open leaves nothing behind that keeps a later start from writing.
    EXPECT_NE(Slurp(file).find("\r\nlogged\r\n"), std::string::npos);
}

TEST_F(DetectLog, RestartingOnTheSameFileReplacesIt) {
    const fs::path file = dir / "same.txt";
    ChooseLogToFile(file.string());
    DetectForm->AddLine("first run");
    DetectForm->LogToFileItem->Click();
    // The file exists now, so with ofOverwritePrompt the dialog asks, and the answer must be
    // waiting.
    dialogs->AnswerMessage(mrYes); // overwrite
    ChooseLogToFile(file.string());
    DetectForm->AddLine("second run");
    const std::string text = Slurp(file);
    EXPECT_EQ(text.find("first run"), std::string::npos);
    EXPECT_NE(text.find("second run"), std::string::npos);
}

// On Linux, /dev/full opens but every write fails for lack of space. That makes the file's writes
// fail while the box keeps its 200-line limit.
TEST_F(DetectLog, AFullDiskStopsTheFileButNotTheWindow) {
    dialogs->AnswerMessage(mrYes); // "/dev/full" exists: the overwrite question
    ChooseLogToFile("/dev/full");
    ASSERT_TRUE(DetectForm->LogToFileItem->Checked());
    for (int i = 0; i < 300; ++i)
        DetectForm->AddLine("line " + std::to_string(i));
    EXPECT_EQ(Box()->Count(), 200);
    EXPECT_EQ(Box()->Strings(199), "line 299");
    // Stopping still unchecks the item even though every write failed.
    DetectForm->LogToFileItem->Click();
    EXPECT_FALSE(DetectForm->LogToFileItem->Checked());
    // Nothing was reported.
    for (const auto& m : dialogs->Messages())
        EXPECT_EQ(m.find("error"), std::string::npos) << m;

    const fs::path file = dir / "after.txt";
    ChooseLogToFile(file.string());
    DetectForm->AddLine("fresh");
    EXPECT_NE(Slurp(file).find("\r\nfresh\r\n"), std::string::npos);
}

TEST_F(DetectLog, EndingWhileLoggingKeepsEveryLineWithoutAClosingLine) {
    const fs::path file = dir / "end.txt";
    ChooseLogToFile(file.string());
    DetectForm->Close(); // the close box only hides it
    EXPECT_FALSE(DetectForm->Visible());
    DetectForm->AddLine("while hidden");
    // Lines added while the form is hidden still reach the box.
    EXPECT_EQ(Box()->Strings(Box()->Count() - 1), "while hidden");
    DetectForm->AddLine("last line");
    // Deleting the form while logging leaves every added line in the file, but no closing line is
    // written.
    delete DetectForm;
    // Clearing the pointer keeps TearDown's DestroyChirpsForms from deleting the form a second
    // time.
    DetectForm = nullptr;
    const std::string text = Slurp(file);
    EXPECT_NE(text.find("\r\nwhile hidden\r\n"), std::string::npos);
    const std::string tail = "\r\nlast line\r\n";
    // Without this guard, the unsigned size subtraction below would wrap if the text were shorter
    // than the tail.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.find("Logging stopped"), std::string::npos);
}

} // namespace
} // namespace rx
