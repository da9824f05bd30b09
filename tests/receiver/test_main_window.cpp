// The main window: start-up in order, the first lines of a run, the display update and its
// detect-log lines, the clock and frequency boxes, the menu, and WinMain itself.
#include "ChAboutU.h"
#include "ChConfigU.h"
#include "ChDetU.h"
#include "ChParamU.h"
#include "ChPerDlgU.h"
#include "ChSlowU.h"
#include "ChStatsU.h"
#include "ChWFDlgU.h"
#include "ChirpDPU.h"
#include "receiver_harness.h"
#include "registry.h"

#include <QApplication>
#include <QWidget>

#include <cmath>
#include <cstdlib>

// Reaches the signal processor's meters, which only its processing sets.
struct ChirpSPProbe {
    // Writes the level and timing meters straight into the processor, so UpdateDisplay can be
    // checked against chosen values without any audio passing through it.
    static void SetLevels(ChirpSP& sp, float level, float timing) {
        sp.Level = level;
        sp.TimingLevel = timing;
    }
    // Sets both clip flags: UpdateDisplay lights a lamp red for a set flag and takes the flag, so
    // the following update shows white again.
    static void SetClips(ChirpSP& sp, bool left, bool right) {
        sp.LeftClip = left;
        sp.RightClip = right;
    }
};

