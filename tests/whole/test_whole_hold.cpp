// The receiver through a real sound server while the whole process is held, as on a heavily
// loaded or swapping machine: a hold shorter than the capture ring loses nothing, and a longer
// one is reported as lost audio at its gap, never joined across it. Also a suspend of the sound
// card reported by the test source, on a GPS-timed run that relocks after it.
#include "ChDetU.h"
#include "ChSlowU.h"
#include "whole_harness.h"
#include "whole_scene.h"

#include <cmath>
#include <string>

namespace whole {
namespace {

const char kLost[] = "Warning: Some audio data were lost!";
const char kOutOfLock[] = "Warning: Timing out of lock!";

// Two sounders heard at their sweep starts, a sweep every few seconds.
synth::Scene HoldScene() {
    synth::Scene s;
    s.SampleRateHz = 11025;
    s.DialKHz = 0;
    s.NoiseRms = 0.02;
    s.Sounders = {{4, 1250, 0.2, {{3.0, 1}}}, {7, 2600, 0.15, {{4.5, 1}}}};
    return s;
}

// Detections laid on the scene's sweeps: the offset of the receiver's free-running clock that
// puts most of them within kGridS of a sweep, and how many sweeps each detection lands on.
struct GridFit {
    double offset = 0;
    int on = -1;     // detections within kGridS of a sweep
    int strays = 0;  // detections on no sweep
    int missing = 0; // sweeps of the span with no detection
    int doubled = 0; // sweeps with more than one
};

GridFit FitGrid(const synth::Scene& s, const std::vector<double>& heard, double fromS, double toS) {
    const auto arrivals = synth::Arrivals(s, fromS, toS);
    auto expected = [&](const synth::Arrival& a) {
        return a.SweepStartS + s.Sounders[a.Sounder].Paths[0].DelayMs / 1000;
    };
    GridFit fit;
    for (double h0 : heard)
        for (const auto& a : arrivals) {
            const double offset = h0 - expected(a);
            int on = 0;
            for (double h : heard)
                for (const auto& b : arrivals)
                    on += std::fabs(h - expected(b) - offset) < kGridS;
            if (on > fit.on) {
                fit.on = on;
                fit.offset = offset;
            }
        }
    std::vector<int> lines(arrivals.size(), 0);
    for (double h : heard) {
        bool found = false;
        for (std::size_t i = 0; i < arrivals.size(); ++i)
            if (std::fabs(h - expected(arrivals[i]) - fit.offset) < kGridS) {
                ++lines[i];
                found = true;
            }
        fit.strays += !found;
    }
    for (int n : lines) {
        fit.missing += n == 0;
        fit.doubled += n > 1;
    }
    return fit;
}

class WholeHold : public WholeProgram {
protected:
    // Plays `playS` seconds of the scene into the sound server and records them through the
    // program's ALSA capture; the whole process is held for holdS seconds 10 s in. Fills
    // `logFile`'s lines; false when the sound server is not there. Bound to the wall clock, as
    // the hold itself is: the server's audio comes in real time whatever the test does.
    void RunHeld(double playS, double holdS) {
        if (!PulseSession::Installed())
            GTEST_SKIP() << "pulseaudio (and paplay) are not installed: see scripts/setup.sh";
        PulseSession pulse(dir / "pulse");
        ASSERT_TRUE(pulse.Started()) << "the private sound server did not start";
        scene = HoldScene();
        const fs::path wav = dir / "held.wav";
        WriteSceneWav(wav, scene, playS);
        generator = std::make_unique<synth::Generator>(scene); // the harness's audio clock
        nmea = false; // the tone reference, none present: the clock runs free
        StoreGpsSettings(0, 0, "HOLD");
        SetWaveSource(nullptr); // the real ALSA capture
        const fs::path logFile = dir / "held.txt";
        const int result = RunProgram([&] {
            ASSERT_TRUE(ChirpForm->AudioOpen) << dialogs->LastMessage();
            dialogs->AnswerSave(logFile.string());
            DetectForm->LogToFileItem->Click();
            ASSERT_TRUE(Play(1));
            ASSERT_TRUE(pulse.Play(wav));
            // Lock set by hand, so that a timing reset shows in the log.
            TheChirpSP.SetLocked(true);
            ASSERT_TRUE(Play(10));
            StopProcessSoon(0, holdS);
            ASSERT_TRUE(Play(playS - 8));
            ChirpForm->Exit1->Click();
        });
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(dialogs->Messages().empty()) << dialogs->LastMessage();
        lines = SplitCrlf(Slurp(logFile));
    }

    // Sweep starts of the detection lines in [from, to).
    std::vector<double> Heard(std::size_t from, std::size_t to) const {
        std::vector<double> heard;
        for (std::size_t i = from; i < to && i < lines.size(); ++i) {
            DetectionLine d;
            if (ParseDetection(lines[i], d)) heard.push_back(d.SweepS);
        }
        return heard;
    }

    // Index of the first such line from `from` on, or lines.size().
    std::size_t Find(const std::string& line, std::size_t from = 0) const {
        from = std::min(from, lines.size());
        return static_cast<std::size_t>(std::find(lines.begin() + from, lines.end(), line) -
                                        lines.begin());
    }
    // Where the lock set by hand shows: the run's events come after it.
    std::size_t Locked() const { return Find("Timing now locked"); }

