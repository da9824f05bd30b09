// Timing step: edge detectors, hold-off, the loop correction and the lock.
#include "ChirpGPSU.h"
#include "sp_probe.h"
#include "support/detections.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The two sentences differ only in the status field, A or V; SetGpsValid asserts that IsValid
// follows it.
const char* kValidRmc = "GPRMC,000000,A,3747.0873,S,17518.8938,E,0.69,181.39,311214,,,A*7D\r\n";
const char* kInvalidRmc = "GPRMC,000000,V,3747.0873,S,17518.8938,E,0.69,181.39,311214,,,A*7D\r\n";

// Each test gets a freshly made processor, initialised on its own queue, with the shared
// TheChirpGPS pointed at it and holding a valid fix.
class Timing : public ::testing::Test {
protected:
    void SetUp() override {
        sp->Init(&queue);
        TheChirpGPS.Init(sp.get());
        SetGpsValid(true);
    }
    void TearDown() override {
        // TheChirpGPS outlives the test, so its fix is made invalid again before the next test
        // starts.
        SetGpsValid(false);
        support::DrainDetections(queue);
    }
    static void SetGpsValid(bool valid) {
        TheChirpGPS.ParseRMC(valid ? kValidRmc : kInvalidRmc);
        ASSERT_EQ(TheChirpGPS.IsValid(), valid);
    }
    // Right channel given per frame; left silent.
    void Run(const std::vector<short>& right) {
        // Interleaved stereo: the left channel at even indices is what the chirp filter reads, so
        // leaving it zero keeps the filter quiet.
        std::vector<short> frames(2 * right.size(), 0);
        for (std::size_t i = 0; i < right.size(); ++i)
            frames[2 * i + 1] = right[i];
        // Room for one point per two frames plus one; count goes in as that capacity.
        std::vector<ChirpPoint> out(right.size() / 2 + 1);
        int count = static_cast<int>(out.size());
        sp->Process(frames.data(), static_cast<int>(right.size()), out.data(), count);
    }
    // n frames of the right channel, value v from frame from on (0 before).
    static std::vector<short> StepAt(int n, int from, short v) {
        std::vector<short> r(n, 0);
        for (int i = from; i < n; ++i)
            r[i] = v;
        return r;
    }
    // One loop step at a chosen phase.
    void EdgeAt(double phase) {
        // Writing the phase directly gives OnTimingEdge an exact error, bypassing the edge
        // detectors and the hold-off.
        ChirpSPProbe::Phase(*sp) = phase;
        sp->OnTimingEdge();
    }

    std::unique_ptr<ChirpSP> sp = FreshChirpSP();
    ChirpDetectQueue queue;
};

TEST_F(Timing, FirstEdgeComesAfterTheHoldOffAndSnapsTheClock) {
    sp->SetTimeRef(1);
    Run(StepAt(11000, 9921, 16000)); // SinceEdge is 9922 at that frame: too early
    EXPECT_EQ(sp->GetEdgeCount(), 0);

    // Init again so the hold-off counter starts from zero.
    sp->Init(&queue);
    sp->SetTimeRef(1);
    Run(StepAt(9922, 9922, 0));
    // A frame adds 2/11025 to the phase, so one second is 2. This puts the next frame's phase, one
    // second back, well below zero, where an unlocked edge is snapped.
    const double before = ChirpSPProbe::Phase(*sp) + 2.0 / 11025 - 2; // about -0.2: snapped
    ASSERT_LE(before, -0.1);
    // The right channel is high from the first frame, so the edge lands on the first frame of this
    // buffer.
    Run(StepAt(1000, 0, 16000));
    EXPECT_EQ(sp->GetEdgeCount(), 1);
    EXPECT_EQ(sp->GetPhaseError(), 0.0);
    EXPECT_EQ(sp->GetLockCount(), 1);
    // The snap from a negative phase started a new second at the edge.
    EXPECT_EQ(sp->GetSeconds(), 1);
    // The snap restarted the phase at the edge, and each of the remaining 999 frames added
    // 2/11025.
    EXPECT_NEAR(ChirpSPProbe::Phase(*sp), 999 * 2.0 / 11025, 1e-9);
}