namespace rx {
namespace {

// Fetches the platform's text for a capture error code into a zeroed 256-byte buffer, so the
// expected dialog lines are built from the same text the program reports.
AnsiString ErrorText(MMRESULT code) {
    char text[256] = {};
    waveInGetErrorTextA(code, text, sizeof text);
    return text;
}

// Opens the current version's per-user key, creating it if needed, and runs the caller's writes on
// it before any form exists; a failed open ends the test through the assertion.
void StoreUserValues(const std::function<void(TRegistry&)>& store) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Palvenor\\Ionarvo\\1.0", true));
    store(reg);
}

using MainWindow = ReceiverTest;

// Three failures at start-up (a value of the wrong type, a serial port that does not exist and a
// busy capture device), each reported once and in that order.
TEST_F(MainWindow, StartUpReportsSettingsPortAndSoundInOrder) {
    StoreUserValues([](TRegistry& reg) {
        reg.WriteInteger("Time Ref", 1);
        reg.WriteString("GPS Port", "/nonexistent/gps");
        reg.WriteString("PPS Falling", "yes"); // the wrong type: reading stops here
    });
    // The capture open fails with this code, and the given text is the one the scripted failure
    // reports.
    UseUnavailableDevice(MMSYSERR_ALLOCATED, "the capture device is busy");
    CreateForms();
    // One message per failure: the type error ends the settings read but not start-up, which goes
    // on to the serial port and then to the sound.
    ASSERT_EQ(dialogs->Messages().size(), 3u);
    EXPECT_EQ(dialogs->Messages()[0],
              "Error reading configuration settings: Invalid data type for 'PPS Falling'");
    EXPECT_EQ(dialogs->Messages()[1], "Error opening serial port (/nonexistent/gps)");
    EXPECT_EQ(dialogs->Messages()[2], "waveInOpen: " + ErrorText(MMSYSERR_ALLOCATED));
    EXPECT_NE(dialogs->Messages()[2].find("busy"), std::string::npos);
    EXPECT_FALSE(ChirpForm->AudioOpen);
    // The settings read before the failure are applied.
    EXPECT_EQ(TheChirpSP.GetTimeRef(), 1);
    // "Time Ref" 1 was read before the failing value, so the GPS label is enabled and the port
    // name is kept, although that port could not be opened.
    EXPECT_TRUE(ChirpForm->GPSValLbl->Enabled());
    EXPECT_EQ(ChirpForm->GPSPort, "/nonexistent/gps");

    // Show starts capture on a device that never opened, so waveInStart fails with an invalid
    // handle and adds a fourth message.
    ChirpForm->Show();
    ASSERT_EQ(dialogs->Messages().size(), 4u);
    EXPECT_EQ(dialogs->Messages()[3].rfind("waveInStart: ", 0), 0u);
    EXPECT_EQ(dialogs->Messages()[3], "waveInStart: " + ErrorText(MMSYSERR_INVALHANDLE));
    // The program runs on without sound.
    EXPECT_EQ(LogLines(), std::vector<std::string>{"Receive frequency now 0.000 kHz"});
    // The detect log still takes lines; the run itself wrote only the frequency line, and no lock
    // warning followed without sound.
    DetectForm->AddLine("still running");
    EXPECT_EQ(LogLines().size(), 2u);
}

// The program's own sound layer on a machine without a sound card: ALSA's default device
// names a card that is not there.
TEST_F(MainWindow, WithoutASoundCardTheOpenIsReportedAndTheProgramRunsOn) {
    // Points ALSA at a configuration whose default device is a card number that is not present, so
    // no input device can be found.
    const fs::path conf = dir / "asound.conf";
    Spit(conf, "pcm.!default { type hw card 31 }\n");
    ASSERT_EQ(setenv("ALSA_CONFIG_PATH", conf.c_str(), 1), 0);
    // With no wave source from the harness, the open goes to the program's own sound layer.
    SetWaveSource(nullptr);
    CreateForms();
    // Removed right after start-up, so later tests see the usual ALSA configuration.
    unsetenv("ALSA_CONFIG_PATH");
    ASSERT_EQ(dialogs->Messages().size(), 1u);
    EXPECT_EQ(dialogs->Messages()[0].rfind("waveInOpen: no sound input device", 0), 0u)
        << dialogs->Messages()[0];
    EXPECT_FALSE(ChirpForm->AudioOpen);
    ChirpForm->Show();
    ASSERT_EQ(dialogs->Messages().size(), 2u);
    EXPECT_EQ(dialogs->Messages()[1].rfind("waveInStart: ", 0), 0u) << dialogs->Messages()[1];
    EXPECT_EQ(LogLines(), std::vector<std::string>{"Receive frequency now 0.000 kHz"});
    // Exit closes the window without a third message, although the sound never opened.
    ChirpForm->Exit1->Click();
    EXPECT_FALSE(ChirpForm->Visible());
    EXPECT_EQ(dialogs->Messages().size(), 2u);
}

// A stored frequency and a working silent source: no messages, the window's size and place, and
// the flags and labels at their start values.
TEST_F(MainWindow, CreationSetsTheStartValues) {
    StoreUserValues([](TRegistry& reg) { reg.WriteFloat("Rx Freq", 14100.5); });
    UseSilence();
    CreateForms();
    EXPECT_TRUE(dialogs->Messages().empty());
    EXPECT_EQ(ChirpForm->Caption(), "Ionarvo");
    EXPECT_EQ(ChirpForm->ClientWidth(), 500);
    EXPECT_EQ(ChirpForm->ClientHeight(), 110);
    EXPECT_EQ(ChirpForm->Left(), 0);
    EXPECT_EQ(ChirpForm->Top(), 0);
    // Pinned there, although the window already stood at 0, 0: a window manager does not
    // place it elsewhere when it opens.
    const QWidget* window = nullptr;
    // Finds the Qt window behind the form by its title, because the form's own Left and Top
    // already read 0 either way.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "Ionarvo") window = w;
    ASSERT_NE(window, nullptr);
    // WA_Moved means the position was set explicitly, so a window manager keeps the window at 0,
    // 0.
    EXPECT_TRUE(window->testAttribute(Qt::WA_Moved));
    EXPECT_EQ(window->pos(), QPoint(0, 0));
    EXPECT_TRUE(ChirpForm->AudioOpen);
    EXPECT_TRUE(ChirpForm->KeepSettings);
    EXPECT_TRUE(ChirpForm->WasLocked);
    EXPECT_EQ(ChirpForm->GPSPort, "COM1");
    // The box shows the stored frequency and is not marked modified, so a bare Enter does not set
    // it again.
    EXPECT_EQ(ChirpForm->FreqBox->Text(), "14100.5");
    EXPECT_FALSE(ChirpForm->FreqBox->Modified());
    EXPECT_FALSE(ChirpForm->GPSValLbl->Enabled());
    EXPECT_FALSE(ChirpForm->LockLabel->Enabled());
    EXPECT_FALSE(ChirpForm->DebugGroup->Visible());
    EXPECT_FALSE(ChirpForm->EdgesLabel->Visible());
    EXPECT_EQ(Application->MainForm(), ChirpForm);
    // The sounder file of the current folder was read.
    char name[40];
    // A 300 s sounder heard 45.5 s into its period is named from the sounder file read from the
    // current folder.
    EXPECT_STREQ(TheChirpDB.Lookup(300, 45.5f, name), "Test Sounder Alpha");
}

// The window counts as locked at creation while the processor is unlocked, so the first buffers
// log the frequency and then a single lock warning.
TEST_F(MainWindow, ARunBeginsWithTheFrequencyThenTheLockWarning) {
    StoreUserValues([](TRegistry& reg) { reg.WriteFloat("Rx Freq", 10000); });
    UseSilence();
    CreateForms();
    ChirpForm->Show();
    ASSERT_TRUE(Pump([&] { return LogLines().size() >= 2; }));
    const auto lines = LogLines();
    EXPECT_EQ(lines[0], "Receive frequency now 10000.000 kHz");
    EXPECT_EQ(lines[1], "Warning: Timing out of lock!");
    // Later buffers write nothing while the lock state stays.
    ASSERT_TRUE(Pump([&] { return ChirpForm->RateLabel->Caption() == "11025.000"; }));
    // A condition that never holds pumps until its limit of 100, letting further buffers through;
    // the log must not grow while the lock state stays the same.
    Pump([] { return false; }, 100);
    EXPECT_EQ(LogLines().size(), 2u);
}

class DisplayUpdate : public ReceiverTest {
protected:
    void SetUp() override {
        ReceiverTest::SetUp();
        UseSilence();
        CreateForms(); // not shown: the test hands the buffers' detections in itself
        // Cleared so that a locked update first logs "Timing now locked" and an unlocked one logs
        // no warning.
        ChirpForm->WasLocked = false;
    }
    // Queues a detection as the audio side would: the time in milliseconds since midnight and the
    // peak as a power ratio, both taken from the queue by UpdateDisplay.
    void Detect(double time, float peak) {
        ChirpForm->DetectQueue.push(new ChirpDetect{time, peak});
    }
};

TEST_F(DisplayUpdate, TheWorkedExampleLine) {
    TheChirpSP.SetRxFreq(10000);
    TheChirpSP.SetLocked(true);
    // 12:34:56.789 in milliseconds, 45296789.
    const double heard = (12 * 3600 + 34 * 60 + 56) * 1000.0 + 789;
    Detect(heard - 300000, 0.002f); // one period earlier: remembered, matches nothing yet
    ChirpForm->UpdateDisplay(0);
    Detect(heard, 0.002f);
    ChirpForm->UpdateDisplay(0);
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Timing now locked");
    // The second field is the sweep start in seconds of the day, the detection time less the dial
    // frequency over 100: 10000 kHz gives 100 s, so 44996.789 − 100 = 44896.789. The third field
    // is 10·log10(0.002) + 63.75 = 36.76, shown as 36.8.
    EXPECT_EQ(lines[1], "12:29:56  44896.7890  36.8");
    // Matched with the detection remembered 300 s earlier, the line adds the period 300, the sweep
    // start within that period (45196.789 − 150·300 = 196.789) and the name field, here Unknown.
    EXPECT_EQ(lines[2], "12:34:56  45196.7890  36.8 300 196.7890 Unknown");
    EXPECT_TRUE(ChirpForm->DetectQueue.empty());
    // The match is counted once in the statistics.
    EXPECT_EQ(TheChirpData.StatCount(), 1);
}

TEST_F(DisplayUpdate, UnlockedDetectionsAreNeitherMatchedNorRemembered) {
    TheChirpSP.SetRxFreq(10000);
    const double heard = 45296789;
    Detect(heard - 300000, 0.002f);
    Detect(heard, 0.002f); // two in one buffer: two lines in order
    ChirpForm->UpdateDisplay(0);
    TheChirpSP.SetLocked(true);
    Detect(heard + 300000, 0.002f);
    ChirpForm->UpdateDisplay(0);
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "12:29:56  44896.7890  36.8");
    EXPECT_EQ(lines[1], "12:34:56  45196.7890  36.8");
    EXPECT_EQ(lines[2], "Timing now locked");
    EXPECT_EQ(lines[3], "12:39:56  45496.7890  36.8"); // nothing remembered to match
    // Unlocked detections left nothing behind to match, so no statistic was counted.
    EXPECT_EQ(TheChirpData.StatCount(), 0);
}