    std::vector<std::string> lines;
};

TEST_F(WholeHold, AHoldShorterThanTheRingLosesNothing) {
    constexpr double kPlayS = 30;
    RunHeld(kPlayS, 3);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_LT(Locked(), lines.size());
    EXPECT_EQ(Find(kLost), lines.size());
    EXPECT_EQ(Find(kOutOfLock, Locked()), lines.size());
    // Every sweep of the file, on one grid: nothing was lost or joined.
    const std::vector<double> heard = Heard(0, lines.size());
    ASSERT_GE(heard.size(), 8u);
    const GridFit fit = FitGrid(scene, heard, 0.05, kPlayS - 0.05);
    EXPECT_EQ(fit.on, static_cast<int>(heard.size()));
    EXPECT_EQ(fit.strays, 0);
    EXPECT_EQ(fit.doubled, 0);
    EXPECT_LE(fit.missing, 1); // the first sweep may come before capture does
}

TEST_F(WholeHold, AHoldLongerThanWhatIsKeptIsALossAtTheGap) {
    constexpr double kPlayS = 40;
    RunHeld(kPlayS, 8);
    if (IsSkipped() || HasFatalFailure()) return;
    // The warning, then the timing reset when the last buffer before the gap is handled. The
    // ring may also run out while the held-back audio comes in (on a loaded machine, more than
    // once): further losses right after, each followed by clean buffers, so capture goes on.
    ASSERT_LT(Locked(), lines.size());
    const std::size_t lost = Find(kLost);
    ASSERT_LT(lost, lines.size());
    const std::size_t reset = Find(kOutOfLock, Locked());
    ASSERT_LT(reset, lines.size());
    EXPECT_LT(lost, reset);
    const auto losses = std::count(lines.begin(), lines.end(), kLost);
    EXPECT_FALSE(SlowDlg->Visible())
        << "capture stopped after audio was lost " << losses << " times";
    // In the order heard, the detections fall into runs each on one grid of the scene's sweeps,
    // a new run only where audio was lost: no detection is timed across a gap unannounced.
    const std::vector<double> heard = Heard(Locked(), lines.size());
    ASSERT_GE(heard.size(), 6u);
    int runs = 0;
    std::vector<double> run;
    for (double h : heard) {
        run.push_back(h);
        if (FitGrid(scene, run, 0.05, kPlayS - 0.05).on == static_cast<int>(run.size())) continue;
        ++runs;
        run = {h};
    }
    ++runs;
    EXPECT_LE(runs, losses + 1);
    // After the last gap the detections are on their grid again: the last run goes on for
    // several sweeps, and with a single loss it holds every detection after the reset.
    EXPECT_GE(run.size(), 3u);
    if (losses == 1) {
        const std::vector<double> after = Heard(reset, lines.size());
        ASSERT_GE(after.size(), 3u);
        const std::vector<double> settled(after.begin() + 1, after.end());
        EXPECT_EQ(FitGrid(scene, settled, 0.05, kPlayS - 0.05).on,
                  static_cast<int>(settled.size()));
    }
}

TEST_F(WholeHold, ASuspendOfTheCardWarnsResetsTimingAndRelocksOnTheGrid) {
    const synth::Scene s = HourScene(synth::TimingKind::Pps);
    StoreGpsSettings(kDialKHz, kRxDelayMs, "SUSPEND");
    UseScene(s, WavePacing::RealTime);
    const fs::path logFile = dir / "suspend.txt";
    std::size_t linesBefore = 0;
    const int result = RunProgram([&] {
        dialogs->AnswerSave(logFile.string());
        DetectForm->LogToFileItem->Click();
        ASSERT_TRUE(Play(400, [] { return TheChirpSP.IsLocked(); }));
        ASSERT_TRUE(Play(30));
        linesBefore = SplitCrlf(Slurp(logFile)).size();
        // The computer sleeps for 3.7 s; the card says its audio is gone.
        LoseAudio(static_cast<std::uint64_t>(3.7 * 11025));
        ASSERT_TRUE(Play(400, [] { return TheChirpSP.IsLocked(); }));
        ASSERT_TRUE(Play(600));
        ChirpForm->Exit1->Click();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(dialogs->Messages().empty()) << dialogs->LastMessage();
    EXPECT_FALSE(SlowDlg->Visible());

    const std::vector<std::string> all = SplitCrlf(Slurp(logFile));
    ASSERT_GT(all.size(), linesBefore);
    lines.assign(all.begin() + static_cast<std::ptrdiff_t>(linesBefore), all.end());
    std::vector<std::string> events;
    for (const std::string& l : lines) {
        DetectionLine d;
        if (!ParseDetection(l, d)) events.push_back(l);
    }
    EXPECT_EQ(events, (std::vector<std::string>{kLost, kOutOfLock, "Timing now locked"}));
    // After the relock every detection is on its sweep again, on the GPS's time of day.
    const OnSweeps after = DetectionsOnSweeps(s, lines, 2000);
    EXPECT_EQ(after.off, std::vector<std::string>{});
    EXPECT_GE(after.on, 2);
}

} // namespace
} // namespace whole