// An error of 0.00005 is 0.025 ms, inside the GPS threshold, so each edge adds one until the lock
// comes at 14. An error of 0.3 is 150 ms, so each edge takes one away.
TEST_F(Timing, FourteenGoodEdgesLockAndFourteenBadOnesUnlock) {
    sp->SetTimeRef(1);
    for (int i = 1; i <= 14; ++i) {
        EXPECT_FALSE(sp->IsLocked());
        EdgeAt(0.00005);
        EXPECT_EQ(sp->GetLockCount(), i);
    }
    EXPECT_TRUE(sp->IsLocked());
    for (int i = 1; i <= 14; ++i) {
        EXPECT_TRUE(sp->IsLocked());
        EdgeAt(0.3); // locked: no snap
        EXPECT_EQ(sp->GetLockCount(), 14 - i);
    }
    EXPECT_FALSE(sp->IsLocked());
}

TEST_F(Timing, LoopCorrectsPhaseAndRate) {
    struct Case {
        bool locked;
        double phase, newPhase, rateStep;
        int countBefore, countAfter;
    };
    // From the rows: the new phase is 0.92 p and the rate moves by 12 p Hz. For example, 0.3 gives
    // 0.276 and 11025 + 3.6, and -0.98 gives -0.9016 and -11.76. A snapped edge sets the phase to
    // 0 and leaves the rate.
    const Case cases[] = {
        {false, 0.09, 0.0828, 1.08, 0, 0}, // unlocked, below the snap: a bad edge
        {false, 0.09, 0.0828, 1.08, 5, 4},
        {true, 0.3, 0.276, 3.6, 14, 13}, // locked: never snaps
        {false, -0.99, 0.0, 0.0, 3, 4},  // unlocked and far off: snapped, a good edge
        {true, -0.98, -0.9016, -11.76, 14, 13},
    };
    for (const Case& c : cases) {
        sp->Init(&queue);
        sp->SetTimeRef(1);
        // Edges at phase 0 are good ones, so this builds the starting lock count.
        for (int i = 0; i < c.countBefore; ++i)
            EdgeAt(0);
        if (c.locked) sp->SetLocked(true);
        EdgeAt(c.phase);
        EXPECT_NEAR(ChirpSPProbe::Phase(*sp), c.newPhase, 1e-12) << c.phase;
        EXPECT_NEAR(sp->GetSampleRate(), 11025 + c.rateStep, 1e-9) << c.phase;
        EXPECT_EQ(sp->GetLockCount(), c.countAfter) << c.phase;
    }
}

// Phase × 500 is milliseconds. 0.0003 is 0.15 ms, inside the tone's 0.2 ms but outside the GPS's
// 0.05 ms, so the second edge takes the count back to 0.
TEST_F(Timing, LockThresholdDependsOnTheReference) {
    sp->SetTimeRef(0); // tone: 0.2 ms
    EdgeAt(0.0003);
    EXPECT_EQ(sp->GetLockCount(), 1);
    sp->SetTimeRef(1); // GPS: 0.05 ms
    EdgeAt(0.0003);
    EXPECT_EQ(sp->GetLockCount(), 0);
    EdgeAt(0.0001); // exactly at the threshold is good
    EXPECT_EQ(sp->GetLockCount(), 1);
}

TEST_F(Timing, CrossingsWithinTheHoldOffAreIgnored) {
    sp->SetTimeRef(1);
    // Pulses of 100 frames starting at 10000, 15512 (0.5 s later) and 21025 (1 s later).
    std::vector<short> r(23000, 0);
    for (int start : {10000, 15512, 21025})
        for (int i = start; i < start + 100; ++i)
            r[i] = 12000;
    Run(r);
    EXPECT_EQ(sp->GetEdgeCount(), 2);
}

