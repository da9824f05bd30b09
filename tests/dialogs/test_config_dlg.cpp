// The timing source dialog: filled from the settings at every showing, the GPS controls
// following the radio choice, and OK applying the choice to the clock, the GPS receiver and the
// main window's GPS label, or refusing a port or an offset that won't do.
#include "ChConfigU.h"
#include "ChirpGPSU.h"
#include "ChirpSPU.h"
#include "dialog_fixture.h"

#include <QTest>

namespace dlg {
namespace {

const char kPortFailed[] = "Couldn't initialise serial port";

class TimingSource : public DialogTest {
protected:
    // The settings as the user left them, then the dialog opened from the main menu.
    void Open() {
        ChirpForm->Timingsource1->Click();
        ASSERT_TRUE(ConfigDlg->Visible());
    }
    std::vector<bool> GPSControlsEnabled() const {
        return {ConfigDlg->PortLbl->Enabled(), ConfigDlg->PortBox->Enabled(),
                ConfigDlg->OffsLbl->Enabled(), ConfigDlg->OffsBox->Enabled(),
                ConfigDlg->PPSBox->Enabled()};
    }
    // GPS on COM2 with a valid time, offset 5, rising-edge pulses: what a working set-up holds.
    void RunningOnGPS() {
        ASSERT_TRUE(TheChirpGPS.Open("COM2"));
        MakeGPSValid();
        TheChirpGPS.SetOffset(5);
        TheChirpSP.SetTimeRef(1);
        TheChirpSP.SetPPSFalling(false);
        ChirpForm->GPSValLbl->SetEnabled(true);
    }
    const std::vector<bool> allOn{true, true, true, true, true};
    const std::vector<bool> allOff{false, false, false, false, false};
};

TEST_F(TimingSource, ShowingFillsTheControlsFromTheSettings) {
    struct Case {
        int timeRef;
        std::string port;
        int offset;
        bool falling;
        int item;  // radio item selected
        int entry; // port list entry selected
        const char* offsetText;
    };
    const Case cases[] = {
        {1, "COM3", -5, true, 0, 2, "-5"},
        {1, "com4", 0, false, 0, 3, "0"}, // the port name compared without regard to case
        {0, "COM2", 12, false, 1, 1, "12"},
        {2, "COM1", 0, false, -1, 0, "0"}, // no timing reference stored yet
        {7, "COM1", 0, false, -1, 0, "0"},
        {1, "COM5", 3, false, 0, -1, "3"}, // a port the list doesn't offer
        {1, "", 3, false, 0, -1, "3"},
        {1, "COM", 3, false, 0, -1, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeRef);
        SCOPED_TRACE(c.port);
        TheChirpSP.SetTimeRef(static_cast<std::uint8_t>(c.timeRef));
        TheChirpGPS.Close();
        TheChirpGPS.Open(c.port); // holds the name whether it opens or not
        TheChirpGPS.SetOffset(c.offset);
        TheChirpSP.SetPPSFalling(c.falling);
        Open();
        EXPECT_EQ(ConfigDlg->TimingGroup->ItemIndex(), c.item);
        EXPECT_EQ(GPSControlsEnabled(), c.item == 0 ? allOn : allOff);
        EXPECT_TRUE(ConfigDlg->GPSGroup->Enabled());
        EXPECT_EQ(ConfigDlg->PortBox->ItemIndex(), c.entry);
        EXPECT_EQ(ConfigDlg->PortBox->Text(),
                  c.entry >= 0 ? ConfigDlg->PortBox->Items()->Strings(c.entry) : AnsiString());
        EXPECT_EQ(ConfigDlg->OffsBox->Text(), c.offsetText);
        EXPECT_FALSE(ConfigDlg->OffsBox->Modified());
        EXPECT_EQ(ConfigDlg->PPSBox->Checked(), c.falling);
        Click(ConfigDlg->CancelBtn);
        EXPECT_FALSE(ConfigDlg->Visible());
    }
    EXPECT_TRUE(dialogs->Messages().empty());
}

TEST_F(TimingSource, WithoutATimingReferenceOKOnlyHides) {
    ASSERT_EQ(TheChirpSP.GetTimeRef(), 2); // nothing stored: the state at first start
    ChirpForm->GPSValLbl->SetEnabled(false);
    Open();
    EXPECT_EQ(ConfigDlg->TimingGroup->ItemIndex(), -1);
    EXPECT_EQ(GPSControlsEnabled(), allOff);
    Click(ConfigDlg->OKBtn);
    EXPECT_FALSE(ConfigDlg->Visible());
    EXPECT_EQ(TheChirpSP.GetTimeRef(), 2);
    EXPECT_FALSE(PtyOpen());
    EXPECT_EQ(TheChirpGPS.GetPort(), "COM1");
    EXPECT_FALSE(ChirpForm->GPSValLbl->Enabled());
    EXPECT_TRUE(dialogs->Messages().empty());
}

TEST_F(TimingSource, SwitchingTheChoiceEnablesTheGPSControlsAndAppliesNothing) {
    RunningOnGPS();
    Open();
    EXPECT_EQ(GPSControlsEnabled(), allOn);
    Choose(ConfigDlg->TimingGroup, 1);
    EXPECT_EQ(GPSControlsEnabled(), allOff);
    Choose(ConfigDlg->TimingGroup, 0);
    EXPECT_EQ(GPSControlsEnabled(), allOn);
    Choose(ConfigDlg->TimingGroup, 1);
    EXPECT_EQ(GPSControlsEnabled(), allOff);
    EXPECT_TRUE(ConfigDlg->GPSGroup->Enabled());
    // Until OK the clock and the GPS receiver go on as they were.
    EXPECT_EQ(TheChirpSP.GetTimeRef(), 1);
    EXPECT_TRUE(PtyOpen());
    EXPECT_TRUE(TheChirpGPS.IsValid());
    EXPECT_TRUE(ChirpForm->GPSValLbl->Enabled());
}

TEST_F(TimingSource, OKWithGPSOpensThePortAndAppliesEverything) {
    TheChirpSP.SetTimeRef(0);
    ChirpForm->GPSValLbl->SetEnabled(false);
    Open();
    Choose(ConfigDlg->TimingGroup, 0);
    Choose(ConfigDlg->PortBox, 1);
    Click(ConfigDlg->PPSBox);
    TypeInto(ConfigDlg->OffsBox, "-2");
    Press(ConfigDlg, Qt::Key_Return); // Enter in the offset box presses OK
    EXPECT_TRUE(dialogs->Messages().empty());
    EXPECT_FALSE(ConfigDlg->Visible());
    EXPECT_EQ(TheChirpGPS.GetPort(), "COM2");
    EXPECT_TRUE(PtyOpen());
    EXPECT_EQ(TheChirpGPS.GetOffset(), -2);
    EXPECT_EQ(TheChirpSP.GetTimeRef(), 1);
    EXPECT_TRUE(TheChirpSP.GetPPSFalling());
    EXPECT_TRUE(ChirpForm->GPSValLbl->Enabled());

    // The port opened is the GPS receiver's: its sentences arrive.
    const std::string sentence = Rmc(12, 0, 0);
    pty->Send(sentence);
    ASSERT_TRUE(pty->WaitQueued(static_cast<int>(sentence.size())));
    TheChirpGPS.Poll();
    EXPECT_TRUE(TheChirpGPS.IsValid());
}

TEST_F(TimingSource, OKOpensTheSamePortAgainSoTheGPSTimeIsNotValidYet) {
    RunningOnGPS();
    Open();
    Click(ConfigDlg->OKBtn);
    EXPECT_FALSE(ConfigDlg->Visible());
    EXPECT_TRUE(PtyOpen());
    EXPECT_FALSE(TheChirpGPS.IsValid());
    EXPECT_EQ(TheChirpGPS.GetOffset(), 5);
}

TEST_F(TimingSource, TheOffsetIsTakenOnlyWhenTheBoxWasEdited) {
    RunningOnGPS();
    Open();
    ASSERT_EQ(ConfigDlg->OffsBox->Text(), "5");
    TheChirpGPS.SetOffset(9); // changed behind the dialog: an untouched box doesn't undo it
    Click(ConfigDlg->OKBtn);
    EXPECT_EQ(TheChirpGPS.GetOffset(), 9);

    Open();
    ASSERT_EQ(ConfigDlg->OffsBox->Text(), "9");
    TheChirpGPS.SetOffset(4);
    TypeInto(ConfigDlg->OffsBox, "9"); // the same text typed again is an edit
    Click(ConfigDlg->OKBtn);
    EXPECT_EQ(TheChirpGPS.GetOffset(), 9);
    EXPECT_TRUE(dialogs->Messages().empty());
}

TEST_F(TimingSource, APortThatWontOpenIsReportedAndTheDialogStays) {
    ASSERT_TRUE(TheChirpGPS.Open("COM2"));
    TheChirpSP.SetTimeRef(0);
    TheChirpSP.SetPPSFalling(false);
    TheChirpGPS.SetOffset(1);
    ChirpForm->GPSValLbl->SetEnabled(false);
    Open();
    Choose(ConfigDlg->TimingGroup, 0);
    Choose(ConfigDlg->PortBox, 2); // COM3: no such device
    TypeInto(ConfigDlg->OffsBox, "12");
    Click(ConfigDlg->PPSBox);
    Click(ConfigDlg->OKBtn);
    ASSERT_EQ(dialogs->Messages(), std::vector<AnsiString>{kPortFailed});
    EXPECT_EQ(dialogs->History().back().message.Buttons, TMsgDlgButtons{mbOK});
    EXPECT_TRUE(ConfigDlg->Visible());
    // The edited offset and the new port name are held, the old port is closed; the rest stays.
    EXPECT_EQ(TheChirpGPS.GetOffset(), 12);
    EXPECT_EQ(TheChirpGPS.GetPort(), "COM3");
    EXPECT_FALSE(PtyOpen());
    EXPECT_FALSE(TheChirpGPS.IsValid());
    EXPECT_EQ(TheChirpSP.GetTimeRef(), 0);
    EXPECT_FALSE(TheChirpSP.GetPPSFalling());
    EXPECT_FALSE(ChirpForm->GPSValLbl->Enabled());

    // Another port, OK again: now all is applied.
    Choose(ConfigDlg->PortBox, 1);
    Click(ConfigDlg->OKBtn);
    EXPECT_EQ(dialogs->Messages().size(), 1u);
    EXPECT_FALSE(ConfigDlg->Visible());
    EXPECT_TRUE(PtyOpen());
    EXPECT_EQ(TheChirpSP.GetTimeRef(), 1);
    EXPECT_TRUE(TheChirpSP.GetPPSFalling());
    EXPECT_TRUE(ChirpForm->GPSValLbl->Enabled());
}

TEST_F(TimingSource, AStoredPortOutsideTheListTriesAnEmptyNameAndClosesTheOpenPort) {
    for (const char* typed : {"", "COM2"}) {
        SCOPED_TRACE(typed);
        RunningOnGPS();
        ASSERT_TRUE(TheChirpGPS.Open("COM5")); // a higher port number, open since start-up
        dialogs->Clear();
        Open();
        EXPECT_EQ(ConfigDlg->PortBox->ItemIndex(), -1);
        EXPECT_EQ(ConfigDlg->PortBox->Text(), "");
        if (*typed) TypeInto(ConfigDlg->PortBox, typed); // typed text names no port
        Click(ConfigDlg->OKBtn);
        EXPECT_EQ(dialogs->Messages(), std::vector<AnsiString>{kPortFailed});
        EXPECT_TRUE(ConfigDlg->Visible());
        EXPECT_EQ(TheChirpGPS.GetPort(), "");
        EXPECT_FALSE(PtyOpen());
        Click(ConfigDlg->CancelBtn);
    }
}

TEST_F(TimingSource, AnOffsetThatIsNoIntegerStopsOKBeforeAnythingIsApplied) {
    for (const char* text : {"", "1.5", "ten", "3 "}) {
        SCOPED_TRACE(text);
        RunningOnGPS();
        dialogs->Clear();
        Open();
        Choose(ConfigDlg->PortBox, 1);
        Click(ConfigDlg->PPSBox);
        TypeInto(ConfigDlg->OffsBox, text);
        Click(ConfigDlg->OKBtn);
        EXPECT_EQ(dialogs->Messages(), std::vector<AnsiString>{"'" + AnsiString(text) +
                                                               "' is not a valid integer value"});
        EXPECT_TRUE(ConfigDlg->Visible());
        EXPECT_EQ(TheChirpGPS.GetOffset(), 5);
        EXPECT_TRUE(TheChirpGPS.IsValid()); // the port was not opened again
        EXPECT_TRUE(PtyOpen());
        EXPECT_FALSE(TheChirpSP.GetPPSFalling());
        Click(ConfigDlg->CancelBtn);
    }
}

TEST_F(TimingSource, TheToneClosesThePortAndLeavesOffsetAndPolarity) {
    RunningOnGPS();
    Open();
    TypeInto(ConfigDlg->OffsBox, "99");
    Click(ConfigDlg->PPSBox);
    Choose(ConfigDlg->TimingGroup, 1);
    Click(ConfigDlg->OKBtn);
    EXPECT_FALSE(ConfigDlg->Visible());
    EXPECT_FALSE(PtyOpen());
    EXPECT_FALSE(TheChirpGPS.IsValid());
    EXPECT_FALSE(ChirpForm->GPSValLbl->Enabled());
    EXPECT_EQ(TheChirpSP.GetTimeRef(), 0);
    EXPECT_EQ(TheChirpGPS.GetOffset(), 5);
    EXPECT_FALSE(TheChirpSP.GetPPSFalling());

    // Again, with no port open: harmless.
    Open();
    EXPECT_EQ(ConfigDlg->TimingGroup->ItemIndex(), 1);
    Click(ConfigDlg->OKBtn);
    EXPECT_FALSE(ConfigDlg->Visible());
    EXPECT_EQ(TheChirpSP.GetTimeRef(), 0);
    EXPECT_TRUE(dialogs->Messages().empty());
}

TEST_F(TimingSource, CancelEscapeAndTheCloseBoxDropTheEdits) {
    enum Way { CancelButton, Escape, CloseBoxOfWindow };
    for (Way way : {CancelButton, Escape, CloseBoxOfWindow}) {
        SCOPED_TRACE(way);
        RunningOnGPS();
        Open();
        Choose(ConfigDlg->PortBox, 3);
        Click(ConfigDlg->PPSBox);
        TypeInto(ConfigDlg->OffsBox, "30");
        Choose(ConfigDlg->TimingGroup, 1);
        switch (way) {
        case CancelButton:
            Click(ConfigDlg->CancelBtn);
            break;
        case Escape:
            Press(ConfigDlg, Qt::Key_Escape);
            break;
        case CloseBoxOfWindow:
            CloseBox(ConfigDlg);
            break;
        }
        EXPECT_FALSE(ConfigDlg->Visible());
        EXPECT_EQ(TheChirpSP.GetTimeRef(), 1);
        EXPECT_TRUE(PtyOpen());
        EXPECT_TRUE(TheChirpGPS.IsValid());
        EXPECT_EQ(TheChirpGPS.GetOffset(), 5);
        EXPECT_FALSE(TheChirpSP.GetPPSFalling());
        EXPECT_TRUE(ChirpForm->GPSValLbl->Enabled());
        // The next showing shows the settings again, not the edits.
        Open();
        EXPECT_EQ(ConfigDlg->TimingGroup->ItemIndex(), 0);
        EXPECT_EQ(ConfigDlg->PortBox->Text(), "COM2");
        EXPECT_EQ(ConfigDlg->OffsBox->Text(), "5");
        EXPECT_FALSE(ConfigDlg->PPSBox->Checked());
        Click(ConfigDlg->CancelBtn);
        TheChirpGPS.Close();
    }
    EXPECT_TRUE(dialogs->Messages().empty());
}

} // namespace
} // namespace dlg
