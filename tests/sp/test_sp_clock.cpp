// The clock (advance, second carry, time of day) and the waterfall resampler.
#include "sp_probe.h"
#include "support/detections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class Clock : public ::testing::Test {
protected:
    void SetUp() override { sp->Init(&queue); }
    void TearDown() override { support::DrainDetections(queue); }
    // n silent frames; returns the waterfall records they wrote.
    std::vector<ChirpPoint> Run(int n, short left = 0) {
        std::vector<short> frames(2 * n, 0);
        for (int i = 0; i < n; ++i)
            frames[2 * i] = left;
        std::vector<ChirpPoint> out(n / 2 + 1);
        int count = static_cast<int>(out.size());
        sp->Process(frames.data(), n, out.data(), count);
        out.resize(count);
        return out;
    }
    // Frames, one at a time, until the clock's seconds change; returns how many it took.
    int UntilCarry() {
        const int s = sp->GetSeconds();
        for (int i = 1; i < 20000; ++i) {
            Run(1);
            if (sp->GetSeconds() != s) return i;
        }
        return -1;
    }

    std::unique_ptr<ChirpSP> sp = FreshChirpSP();
    ChirpDetectQueue queue;
};

TEST_F(Clock, PhaseWrapsWithoutCarryAndTheSecondBeginsAtZero) {
    Run(5512);
    EXPECT_EQ(sp->GetSeconds(), 0);
    EXPECT_NEAR(ChirpSPProbe::Phase(*sp), 5512 * 2.0 / 11025, 1e-9);
    Run(1); // Phase reaches 1 and wraps to about -1: no carry
    EXPECT_LT(ChirpSPProbe::Phase(*sp), -0.99);
    EXPECT_EQ(sp->GetSeconds(), 0);
    // Time of day runs on through the wrap: the second half adds 1000 ms.
    EXPECT_NEAR(ChirpSPProbe::ClockMs(*sp), 5513 * 1000.0 / 11025, 1e-6);
    const int more = UntilCarry();
    EXPECT_NEAR(5513 + more, 11025, 1);
    EXPECT_EQ(sp->GetSeconds(), 1);
    EXPECT_GE(ChirpSPProbe::Phase(*sp), 0.0);
    EXPECT_NEAR(ChirpSPProbe::ClockMs(*sp), 1000.0, 0.1);
}

TEST_F(Clock, CarryRunsThroughMidnight) {
    sp->SetHours(23);
    sp->SetMinutes(59);
    sp->SetSeconds(59);
    UntilCarry();
    EXPECT_EQ(sp->GetHours(), 0);
    EXPECT_EQ(sp->GetMinutes(), 0);
    EXPECT_EQ(sp->GetSeconds(), 0);
}

TEST_F(Clock, SecondsSetOutOfRangeHoldUntilTheNextCarry) {
    sp->SetMinutes(10);
    sp->SetSeconds(75);
    Run(100);
    EXPECT_EQ(sp->GetSeconds(), 75);
    EXPECT_NEAR(ChirpSPProbe::ClockMs(*sp), 10 * 60000.0 + 75000.0 + 100 * 1000.0 / 11025, 1e-6);
    UntilCarry();
    EXPECT_EQ(sp->GetSeconds(), 0);
    EXPECT_EQ(sp->GetMinutes(), 11);
    // Hours far out of range still carry without overflow.
    sp->SetHours(2147483647);
    sp->SetMinutes(59);
    sp->SetSeconds(59);
    UntilCarry();
    EXPECT_GE(sp->GetHours(), 0);
    EXPECT_LT(sp->GetHours(), 24);
}

TEST_F(Clock, WaterfallGivesEverySlotOneRecordInOrder) {
    std::vector<ChirpPoint> all;
    for (int b = 0; b < 30; ++b) {
        const std::vector<ChirpPoint> out = Run(1024, 3000);
        EXPECT_LE(out.size(), 512u);
        all.insert(all.end(), out.begin(), out.end());
    }
    ASSERT_GT(all.size(), 10000u);
    // The first record after program start has power 0 (nothing before it to interpolate from).
    EXPECT_EQ(all[0].Power, 0.0f);
    // Clock 00:00:00 less 29.94 ms: the slots start in the last 30 ms of the day before, then
    // continue from 0 after midnight.
    EXPECT_NEAR(all[0].Time, 86400000.0 - 29.94, 0.25);
    int wraps = 0;
    for (std::size_t i = 1; i < all.size(); ++i) {
        // Copies: the records are packed, and the comparisons take their arguments by reference.
        const double before = all[i - 1].Time, time = all[i].Time;
        const double d = time - before;
        if (d < 0) {
            ++wraps;
            EXPECT_EQ(before, 86400000.0 - 0.25);
            EXPECT_EQ(time, 0.0);
        } else {
            ASSERT_EQ(d, 0.25) << i;
        }
    }
    EXPECT_EQ(wraps, 1);
}

TEST_F(Clock, WaterfallSlotsFollowTheDialFrequencyAndClockJumps) {
    sp->SetHours(12);
    sp->SetRxFreq(5000); // 50 s of sweep-start correction
    std::vector<ChirpPoint> out = Run(100);
    ASSERT_FALSE(out.empty());
    const double expected = 12 * 3600000.0 + 100 * 1000.0 / 11025 - 29.94 - 50000.0;
    EXPECT_NEAR(out.back().Time, expected, 0.25);
    // A jump of the clock: one record for the new slot, none for the slots in between.
    const double before = out.back().Time;
    sp->SetSeconds(10);
    out = Run(2);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].Time - before, 10000.0, 0.5);
    // Backwards: a record earlier than the one before.
    sp->SetSeconds(0);
    out = Run(2);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].Time, before, 0.5);
}

TEST_F(Clock, WaterfallInterpolatesAtTheSlotBoundary) {
    Run(400, 2000); // a steady, non-zero filter output
    // The next output's power and time, then the record it gives with a chosen previous output.
    ChirpSPProbe::PrevSlot(*sp) = -5; // always a new slot
    ChirpSPProbe::PrevWeight(*sp) = 0.75;
    ChirpSPProbe::PrevPower(*sp) = 8.0f;
    const std::vector<ChirpPoint> out = Run(2, 2000);
    ASSERT_EQ(out.size(), 1u);
    const ChirpPoint now = ChirpSPProbe::Hist(*sp)[(ChirpSPProbe::HistPos(*sp) + 175) % 176];
    const double tw = now.Time - 29.94f;
    const double f = 4 * tw - std::floor(4 * tw);
    const double time = out[0].Time; // a copy: the record is packed
    EXPECT_EQ(time, std::floor(4 * tw) * 0.25);
    const float v =
        (static_cast<float>(f) * 8.0f + 0.75f * now.Power) / (0.75f + static_cast<float>(f));
    EXPECT_FLOAT_EQ(out[0].Power, v);
    EXPECT_DOUBLE_EQ(ChirpSPProbe::PrevWeight(*sp), 1.0 - f);
    EXPECT_EQ(ChirpSPProbe::PrevPower(*sp), now.Power);
}

} // namespace