TEST_F(DisplayUpdate, FieldsAtTheEdgesOfTheDayAndOfTheLevel) {
    struct Case {
        double rxKHz;
        double heardMs;
        float peak;
        const char* line;
    };
    const Case cases[] = {
        // 10 s before the sweep was heard lies on the day before.
        {1000, 5000, 1.0f, "00:00:05  86395.0000  63.8"},
        // A dial frequency of 0: the sweep start is the detection time.
        {0, 3723456.7, 0.5f, "01:02:03  03723.4567  60.7"},
        // A level below -63.75 dB: the minus sign stands before the field's blanks.
        {0, 0, static_cast<float>(std::pow(10.0, (-5.3 - 63.75) / 10)),
         "00:00:00  00000.0000-  05.3"},
    };
    // The dial frequency is set before each detection, so each line uses its own sweep offset:
    // 1000 kHz puts 5 s back 10 s, to 86395 on the day before.
    for (const Case& c : cases) {
        TheChirpSP.SetRxFreq(c.rxKHz);
        Detect(c.heardMs, c.peak);
        ChirpForm->UpdateDisplay(0);
        EXPECT_EQ(LogLines().back(), c.line);
    }
}

TEST_F(DisplayUpdate, MetersLightsAndLabelsFollowTheProcessor) {
    struct Case {
        float level, timing;
        int sMeter, timeMeter;
    };
    // The S meter follows the level in decibels, held within 0..64: 1.0 and 4.0 both read 64,
    // while 0 and 1e-9 read 0. The timing meter is the timing value times 64, cut down, so 0.999
    // gives 63.
    const Case cases[] = {{0, 0, 0, 0},
                          {1.0f, 1.0f, 64, 64},
                          {0.0005f, 0.5f, 30, 32},
                          {4.0f, 0.999f, 64, 63},
                          {1e-9f, 0, 0, 0}};
    for (const Case& c : cases) {
        ChirpSPProbe::SetLevels(TheChirpSP, c.level, c.timing);
        ChirpForm->UpdateDisplay(0);
        EXPECT_EQ(ChirpForm->SMeter->Progress(), c.sMeter) << c.level;
        EXPECT_EQ(ChirpForm->TimeSMeter->Progress(), c.timeMeter) << c.timing;
    }
    ChirpSPProbe::SetClips(TheChirpSP, true, false);
    ChirpForm->UpdateDisplay(0);
    EXPECT_EQ(ChirpForm->LClipLt->Brush()->Color(), clRed);
    EXPECT_EQ(ChirpForm->RClipLt->Brush()->Color(), clWhite);
    ChirpForm->UpdateDisplay(0); // the flag was taken: white again
    EXPECT_EQ(ChirpForm->LClipLt->Brush()->Color(), clWhite);

    // The clock boxes take the processor's hours, minutes and seconds on each update.
    TheChirpSP.SetHours(13);
    TheChirpSP.SetMinutes(7);
    TheChirpSP.SetSeconds(42);
    ChirpForm->UpdateDisplay(0);
    EXPECT_EQ(ChirpForm->HourBox->Value(), 13);
    EXPECT_EQ(ChirpForm->MinBox->Value(), 7);
    EXPECT_EQ(ChirpForm->SecBox->Value(), 42);
    // The remaining labels are at their values with nothing processed and no GPS; no line is
    // logged because nothing was detected and the lock state did not change.
    EXPECT_EQ(ChirpForm->RateLabel->Caption(), "11025.000");
    EXPECT_EQ(ChirpForm->PELabel->Caption(), "0.00");
    EXPECT_EQ(ChirpForm->GPSValLbl->Caption(), "GPS Invalid");
    EXPECT_EQ(ChirpForm->GPSValLbl->Font()->Color(), clRed);
    EXPECT_EQ(ChirpForm->AvgPELbl->Caption(), "0");
    EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

// Each box's change handler sets the matching part of the processor clock from the box's value.
TEST_F(DisplayUpdate, ClockBoxesSetTheClockOnlyWhenTheirValueChanges) {
    ChirpForm->SecBox->SetValue(59);
    EXPECT_EQ(TheChirpSP.GetSeconds(), 59);
    TheChirpSP.SetSeconds(3);
    ChirpForm->SecBox->SetValue(60); // the up button at 59: stays 59, no change handler
    EXPECT_EQ(ChirpForm->SecBox->Value(), 59);
    // The clock keeps its later value 3, because no handler ran.
    EXPECT_EQ(TheChirpSP.GetSeconds(), 3);
    ChirpForm->HourBox->SetValue(23);
    ChirpForm->MinBox->SetValue(30);
    EXPECT_EQ(TheChirpSP.GetHours(), 23);
    EXPECT_EQ(TheChirpSP.GetMinutes(), 30);
}

// Enter is key 13, and the box is read only when its text is marked modified.
TEST_F(DisplayUpdate, FrequencyBoxTakesANumberOnEnterAfterAnEdit) {
    TEdit* box = ChirpForm->FreqBox;
    auto press = [&](char key) { vcl::FireEvent(box->OnKeyPress, box, key); };
    press(13); // unchanged since it was set: nothing
    EXPECT_TRUE(LogLines().empty());

    box->SetText("14100.5");
    box->SetModified(true);
    press('5'); // not Enter: nothing
    EXPECT_TRUE(LogLines().empty());
    // Enter after an edit sets the frequency, logs it with three decimals and clears the modified
    // mark, so a second Enter does nothing.
    press(13);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"Receive frequency now 14100.500 kHz"});
    EXPECT_EQ(TheChirpSP.GetRxFreq(), 14100.5);
    EXPECT_FALSE(box->Modified());
    press(13);
    EXPECT_EQ(LogLines().size(), 1u);

    box->SetText("14l00");
    box->SetModified(true);
    press(13);
    // Text that does not parse as a number is reported, and neither the frequency nor the log
    // changes.
    EXPECT_EQ(dialogs->LastMessage(), "'14l00' is not a valid floating point value");
    EXPECT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(TheChirpSP.GetRxFreq(), 14100.5);
    // The box stays marked modified, so each Enter reports the text again until it is corrected.
    EXPECT_TRUE(box->Modified());
    press(13); // again
    EXPECT_EQ(dialogs->Messages().size(), 2u);
}

