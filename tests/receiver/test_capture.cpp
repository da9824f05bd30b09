// The capture ring and its lost-data rule. The sound source runs in real time on a clock the
// test moves, and the test hands each MM_WIM_DATA to the main window itself, one at a time, so
// the ring's state at every handling is known.
#include "ChDetU.h"
#include "ChSlowU.h"
#include "receiver_harness.h"
#include "support/wait.h"

#include <cmath>

namespace rx {
namespace {

constexpr double kUsPerBuffer = 1024 * 1e6 / 11025;
const char kLost[] = "Warning: Some audio data were lost!";

class Capture : public SteppedCaptureTest {
protected:
    void SetUp() override {
        SteppedCaptureTest::SetUp();
        ASSERT_FALSE(ChirpForm->Stopped);
    }
    int Count(const std::string& line) {
        int n = 0;
        for (const auto& l : LogLines())
            n += l == line;
        return n;
    }
};

TEST_F(Capture, AFullRingIsALossAndTimingResetsWhereTheGapIs) {
    TheChirpSP.SetLocked(true);
    Advance(100);        // 64 buffers fill, the rest of the sound is dropped
    ASSERT_TRUE(Next()); // ring buffer 0 finds buffer 63 filled
    EXPECT_EQ(Count(kLost), 1);
    EXPECT_EQ(LossMarker, 63);
    EXPECT_EQ(LossCount, 1);
    EXPECT_EQ(MaxDoneBuffers, 64);
    EXPECT_EQ(ChirpForm->BufsLbl->Caption(), "64");
    for (int idx = 1; idx <= 62; ++idx) {
        ASSERT_TRUE(Next());
        ASSERT_TRUE(TheChirpSP.IsLocked()) << idx; // not before the gap's buffer is done
    }
    EXPECT_EQ(LossCount, 0); // clean buffers forgive
    ASSERT_TRUE(Next());     // buffer 63, the last one before the gap
    EXPECT_FALSE(TheChirpSP.IsLocked());
    EXPECT_EQ(LossMarker, -1);
    Advance(1);
    ASSERT_TRUE(Next());
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Receive frequency now 0.000 kHz", kLost,
                                                    "Warning: Timing out of lock!"}));
    EXPECT_EQ(ChirpForm->NextBuffer, 1);
    EXPECT_FALSE(SlowDlg->Visible());
}

TEST_F(Capture, AudioTheCardLostIsALossAtItsGapNotJoined) {
    TheChirpSP.SetLocked(true);
    Advance(3);
    const std::uint64_t gapAt = source->Position();
    source->Skip(5000); // a suspend and resume: the card says the audio is gone
    // The device hands back every queued buffer at the gap.
    WAVEHDR& last = ChirpForm->Buffers[63].Header;
    for (int i = 0; i < 2000 && !(HeaderFlags(last) & WHDR_DONE); ++i)
        usleep(1000);
    ASSERT_TRUE(HeaderFlags(last) & WHDR_DONE);
    ASSERT_TRUE(Next()); // ring buffer 0 finds buffer 63 done
    EXPECT_EQ(Count(kLost), 1);
    EXPECT_EQ(LossMarker, 63);
    EXPECT_EQ(LossCount, 1);
    for (int idx = 1; idx <= 62; ++idx) {
        // Those filled before the gap are whole; the rest came back empty.
        EXPECT_EQ(ChirpForm->Buffers[idx].Header.dwBytesRecorded, idx < 3 ? 4096u : 0u) << idx;
        ASSERT_TRUE(Next());
        ASSERT_TRUE(TheChirpSP.IsLocked()) << idx;
    }
    ASSERT_TRUE(Next()); // buffer 63: the timing resets where the gap is
    EXPECT_FALSE(TheChirpSP.IsLocked());
    EXPECT_EQ(LossMarker, -1);
    EXPECT_EQ(LossCount, 0);
    // The sound after the gap goes into buffer 0, queued first after it.
    Advance(1);
    ASSERT_TRUE(Next());
    EXPECT_EQ(ChirpForm->NextBuffer, 1);
    EXPECT_GE(source->Position(), gapAt + 5000 + 1024);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Receive frequency now 0.000 kHz", kLost,
                                                    "Warning: Timing out of lock!"}));
    EXPECT_FALSE(SlowDlg->Visible());
}

