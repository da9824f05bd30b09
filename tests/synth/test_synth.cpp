// The synthesizer itself: block boundaries, the sweep schedule and the timing signal.
#include "synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A scene that works every stateful part at once: a sound card 27.2 ppm fast, a start half a
// second before midnight, two sounders whose sweeps come every 1 s and 0.7 s, a fading second
// path, left-channel noise and a high-passed PPS.
synth::Scene Busy() {
    synth::Scene scene;
    scene.SampleRateHz = synth::PpmRate(27.2);
    scene.StartS = 86399.5; // runs across midnight
    scene.NoiseRms = 0.01;
    synth::Sounder a;
    a.PeriodS = 1.0;
    a.ChirpTimeMs = 30;
    // In field order: DelayMs 1.5, Gain 0.5, PhaseRad 0.3, FadeHz 0.2, FadeDepth 0.5, FadePhaseRad
    // 0.
    a.Paths = {synth::Path{}, synth::Path{1.5, 0.5, 0.3, 0.2, 0.5, 0}};
    synth::Sounder b;
    b.PeriodS = 0.7;
    b.ChirpTimeMs = 400;
    scene.Sounders = {a, b};
    // Each sweep passes the dial 5 x 10 ms = 50 ms after it starts, the 0.05 s checked below.
    scene.DialKHz = 5;
    scene.Timing.Kind = synth::TimingKind::Pps;
    scene.Timing.HighPassHz = 10;
    return scene;
}

TEST(Synth, BlocksAreTheContinuationOfEachOther) {
    synth::Generator whole(Busy()), pieces(Busy());
    std::vector<short> one(2 * 3000), two(2 * 3000);
    whole.Next(one.data(), 3000);
    // Blocks of 1024, 1024 and 952 frames must equal the single block, which needs noise, fading
    // and high-pass state to carry over between calls; a frame is two shorts, hence 2 x done.
    for (int done = 0; done < 3000; done += 1024)
        pieces.Next(two.data() + 2 * done, std::min(1024, 3000 - done));
    EXPECT_EQ(one, two);
    EXPECT_EQ(pieces.FramesDone(), 3000);
    EXPECT_DOUBLE_EQ(pieces.FrameTime(3000), 86399.5 + 3000 / synth::PpmRate(27.2));
}

TEST(Synth, ArrivalsFollowPeriodChirptimeAndDial) {
    const synth::Scene scene = Busy();
    const std::vector<synth::Arrival> all = synth::Arrivals(scene, 86399.0, 86403.0);
    // Passes in [86399, 86403): sounder a at 86399.08 plus whole seconds gives 4; sounder b at
    // 0.45 + 0.7k s gives 86399.35, 86400.05, 86400.75, 86401.45, 86402.15 and 86402.85, so 6.
    ASSERT_EQ(all.size(), 4u + 6u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const synth::Arrival& a = all[i];
        if (i > 0) {
            EXPECT_GE(a.PassS, all[i - 1].PassS);
        }
        const synth::Sounder& s = scene.Sounders[a.Sounder];
        EXPECT_NEAR(a.PassS - a.SweepStartS, 0.05, 1e-9); // 5 kHz at 100 kHz/s
        const double k = (a.SweepStartS - s.ChirpTimeMs / 1000) / s.PeriodS;
        EXPECT_NEAR(k, std::round(k), 1e-9);
        EXPECT_GE(a.PassOfDayMs, 0.0);
        EXPECT_LT(a.PassOfDayMs, 86400000.0);
    }
}

TEST(Synth, ChirpIsHeardOnlyInThePassbandAfterItsDialInstant) {
    synth::Scene scene;
    scene.StartS = 0;
    synth::Sounder s;
    s.PeriodS = 10;
    s.ChirpTimeMs = 0;
    s.Amplitude = 0.5;
    scene.Sounders = {s};
    scene.DialKHz = 1; // passes 10 ms after the sweep starts
    scene.ReceiverDelayMs = 5;
    synth::Generator gen(scene);
    // 551 frames at the default 11025 Hz span about 49.98 ms.
    std::vector<short> f(2 * 551);
    gen.Next(f.data(), 551); // 0 .. 50 ms
    // The scene has no noise, so any left sample not exactly zero is the chirp.
    auto heard = [&](double ms) { return f[2 * static_cast<int>(ms * 11.025)] != 0; };
    // Audible from 1.5 ms (150 Hz) to 33 ms (3300 Hz) after the instant, 5 ms late.
    EXPECT_FALSE(heard(15.0 + 1.0));
    // 10 ms after the pass the tone is 1000 Hz, mid-passband; two frames are probed since one may
    // land on a zero of the tone.
    EXPECT_TRUE(heard(15.0 + 10.0) || heard(15.0 + 10.1));
    EXPECT_FALSE(heard(15.0 + 34.0));
    for (int i = 0; i < 551; ++i)
        EXPECT_EQ(f[2 * i + 1], 0); // no timing signal
}

TEST(Synth, TimingSignalsMarkTheSecond) {
    for (const bool falling : {false, true}) {
        synth::Scene scene;
        scene.StartS = 0.99;
        scene.Timing.Kind = synth::TimingKind::Pps;
        scene.Timing.Falling = falling;
        scene.Timing.Amplitude = 0.5;
        synth::Generator gen(scene);
        std::vector<short> f(2 * 2205);
        gen.Next(f.data(), 2205); // 0.99 .. 1.19 s
        // The edge falls at frame (1 - 0.99) x 11025 = 110.25 and the default 100 ms pulse ends at
        // frame 1212.75; with no ramp or high-pass, high is exactly 0.5 x 32768.
        const short high = falling ? -16384 : 16384;
        EXPECT_EQ(f[2 * 100 + 1], 0);     // 0.99907 s
        EXPECT_EQ(f[2 * 111 + 1], high);  // 1.00068 s
        EXPECT_EQ(f[2 * 1200 + 1], high); // 1.0988 s
        EXPECT_EQ(f[2 * 1215 + 1], 0);    // 1.1002 s
    }
    synth::Scene scene;
    scene.StartS = 0.99;
    scene.Timing.Kind = synth::TimingKind::Tone;
    synth::Generator gen(scene);
    std::vector<short> f(2 * 2205);
    gen.Next(f.data(), 2205);
    // Peaks before the gap (frames 0..99), inside it (300..399, from 1.017 s) and after it
    // (2000..2099, from 1.171 s); 100 frames hold about nine cycles of 1 kHz.
    double before = 0, gap = 0, after = 0;
    for (int i = 0; i < 100; ++i) {
        before = std::max(before, std::fabs(f[2 * i + 1] / 32768.0));
        gap = std::max(gap, std::fabs(f[2 * (300 + i) + 1] / 32768.0));
        after = std::max(after, std::fabs(f[2 * (2000 + i) + 1] / 32768.0));
    }
    EXPECT_NEAR(before, 0.5, 0.01);
    EXPECT_EQ(gap, 0.0);
    EXPECT_NEAR(after, 0.5, 0.01);
}

} // namespace
