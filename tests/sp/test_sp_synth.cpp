// The signal processor on synthesized receiver audio: chirp timing and the timing lock.
#include "ChirpGPSU.h"
#include "sp_probe.h"
#include "support/detections.h"
#include "synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace {

struct Detection {
    double Time; // ms of day
    float Peak;
};

// Runs the generator through the processor in 1024-frame buffers for seconds of true time.
std::vector<Detection> Feed(ChirpSP& sp, synth::Generator& gen, ChirpDetectQueue& queue,
                            double seconds) {
    std::vector<Detection> found;
    std::vector<short> frames(2 * 1024);
    ChirpPoint out[512];
    const auto buffers = static_cast<long>(seconds * gen.GetScene().SampleRateHz / 1024);
    const auto keep = [&](const ChirpDetect& d) { found.push_back({d.Time, d.Peak}); };
    for (long b = 0; b < buffers; ++b) {
        gen.Next(frames.data(), 1024);
        int count = 512;
        sp.Process(frames.data(), 1024, out, count);
        support::DrainDetections(queue, keep);
    }
    return found;
}

class Sweeps : public ::testing::Test {
protected:
    void SetUp() override { sp->Init(&queue); }
    void TearDown() override { support::DrainDetections(queue); }
    // A scene whose frame i is sampled at the true time the processor's free-running clock
    // gives it: (i + 1) / 11025 s after 00:00.
    static synth::Scene Base() {
        synth::Scene scene;
        scene.StartS = 1.0 / 11025;
        scene.DialKHz = 10000;
        scene.NoiseRms = 0.05;
        return scene;
    }
    // Each arrival reported exactly once, within 0.15 ms.
    void ExpectReported(const synth::Scene& scene, const std::vector<Detection>& all,
                        double seconds) {
        const std::vector<synth::Arrival> want = synth::Arrivals(scene, 0.2, seconds - 0.2);
        std::vector<Detection> found;
        for (const Detection& d : all)
            if (d.Time >= 200 && d.Time < (seconds - 0.2) * 1000) found.push_back(d);
        ASSERT_FALSE(want.empty());
        std::ostringstream listing;
        listing.precision(10);
        for (const Detection& d : found)
            listing << " " << d.Time;
        listing << " | want";
        for (const synth::Arrival& a : want)
            listing << " " << a.PassOfDayMs;
        ASSERT_EQ(found.size(), want.size()) << listing.str();
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(found[i].Time, want[i].PassOfDayMs, 0.15) << i;
    }

    std::unique_ptr<ChirpSP> sp = FreshChirpSP();
    ChirpDetectQueue queue;
};

TEST_F(Sweeps, EachSweepIsReportedOnceAtItsDialInstant) {
    // Sweeps 1.1 s apart whose instants fall at every fraction of a frame.
    synth::Scene scene = Base();
    synth::Sounder s;
    s.PeriodS = 1.1 + 0.37 / 11025;
    s.ChirpTimeMs = 250.0;
    scene.Sounders = {s};
    synth::Generator gen(scene);
    sp->SetRxFreq(scene.DialKHz);
    const double seconds = 12;
    ExpectReported(scene, Feed(*sp, gen, queue, seconds), seconds);
}

TEST_F(Sweeps, ReceiverDelayIsTakenOff) {
    for (const double delay : {57.3, 131.0}) {
        sp->Init(&queue);
        synth::Scene scene = Base();
        scene.ReceiverDelayMs = delay;
        synth::Sounder s;
        s.PeriodS = 0.9 + 0.61 / 11025;
        s.ChirpTimeMs = 40.0;
        scene.Sounders = {s};
        synth::Generator gen(scene);
        sp->SetReceiverDelay(delay);
        const double seconds = 8;
        ExpectReported(scene, Feed(*sp, gen, queue, seconds), seconds);
    }
}

TEST_F(Sweeps, MultipathAndFadingStillGiveOneReportAtTheStrongestPath) {
    synth::Scene scene = Base();
    synth::Sounder s;
    s.PeriodS = 1.3 + 0.2 / 11025;
    s.ChirpTimeMs = 600.0;
    s.Paths = {synth::Path{0, 1.0, 0.0, 0.3, 0.4, 0.0}, synth::Path{2.2, 0.45, 1.3, 0.7, 0.9, 2.0}};
    scene.Sounders = {s};
    synth::Generator gen(scene);
    const double seconds = 14;
    ExpectReported(scene, Feed(*sp, gen, queue, seconds), seconds);
}