// Each of the seven menu commands shows its own form, which is hidden until then.
TEST_F(DisplayUpdate, MenuCommandsShowTheirWindowsAndTheHelpPage) {
    struct Case {
        TMenuItem* item;
        TForm* form;
    };
    const Case cases[] = {{ChirpForm->Timingsource1, ConfigDlg},
                          {ChirpForm->SounderPeriods1, PeriodDlg},
                          {ChirpForm->Parameters1, ParamForm},
                          {ChirpForm->DetectLog1, DetectForm},
                          {ChirpForm->Statistics1, StatsForm},
                          {ChirpForm->Waterfall1, WFDlg},
                          {ChirpForm->N1, AboutForm}};
    for (const Case& c : cases) {
        EXPECT_FALSE(c.form->Visible()) << c.item->Caption();
        c.item->Click();
        EXPECT_TRUE(c.form->Visible()) << c.item->Caption();
    }
    // The help command opens a document named after the help file with .html in place of .hlp, and
    // that file must exist.
    Application->SetHelpFile("Ionarvoh.hlp");
    ChirpForm->Contents1->Click();
    ASSERT_FALSE(dialogs->History().empty());
    const auto& shown = dialogs->History().back();
    EXPECT_EQ(shown.kind, vcl::testing::ScriptedDialogHost::Shown::Document) << shown.message.Text;
    EXPECT_EQ(ExtractFileName(shown.document), "Ionarvoh.html");
    EXPECT_TRUE(FileExists(shown.document));
}