TEST_F(Capture, TheEighthLossInARowStopsCaptureAndShowsTheWarning) {
    Advance(100);
    ASSERT_TRUE(Next());
    for (int loss = 2; loss <= 7; ++loss) {
        Advance(1); // the buffer just queued fills at once: the ring is full again
        ASSERT_TRUE(Next());
        EXPECT_EQ(LossCount, loss);
    }
    EXPECT_FALSE(SlowDlg->Visible());
    Advance(1);
    ASSERT_TRUE(Next()); // the eighth
    EXPECT_EQ(Count(kLost), 8);
    EXPECT_TRUE(ChirpForm->Stopped);
    EXPECT_TRUE(SlowDlg->Visible());
    EXPECT_EQ(LossCount, 0);
    EXPECT_EQ(LossMarker, -1);
    // The reset handed every queued buffer back: each is unprepared and dropped, the ring index
    // stays, and nothing is recorded until a restart.
    nowUs += static_cast<std::uint64_t>(5 * kUsPerBuffer);
    Drain();
    EXPECT_EQ(ChirpForm->NextBuffer, 8);
    EXPECT_EQ(Count(kLost), 8);
    for (const WaveBuffer& b : ChirpForm->Buffers)
        EXPECT_FALSE(b.Header.dwFlags & WHDR_INQUEUE);

    // A restart queues the whole ring again from buffer 0.
    EXPECT_TRUE(ChirpForm->StartCapture());
    EXPECT_FALSE(ChirpForm->Stopped);
    EXPECT_EQ(ChirpForm->NextBuffer, 0);
    Advance(1);
    ASSERT_TRUE(Next());
    EXPECT_EQ(ChirpForm->NextBuffer, 1);
    EXPECT_EQ(Count(kLost), 8);
    EXPECT_EQ(MaxDoneBuffers, 64); // kept over the restart
}

TEST_F(Capture, SevenLossesThenACleanBufferThenALossGoesOn) {
    Advance(100);
    ASSERT_TRUE(Next());
    for (int loss = 2; loss <= 7; ++loss) {
        Advance(1);
        ASSERT_TRUE(Next());
    }
    ASSERT_EQ(LossCount, 7);
    ASSERT_TRUE(Next()); // buffer 7: buffer 6 is still queued
    EXPECT_EQ(LossCount, 6);
    Advance(2); // 6 and 7 fill
    ASSERT_TRUE(Next());
    EXPECT_EQ(LossCount, 7);
    EXPECT_FALSE(ChirpForm->Stopped);
    Advance(1);
    ASSERT_TRUE(Next());
    EXPECT_TRUE(ChirpForm->Stopped);
    EXPECT_TRUE(SlowDlg->Visible());
}

TEST_F(Capture, ClosingStopsTheDeviceAndIgnoresWhatComesBack) {
    Advance(3);
    ASSERT_TRUE(Next());
    ChirpForm->Close();
    EXPECT_FALSE(ChirpForm->AudioOpen);
    const auto lines = LogLines();
    Drain(); // the buffers the reset returned: not even unprepared
    EXPECT_EQ(LogLines(), lines);
    int prepared = 0;
    for (const WaveBuffer& b : ChirpForm->Buffers)
        prepared += (b.Header.dwFlags & WHDR_PREPARED) != 0;
    EXPECT_GT(prepared, 0);
}

class LostDevice : public ReceiverTest {};

TEST_F(LostDevice, ADeviceThatDisappearsIsReportedAndTheProgramRunsOn) {
    std::atomic<std::uint64_t> nowUs{0};
    UseSilence(WavePacing::RealTime);
    source->SetClock([&] { return nowUs.load(); });
    CreateForms();
    ChirpForm->Show();
    // Two buffers fill and come back; the card goes before the window has handled them.
    nowUs = static_cast<std::uint64_t>(std::ceil(2 * kUsPerBuffer));
    support::WaitUntil([&] { return source->Position() >= 2048; }, std::chrono::seconds(2));
    ASSERT_GE(source->Position(), 2048u);
    source->Vanish("the sound card was unplugged");
    // The device has noticed once it refuses calls.
    ASSERT_TRUE(
        support::WaitUntil([&] { return waveInStart(ChirpForm->hWaveIn) != MMSYSERR_NOERROR; },
                           std::chrono::seconds(2)));
    ASSERT_TRUE(Pump([&] { return !dialogs->Messages().empty(); }));
    const AnsiString first = dialogs->Messages()[0];
    EXPECT_EQ(first.rfind("waveInAddBuffer: ", 0), 0u) << first;
    EXPECT_NE(first.find("unplugged"), std::string::npos) << first;
    Pump([&] { return dialogs->Messages().size() >= 2; });
    EXPECT_EQ(dialogs->Messages().size(), 2u); // one for each buffer handed back
    // Still running: the windows work and closing goes through.
    DetectForm->AddLine("after the loss");
    EXPECT_EQ(LogLines().back(), "after the loss");
    ChirpForm->Close();
    EXPECT_FALSE(ChirpForm->AudioOpen);
}

} // namespace
} // namespace rx