TEST_F(Sweeps, NoiseAloneIsNotADetection) {
    synth::Scene scene = Base();
    scene.NoiseRms = 0.2;
    synth::Generator gen(scene);
    EXPECT_TRUE(Feed(*sp, gen, queue, 20).empty());
    EXPECT_GT(sp->GetLevel(), 0.0f);
}

// The lock to a timing signal from a sound card whose clock is off.
struct LockCase {
    synth::TimingKind Kind;
    double Rate;        // true frame rate, Hz
    bool Falling;       // PPS taken on its falling edge
    double ThresholdMs; // lock threshold of the reference
};

// The case's name in the test's name, e.g. "Pps11024.6HzFalling": what sets the case apart, not
// the structure's bytes (its padding would differ from build to build).
void PrintTo(const LockCase& c, std::ostream* os) {
    std::ostringstream name;
    name << (c.Kind == synth::TimingKind::Pps ? "Pps" : "Tone") << c.Rate << "Hz"
         << (c.Falling ? "Falling" : "");
    *os << name.str();
}

class Lock : public ::testing::TestWithParam<LockCase> {
protected:
    void SetUp() override {
        sp->Init(&queue);
        TheChirpGPS.Init(sp.get());
        TheChirpGPS.ParseRMC(
            "GPRMC,000000,A,3747.0873,S,17518.8938,E,0.69,181.39,311214,,,A*7D\r\n");
    }
    void TearDown() override {
        TheChirpGPS.ParseRMC(
            "GPRMC,000000,V,3747.0873,S,17518.8938,E,0.69,181.39,311214,,,A*7D\r\n");
        support::DrainDetections(queue);
    }
    std::unique_ptr<ChirpSP> sp = FreshChirpSP();
    ChirpDetectQueue queue;
};

TEST_P(Lock, ClockLocksAndLearnsTheCardsRate) {
    const LockCase c = GetParam();
    synth::Scene scene;
    scene.SampleRateHz = c.Rate;
    scene.StartS = 0.37; // the clock starts far from the second
    scene.Timing.Kind = c.Kind;
    scene.Timing.Falling = c.Falling;
    scene.Timing.NoiseRms = 0.002;
    synth::Generator gen(scene);
    sp->SetTimeRef(c.Kind == synth::TimingKind::Pps ? 1 : 0);
    sp->SetPPSFalling(c.Falling);

    // The loop starts from the nominal rate and pulls in within a few minutes.
    Feed(*sp, gen, queue, 200);
    EXPECT_TRUE(sp->IsLocked());
    double worstRate = 0, worstPhase = 0;
    bool stayedLocked = true;
    for (int s = 0; s < 60; ++s) {
        const int edges = sp->GetEdgeCount();
        Feed(*sp, gen, queue, 1.0);
        if (sp->GetEdgeCount() == edges) continue;
        stayedLocked = stayedLocked && sp->IsLocked();
        worstRate = std::max(worstRate, std::fabs(sp->GetSampleRate() - c.Rate));
        worstPhase = std::max(worstPhase, std::fabs(sp->GetPhaseError() * 500));
    }
    EXPECT_TRUE(stayedLocked);
    EXPECT_LT(worstRate, 0.05);
    EXPECT_LT(worstPhase, c.ThresholdMs);

    // The clock's second starts where the timing edge is, to within a frame.
    const double trueS = gen.FrameTime(gen.FramesDone() - 1);
    const double clockFrac = std::fmod(ChirpSPProbe::ClockMs(*sp), 1000.0);
    double lag = std::fmod(trueS * 1000.0, 1000.0) - clockFrac;
    if (c.Kind == synth::TimingKind::Tone)
        lag -= 0.6; // the envelope falls through half its peak about 0.5 ms after the tone stops
    if (lag > 500) lag -= 1000;
    if (lag < -500) lag += 1000;
    EXPECT_NEAR(lag, 0.0, 0.15);
}

INSTANTIATE_TEST_SUITE_P(References, Lock,
                         ::testing::Values(LockCase{synth::TimingKind::Pps, 11025.3, false, 0.05},
                                           LockCase{synth::TimingKind::Pps, 11024.6, false, 0.05},
                                           LockCase{synth::TimingKind::Pps, 11024.6, true, 0.05},
                                           LockCase{synth::TimingKind::Tone, 11025.3, false, 0.2},
                                           LockCase{synth::TimingKind::Tone, 11024.6, false, 0.2}));

} // namespace