TEST_F(Timing, PulsePolarityPicksTheEdge) {
    for (const bool falling : {false, true}) {
        for (const short level : {short(12000), short(-12000)}) {
            sp->Init(&queue);
            sp->SetTimeRef(1);
            sp->SetPPSFalling(falling);
            std::vector<short> r(12000, 0);
            for (int i = 10000; i < 11000; ++i)
                r[i] = level;
            Run(r);
            // Rising mode takes only the positive pulse and falling mode only the negative one.
            // The positive pulse's drop back to 0 at frame 11000 is not an edge.
            const bool taken = falling == (level < 0);
            EXPECT_EQ(sp->GetEdgeCount(), taken ? 1 : 0) << falling << " " << level;
        }
    }
}

TEST_F(Timing, InvalidGpsTimeTakesNoEdgesAndHoldsTheLockOff) {
    sp->SetTimeRef(1);
    sp->SetLocked(true);
    SetGpsValid(false);
    // The buffer ends high.
    Run(StepAt(12000, 10000, 12000));
    EXPECT_EQ(sp->GetEdgeCount(), 0);
    EXPECT_FALSE(sp->IsLocked());
    EXPECT_EQ(sp->GetLockCount(), 0);
    // Valid again: edges count from 0.
    SetGpsValid(true);
    // Brings the right channel back to 0, so the next step is a fresh crossing.
    Run(StepAt(12000, 2000, 0));
    Run(StepAt(100, 50, 12000));
    EXPECT_EQ(sp->GetEdgeCount(), 1);
    EXPECT_EQ(sp->GetLockCount(), 1);

    // With the tone reference the GPS is not asked.
    sp->Init(&queue);
    sp->SetTimeRef(0);
    sp->SetLocked(true);
    // The fix is dropped after the lock is set, so only the reference decides whether the lock
    // survives.
    SetGpsValid(false);
    Run(StepAt(100, 0, 0));
    EXPECT_TRUE(sp->IsLocked());
}

TEST_F(Timing, ResetTimingRestartsTheLoop) {
    sp->SetSampleRate(11025.3);
    sp->SetTimeRef(1);
    for (int i = 0; i < 14; ++i)
        EdgeAt(0.00002);
    ASSERT_TRUE(sp->IsLocked());
    ASSERT_NE(sp->GetSampleRate(), 11025.3);
    const int edges = sp->GetEdgeCount();
    sp->ResetTiming();
    EXPECT_FALSE(sp->IsLocked());
    EXPECT_EQ(sp->GetLockCount(), 0);
    // The rate goes back to the value last set, not the one the loop learned.
    EXPECT_EQ(sp->GetSampleRate(), 11025.3);
    EXPECT_EQ(sp->GetEdgeCount(), edges);
    // No edge until more than 9922 frames have passed.
    Run(StepAt(9922, 9921, 12000));
    EXPECT_EQ(sp->GetEdgeCount(), edges);
    Run(StepAt(100, 50, 0));
    Run(StepAt(100, 50, 12000));
    EXPECT_EQ(sp->GetEdgeCount(), edges + 1);
}

TEST_F(Timing, ToneEdgeIsTheEnvelopeFallingThroughHalfItsPeak) {
    sp->SetTimeRef(0);
    // 1 kHz tone for 1.5 s, then silence: one edge, a few frames after the tone stops.
    std::vector<short> r(20000, 0);
    // 16538 frames is 1.5 s at 11025 Hz.
    for (int i = 0; i < 16538; ++i)
        r[i] = static_cast<short>(12000 * std::sin(2 * M_PI * 1000 * i / 11025.0));
    std::vector<short> first(r.begin(), r.begin() + 16538);
    Run(first);
    EXPECT_EQ(sp->GetEdgeCount(), 0); // the tone's start is a rise, not an edge
    const int sinceStop = 12;
    Run(std::vector<short>(r.begin() + 16538, r.begin() + 16538 + sinceStop));
    EXPECT_EQ(sp->GetEdgeCount(), 1);
    // The edge fell inside the 12 silent frames, not in the tone buffer.
    EXPECT_LT(ChirpSPProbe::SinceEdge(*sp), sinceStop);
}

