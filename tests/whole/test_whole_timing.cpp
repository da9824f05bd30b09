// The synthesized band timed by an interrupted tone instead of the GPS, and a GPS-timed run in
// which the program falls behind long enough for the sound card to drop audio.
#include "ChDetU.h"
#include "ChSlowU.h"
#include "ChirpDPU.h"
#include "whole_harness.h"
#include "whole_scene.h"

#include <cmath>

namespace whole {
namespace {

class WholeTiming : public WholeProgram {};

// Lines of the log file after its three header lines.
std::vector<std::string> Body(const fs::path& logFile) {
    std::vector<std::string> lines = SplitCrlf(Slurp(logFile));
    if (lines.size() >= 3) lines.erase(lines.begin(), lines.begin() + 3);
    return lines;
}

TEST_F(WholeTiming, InterruptedToneTimesTheClock) {
    const synth::Scene s = HourScene(synth::TimingKind::Tone);
    nmea = false; // no GPS: the user sets the clock's seconds by hand
    StoreGpsSettings(kDialKHz, kRxDelayMs, "TONE");
    UseScene(s, WavePacing::Lossless);
    const fs::path logFile = dir / "tone.txt";
    double lockedAt = -1;
    const int result = RunProgram([&] {
        dialogs->AnswerSave(logFile.string());
        DetectForm->LogToFileItem->Click();
        // Past the first tone edge (the clock has snapped to it), halfway through a second.
        ASSERT_TRUE(Play(3.0 - std::fmod(s.StartS, 1.0) + 0.5));
        const long now = static_cast<long>(std::floor(AudioTime()));
        ChirpForm->HourBox->SetValue(now / 3600 % 24);
        ChirpForm->MinBox->SetValue(now / 60 % 60);
        ChirpForm->SecBox->SetValue(now % 60);
        ASSERT_TRUE(Play(120, [] { return TheChirpSP.IsLocked(); }));
        lockedAt = AudioTime() - s.StartS;
        ASSERT_TRUE(Play(1800 - (AudioTime() - s.StartS)));
        ChirpForm->Exit1->Click();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(dialogs->Messages().empty()) << dialogs->LastMessage();
    EXPECT_GT(lockedAt, 0);
    EXPECT_LT(lockedAt, 120);

    const std::vector<std::string> body = Body(logFile);
    EXPECT_EQ(std::count(body.begin(), body.end(), "Timing now locked"), 1);
    // The tone's edge is taken where its smoothed envelope has fallen through half: a fraction
    // of a millisecond after the second, so the chirptimes come out that much early.
    int named = 0;
    for (const std::string& l : body) {
        DetectionLine d;
        if (!ParseDetection(l, d) || !d.Matched) continue;
        bool known = false;
        for (std::size_t k = 0; k < s.Sounders.size(); ++k) {
            const double ct = s.Sounders[k].ChirpTimeMs + StrongDelayMs(s.Sounders[k]);
            // A sounder whose sweep one period back was missed is found at a multiple of its
            // period (the weak one, here).
            if (d.Period % kTruth[k].period == 0 &&
                std::fabs(std::fmod(d.ChirptimeS * 1000, kTruth[k].period * 1000.0) - ct) < 1.5) {
                if (d.Period == kTruth[k].period) {
                    EXPECT_EQ(d.Name, kTruth[k].name);
                }
                known = true;
            }
        }
        EXPECT_TRUE(known) << l;
        named += known;
    }
    EXPECT_GE(named, 8);
    EXPECT_GE(TheChirpData.StatCount(), 4);
}

TEST_F(WholeTiming, LostAudioWarnsResetsTimingAndRelocks) {
    const synth::Scene s = HourScene(synth::TimingKind::Pps);
    StoreGpsSettings(kDialKHz, kRxDelayMs, "STALL");
    UseScene(s, WavePacing::RealTime);
    const fs::path logFile = dir / "stall.txt";
    std::size_t linesBeforeStall = 0;
    const int result = RunProgram([&] {
        dialogs->AnswerSave(logFile.string());
        DetectForm->LogToFileItem->Click();
        ASSERT_TRUE(Play(400));
        ASSERT_TRUE(TheChirpSP.IsLocked());
        linesBeforeStall = Body(logFile).size();
        // The program stalls while the card records 70 buffers: the 64 of the ring fill, and
        // the audio of 6 more is dropped.
        LeadBuffers(70);
        ASSERT_TRUE(Play(600));
        ChirpForm->Exit1->Click();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(dialogs->Messages().empty()) << dialogs->LastMessage();
    EXPECT_FALSE(SlowDlg->Visible()); // one loss event is forgiven

    const std::vector<std::string> body = Body(logFile);
    const std::vector<std::string> after(body.begin() + linesBeforeStall, body.end());
    ASSERT_FALSE(after.empty());
    // The warning first; when the last buffer before the gap has been handled, the timing is
    // reset (the lock goes), and the clock locks again.
    std::vector<std::string> events;
    for (const std::string& l : after) {
        DetectionLine d;
        if (!ParseDetection(l, d)) events.push_back(l);
    }
    const std::vector<std::string> expected = {"Warning: Some audio data were lost!",
                                               "Warning: Timing out of lock!", "Timing now locked"};
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(TheChirpSP.IsLocked());
    // Sweeps after the relock are matched to their rows again.
    bool matchedAfter = false;
    bool relocked = false;
    for (const std::string& l : after) {
        relocked = relocked || l == "Timing now locked";
        DetectionLine d;
        if (relocked && ParseDetection(l, d) && d.Matched) matchedAfter = true;
    }
    EXPECT_TRUE(matchedAfter);
    // Before the loss and after the relock, every detection is on its sweep by the GPS's time of
    // day.
    const OnSweeps locked = DetectionsOnSweeps(s, body, 1100);
    EXPECT_EQ(locked.off, std::vector<std::string>{});
    EXPECT_GE(locked.on, 4);
}

} // namespace
} // namespace whole
