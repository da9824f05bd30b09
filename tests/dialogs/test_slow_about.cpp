// The overload warning after capture stopped for lost audio, its Retry and Cancel, and the
// about box's version line.
#include "ChAboutU.h"
#include "ChSlowU.h"
#include "ChirpSPU.h"
#include "dialog_fixture.h"

#include <QTest>

// Reaches the clock's sample-rate estimate, which only the timing loop moves.
struct ChirpSPProbe {
    static void SetRateEstimate(ChirpSP& sp, double hz) { sp.SampleRate = hz; }
};

namespace dlg {
namespace {

// The test hands each buffer message to the main window itself, so it knows when the ring
// overflows.
class OverloadWarning : public rx::SteppedCaptureTest {
protected:
    void SetUp() override {
        rx::SteppedCaptureTest::SetUp();
        StopForOverload();
    }
    // A full ring eight buffers running: capture stops and the warning shows.
    void StopForOverload() {
        Advance(100);
        for (int loss = 1; loss <= 8; ++loss) {
            if (loss > 1) Advance(1);
            ASSERT_TRUE(Next());
        }
        ASSERT_TRUE(ChirpForm->Stopped);
        ASSERT_TRUE(SlowDlg->Visible());
        Drain(); // what the reset handed back is dropped
    }
};

TEST_F(OverloadWarning, RetryResetsTheTimingAndStartsCaptureAgain) {
    TheChirpSP.SetLocked(true);
    ChirpSPProbe::SetRateEstimate(TheChirpSP, 11031.5);
    const std::int32_t stoppedAt = ChirpForm->NextBuffer;
    ASSERT_NE(stoppedAt, 0);
    Click(SlowDlg->RetryBtn);
    EXPECT_FALSE(SlowDlg->Visible());
    EXPECT_FALSE(TheChirpSP.IsLocked());
    EXPECT_EQ(TheChirpSP.GetSampleRate(), 11025.0);
    EXPECT_FALSE(ChirpForm->Stopped);
    EXPECT_EQ(ChirpForm->NextBuffer, 0);
    // Buffers flow again, from the start of the ring.
    Advance(2);
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Next());
    EXPECT_EQ(ChirpForm->NextBuffer, 2);
    EXPECT_FALSE(ChirpForm->Stopped);
    EXPECT_TRUE(dialogs->Messages().empty());
}

TEST_F(OverloadWarning, CancelEscapeAndTheCloseBoxLeaveCaptureStopped) {
    TheChirpSP.SetLocked(true);
    const std::int32_t stoppedAt = ChirpForm->NextBuffer;
    enum Way { CancelButton, Escape, CloseBoxOfWindow };
    for (Way way : {CancelButton, Escape, CloseBoxOfWindow}) {
        SCOPED_TRACE(way);
        SlowDlg->Show(); // as the capture loop shows it
        ASSERT_TRUE(SlowDlg->Visible());
        switch (way) {
        case CancelButton:
            Click(SlowDlg->CancelBtn);
            break;
        case Escape:
            Press(SlowDlg, Qt::Key_Escape);
            break;
        case CloseBoxOfWindow:
            CloseBox(SlowDlg);
            break;
        }
        EXPECT_FALSE(SlowDlg->Visible());
        EXPECT_TRUE(ChirpForm->Stopped);
        EXPECT_FALSE(Next(50)); // no buffer is queued, so none comes back
        EXPECT_EQ(ChirpForm->NextBuffer, stoppedAt);
    }
    EXPECT_TRUE(TheChirpSP.IsLocked());
    EXPECT_TRUE(dialogs->Messages().empty());
}

TEST_F(OverloadWarning, ARetryThatCannotStartIsReportedAndCaptureStaysStopped) {
    source->Vanish("the sound card was unplugged");
    Click(SlowDlg->RetryBtn);
    ASSERT_EQ(dialogs->Messages().size(), 1u);
    EXPECT_EQ(dialogs->Messages()[0].rfind("waveInStart: ", 0), 0u) << dialogs->Messages()[0];
    EXPECT_NE(dialogs->Messages()[0].find("unplugged"), std::string::npos);
    EXPECT_FALSE(SlowDlg->Visible());
    EXPECT_TRUE(ChirpForm->Stopped);
    EXPECT_FALSE(TheChirpSP.IsLocked());
}

class AboutBox : public DialogTest {};

TEST_F(AboutBox, ShowsTheSameVersionLineEveryTime) {
    for (int showing = 0; showing < 2; ++showing) {
        ChirpForm->N1->Click();
        ASSERT_TRUE(AboutForm->Visible());
        EXPECT_EQ(AboutForm->Label1->Caption(), "Ionarvo");
        EXPECT_EQ(AboutForm->Label2->Caption(), "Version 1.0, 07 July 2001");
        if (showing == 0)
            Click(AboutForm->OKButton);
        else
            Press(AboutForm, Qt::Key_Return);
        EXPECT_FALSE(AboutForm->Visible());
    }
}

} // namespace
} // namespace dlg