TEST_F(Timing, RightChannelLevelAndClip) {
    std::vector<short> r(6000, 0);
    r[0] = 16384;  // 0.5
    r[1] = -32768; // full scale: clipped
    Run(std::vector<short>(r.begin(), r.begin() + 2));
    // The level is the largest absolute sample as a fraction of full scale, here 32768/32768.
    EXPECT_EQ(sp->GetTimingLevel(), 1.0f);
    EXPECT_TRUE(sp->TakeRightClip());
    // Taking the clip flag also clears it.
    EXPECT_FALSE(sp->TakeRightClip());
    Run(std::vector<short>(5000, 0));
    EXPECT_EQ(sp->GetTimingLevel(), 1.0f); // held for 5000 frames
    Run(std::vector<short>(1, 0));
    // After the hold, the level decays by 0.99995 per frame, compared bit for bit.
    EXPECT_EQ(sp->GetTimingLevel(), 0.99995f);
    Run(std::vector<short>(1, 0));
    EXPECT_EQ(sp->GetTimingLevel(), 0.99995f * 0.99995f);
}

TEST_F(Timing, SinceEdgeStopsAtItsBoundAndEdgesStillCount) {
    sp->SetTimeRef(0);
    // Three frames from the bound, so 10 frames would go past INT_MAX without saturation.
    ChirpSPProbe::SinceEdge(*sp) = INT_MAX - 3;
    Run(std::vector<short>(10, 0));
    EXPECT_EQ(ChirpSPProbe::SinceEdge(*sp), INT_MAX);
    sp->SetTimeRef(1);
    // A saturated counter is past the hold-off, so the step still makes an edge.
    Run(StepAt(20, 10, 12000));
    EXPECT_EQ(sp->GetEdgeCount(), 1);
}

TEST_F(Timing, NoReferenceLeavesTheDetectorAlone) {
    // Codes other than 0 (tone) and 1 (GPS) run no detector: SinceEdge does not even count.
    for (const std::uint8_t code : {std::uint8_t(2), std::uint8_t(7)}) {
        sp->Init(&queue);
        sp->SetTimeRef(code);
        Run(StepAt(12000, 10000, 12000));
        EXPECT_EQ(sp->GetEdgeCount(), 0);
        EXPECT_EQ(ChirpSPProbe::SinceEdge(*sp), 0);
    }
}

TEST_F(Timing, SetTimeRefRestartsOnlyThePeak) {
    sp->SetTimeRef(1);
    for (int i = 0; i < 14; ++i)
        EdgeAt(0);
    ChirpSPProbe::EdgePeak(*sp) = 0.5f;
    sp->SetTimeRef(0);
    // SetTimeRef clears the peak the detector tracks, while the lock and its count stay.
    EXPECT_EQ(ChirpSPProbe::EdgePeak(*sp), 0.0f);
    EXPECT_TRUE(sp->IsLocked());
    EXPECT_EQ(sp->GetLockCount(), 14);
}

TEST_F(Timing, UnusableSampleRatesAreIgnored) {
    // Setting the rate sets the nominal rate too.
    sp->SetSampleRate(11025.3);
    EXPECT_EQ(sp->GetSampleRate(), 11025.3);
    EXPECT_EQ(ChirpSPProbe::NominalRate(*sp), 11025.3);
    for (const double bad :
         {0.0, -11025.0, 1e-300, 9999.0, 12001.0, 1e300, std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::infinity()}) {
        // Each rejected value, whether out of range like 9999 or 12001, non-finite, or near zero,
        // leaves both rates unchanged.
        sp->SetSampleRate(bad);
        EXPECT_EQ(sp->GetSampleRate(), 11025.3) << bad;
        EXPECT_EQ(ChirpSPProbe::NominalRate(*sp), 11025.3) << bad;
    }
}

} // namespace
