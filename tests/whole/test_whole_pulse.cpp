// The receiver through a real sound server, as on a user's desktop: a private PulseAudio daemon
// with a null sink as the default, ten synthesized minutes played into it with paplay, and the
// program's ALSA wave input capturing the sink's monitor from ALSA's default device.
#include "ChDetU.h"
#include "whole_harness.h"

#include <cmath>

namespace whole {
namespace {

constexpr double kPlayS = 600;

synth::Scene PulseScene() {
    synth::Scene s;
    s.SampleRateHz = 11025;
    s.DialKHz = 0; // heard at the sweep start
    s.NoiseRms = 0.02;
    s.Sounders = {{20, 3250, 0.2, {{3.0, 1}}}, {33, 11800, 0.15, {{4.5, 1}, {7.5, 0.3}}}};
    return s;
}

using WholePulse = WholeProgram;

TEST_F(WholePulse, TenMinutesThroughTheSoundServer) {
    if (!PulseSession::Installed())
        GTEST_SKIP() << "pulseaudio (and paplay) are not installed: see scripts/setup.sh";
    PulseSession pulse(dir / "pulse");
    ASSERT_TRUE(pulse.Started()) << "the private sound server did not start";

    const synth::Scene s = PulseScene();
    const fs::path wav = dir / "ten_minutes.wav";
    WriteSceneWav(wav, s, kPlayS);
    scene = s;
    generator = std::make_unique<synth::Generator>(s); // the harness's audio clock
    nmea = false;
    // The real ALSA capture. This run is bound to the wall clock: the sound server plays the file
    // at its own pace and the program records what comes when it comes, so the harness can only
    // count the frames that arrive, and the run takes its ten minutes.
    SetWaveSource(nullptr);
    runLimitMs = 14 * 60 * 1000; // its ten minutes and more, within CTest's limit of fifteen
    const fs::path logFile = dir / "pulse.txt";

    const int result = RunProgram([&] {
        ASSERT_TRUE(ChirpForm->AudioOpen) << dialogs->LastMessage();
        dialogs->AnswerSave(logFile.string());
        DetectForm->LogToFileItem->Click();
        ASSERT_TRUE(Play(2));
        ASSERT_TRUE(pulse.Play(wav));
        ASSERT_TRUE(Play(kPlayS + 5));
        ChirpForm->Exit1->Click();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(dialogs->Messages().empty()) << dialogs->LastMessage();

    const std::vector<std::string> file = SplitCrlf(Slurp(logFile));
    EXPECT_EQ(std::count(file.begin(), file.end(), "Warning: Some audio data were lost!"), 0);
    std::vector<double> heard; // sweep starts on the receiver's free-running clock, s
    for (const std::string& l : file) {
        DetectionLine d;
        if (ParseDetection(l, d)) heard.push_back(d.SweepS);
    }
    const auto arrivals = synth::Arrivals(s, 0.05, kPlayS - 0.05);
    ASSERT_GE(heard.size(), 10u);
    // The stream began whenever paplay began: align on the best offset, then every sweep must
    // have exactly one line, and every line a sweep.
    auto expected = [&](const synth::Arrival& a) {
        return a.SweepStartS + s.Sounders[a.Sounder].Paths[0].DelayMs / 1000;
    };
    double bestOffset = 0;
    int best = -1;
    for (const auto& a : arrivals) {
        const double offset = heard[0] - expected(a);
        int hits = 0;
        for (double h : heard)
            for (const auto& b : arrivals)
                hits += std::fabs(h - expected(b) - offset) < 0.003;
        if (hits > best) {
            best = hits;
            bestOffset = offset;
        }
    }
    std::vector<int> lines(arrivals.size(), 0);
    int strays = 0;
    for (double h : heard) {
        bool found = false;
        for (std::size_t i = 0; i < arrivals.size(); ++i)
            if (std::fabs(h - expected(arrivals[i]) - bestOffset) < 0.003) {
                ++lines[i];
                found = true;
            }
        strays += !found;
    }
    for (std::size_t i = 0; i < arrivals.size(); ++i)
        EXPECT_EQ(lines[i], 1) << "sweep at " << arrivals[i].SweepStartS << " s of the file";
    EXPECT_LE(strays, 1);
}

} // namespace
} // namespace whole