// Exit stops capture, marks the window stopped and writes the processor's current frequency to the
// per-user key.
TEST_F(DisplayUpdate, ClosingStopsSoundAndPortAndWritesTheSettings) {
    TheChirpSP.SetRxFreq(7050);
    ChirpForm->Exit1->Click();
    EXPECT_FALSE(ChirpForm->AudioOpen);
    EXPECT_TRUE(ChirpForm->Stopped);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Palvenor\\Ionarvo\\1.0", false));
    EXPECT_EQ(reg.ReadFloat("Rx Freq"), 7050);
}

// WinMain as the program runs it: the nine forms, the loop, and its end when the main window
// closes.
TEST(WinMainRun, CreatesTheNineFormsRunsAndReturnsWhenTheMainWindowCloses) {
    // WinMain runs in full here with its own temporary hives, a silent in-process source and a
    // scripted dialog host, since no fixture provides them.
    vcl::testing::EnsureApplication();
    const support::TempDir temp("ionarvo-winmain-");
    const fs::path dir = temp.Path();
    // The hives are files in the temporary folder, so the settings read at start and written at
    // close can be inspected.
    SetRegistryHivePath(HKEY_CURRENT_USER, (dir / "user.reg").string());
    SetRegistryHivePath(HKEY_LOCAL_MACHINE, (dir / "machine.reg").string());
    vcl::testing::ScriptedDialogHost dialogs;
    // Writes zero into every sample of every channel of each requested block.
    SetWaveSource(std::make_shared<InProcessWaveSource>(
        [](std::uint64_t, std::int16_t* out, std::size_t frames, unsigned channels) {
            std::fill(out, out + frames * channels, std::int16_t{0});
        },
        WavePacing::Lossless));
    std::vector<std::string> order;
    std::vector<std::string> log;
    bool shownAtClose = false;
    // The callback runs inside the message loop. It records each global form's caption ("(none)"
    // for a null pointer), waits for two log lines, then closes the main window, which ends the
    // loop so WinMain returns; 60000 is the limit, reported with the given text when reached.
    const int result = RunWinMainWithin(
        [&] {
            for (TForm* f :
                 std::initializer_list<TForm*>{ChirpForm, ConfigDlg, StatsForm, DetectForm, WFDlg,
                                               PeriodDlg, ParamForm, AboutForm, SlowDlg})
                order.push_back(f ? f->Caption() : "(none)");
            vcl::testing::PumpUntil([] { return DetectForm->DetectBox->Lines()->Count() >= 2; });
            for (int i = 0; i < DetectForm->DetectBox->Lines()->Count(); ++i)
                log.push_back(DetectForm->DetectBox->Lines()->Strings(i));
            shownAtClose = ChirpForm->Visible();
            ChirpForm->Close();
        },
        60000, "the main window did not close it");
    // WinMain returns 0 once the main window has closed.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Application->Title(), "Ionarvo");
    EXPECT_EQ(Application->HelpFile(), "Ionarvoh.hlp");
    // The title is not Qt's display name, which the desktop would append to every caption.
    EXPECT_NE(QGuiApplication::applicationDisplayName(), "Ionarvo");
    // The forms were created in this order, with the main window first.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "Ionarvo", "Set Timing Reference", "Ionarvo - Sounder Statistics",
                         "Ionarvo -  Detect Log", "Waterfall Control", "Sounder Periods",
                         "Set Parameters", "About Ionarvo...", "Ionarvo Warning"}));
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "Receive frequency now 0.000 kHz");
    EXPECT_EQ(log[1], "Warning: Timing out of lock!");
    EXPECT_TRUE(shownAtClose);
    EXPECT_FALSE(ChirpForm->AudioOpen);
    // The settings were written at close.
    EXPECT_NE(Slurp(dir / "user.reg").find("\"Time Ref\"=dword:00000002"), std::string::npos);
    // The windows go with the application, as the program's entry does after WinMain.
    Application->DestroyComponents();
    // Destroying the components frees every form, so the globals are cleared for later tests; the
    // wave source and the hive paths go back to their defaults.
    ChirpForm = nullptr;
    ConfigDlg = nullptr;
    StatsForm = nullptr;
    DetectForm = nullptr;
    WFDlg = nullptr;
    PeriodDlg = nullptr;
    ParamForm = nullptr;
    AboutForm = nullptr;
    SlowDlg = nullptr;
    SetWaveSource(nullptr);
    SetRegistryHivePath(HKEY_CURRENT_USER, "");
    SetRegistryHivePath(HKEY_LOCAL_MACHINE, "");
}

} // namespace
} // namespace rx
