// The delay measurement frame by frame: trigger, matched filter, peak search, mean delay.
#include "LagMeasure.h"
#include "lag_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace LagmeterU;

namespace {

constexpr int WideWindow = 519;

class LagMeasureTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }

    // A fresh window's measurement, and the unit's state as at program start.
    void Reset() {
        PrevRight = 0;
        SweepColumn = 0;
        PeakColumn = 0;
        PeakEnv = 0;
        m = LagMeasure();
        m.BuildFilterTables();
    }

    LagFrame Step(int left, int right, int width = WideWindow) {
        return m.FrameStep(static_cast<std::int16_t>(left), static_cast<std::int16_t>(right),
                           width);
    }

    // Silence until the hold-off allows a trigger, then a reference pulse: the next frame is
    // the trigger frame (column 0).
    void Idle(int frames = 6000) {
        for (int i = 0; i < frames; ++i)
            Step(0, 0);
    }

    // Feeds frames with one left impulse at the given column (relative to the trigger frame,
    // which carries the reference edge) until the sweep's measurement ends; returns that frame.
    LagFrame Sweep(std::vector<int> impulseColumns, int width = WideWindow) {
        for (int c = 0;; ++c) {
            int left = 0;
            for (int ic : impulseColumns)
                if (ic == c) left = 16384;
            const LagFrame f = Step(left, c == 0 ? 16384 : 0, width);
            EXPECT_EQ(f.Column, c);
            if (f.Measured || c > 100) return f;
        }
    }

    LagMeasure m;
};

TEST_F(LagMeasureTest, FilterTablesCentreOnTap18WithHannByTapNumber) {
    const float hann18 = 0.5f - 0.5f * std::cos(2.0f * 3.14159265f * 18 / 37);
    EXPECT_NEAR(m.FilterCos[18], 10 * hann18 * 2 / 37, 1e-6);
    EXPECT_FLOAT_EQ(m.FilterSin[18], 0);
    EXPECT_FLOAT_EQ(m.FilterCos[0], 0);
    EXPECT_FLOAT_EQ(m.FilterSin[0], 0);
    // The harmonic sum is even in cos and odd in sin about tap 18; the window is symmetric about
    // 18.5, so taps 17 and 19 differ only by their weights, hann(17) versus hann(19) = hann(18).
    const float hann17 = 0.5f - 0.5f * std::cos(2.0f * 3.14159265f * 17 / 37);
    EXPECT_NEAR(m.FilterCos[17] / hann17, m.FilterCos[19] / hann18, 1e-5);
    EXPECT_NEAR(m.FilterSin[17] / hann17, -m.FilterSin[19] / hann18, 1e-5);
    EXPECT_GT(m.FilterSin[19], 0);
}

TEST_F(LagMeasureTest, EnvelopeIsTheOrderedCorrelationOverTheRing) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    float ring[37] = {};
    int pos = 0;
    for (int i = 0; i < 500; ++i) {
        const int left = sample(rng);
        const LagFrame f = Step(left, 0);
        ring[pos] = static_cast<float>(left) / 32768.0f;
        pos = (pos + 1) % 37;
        float re = 0, im = 0;
        for (int k = 0; k < 37; ++k) {
            re += ring[(pos + k) % 37] * m.FilterCos[k];
            im += ring[(pos + k) % 37] * m.FilterSin[k];
        }
        ASSERT_EQ(f.Envelope, std::sqrt(re * re + im * im)) << "frame " << i;
    }
}

TEST_F(LagMeasureTest, BufferAtOnceGivesTheFrameStepsResultsBitForBit) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    LagMeasure single = m;
    // Runs of every length around the block and chunk sizes, so that each path meets every
    // ring position.
    for (int count : {1, 5, 15, 16, 17, 36, 37, 38, 255, 256, 257, 1024, 3, 1000}) {
        SCOPED_TRACE(count);
        std::vector<std::int16_t> frames(2 * static_cast<size_t>(count));
        for (std::int16_t& v : frames)
            v = static_cast<std::int16_t>(sample(rng));
        std::vector<float> envelopes(static_cast<size_t>(count));
        m.FilterLeft(frames.data(), count, envelopes.data());
        for (int i = 0; i < count; ++i) {
            const LagFrame f = single.FrameStep(frames[2 * i], frames[2 * i + 1], WideWindow);
            ASSERT_EQ(envelopes[static_cast<size_t>(i)], f.Envelope) << "frame " << i;
        }
        ASSERT_EQ(m.RingPos, single.RingPos);
        for (int k = 0; k < LagMeasure::Taps; ++k)
            ASSERT_EQ(m.LeftRing[k], single.LeftRing[k]) << "ring " << k;
    }
}

struct ImpulseCase {
    int k;
    const char* delayText;
};

TEST_F(LagMeasureTest, ImpulseKFramesAfterTriggerPeaksAtColumn18PlusK) {
    const ImpulseCase cases[] = {{0, "Delay: 0.00"},  {1, "Delay: 0.09"},  {5, "Delay: 0.45"},
                                 {23, "Delay: 2.09"}, {40, "Delay: 3.63"}, {41, "Delay: 3.72"}};
    for (const ImpulseCase& c : cases) {
        SCOPED_TRACE(c.k);
        Reset();
        Idle(); // the first sweep after start-up passes unmeasured
        m.Running = true;
        const LagFrame end = Sweep({c.k});
        ASSERT_TRUE(end.Measured);
        EXPECT_EQ(end.Column, 59);
        EXPECT_EQ(PeakColumn, 18 + c.k);
        EXPECT_EQ(m.PulseCount, 1);
        EXPECT_EQ(m.PulsesText(), "1 pulses");
        EXPECT_EQ(m.DelayText(), c.delayText);
    }
}

TEST_F(LagMeasureTest, SilenceMeasuresColumnZeroAsMinus163) {
    Idle();
    m.Running = true;
    ASSERT_TRUE(Sweep({}).Measured);
    EXPECT_EQ(PeakColumn, 0);
    EXPECT_EQ(m.DelayText(), "Delay: -1.63");
    Idle();
    ASSERT_TRUE(Sweep({}).Measured);
    EXPECT_EQ(m.PulsesText(), "2 pulses");
    EXPECT_EQ(m.DelayText(), "Delay: -1.63");
    EXPECT_FLOAT_EQ(m.DelaySum, static_cast<float>(2 * (-18 * 1000.0 / 11025)));
}

TEST_F(LagMeasureTest, MeanOfSeveralSweeps) {
    for (int k : {2, 4, 9}) {
        Idle();
        m.Running = true;
        ASSERT_TRUE(Sweep({k}).Measured);
    }
    EXPECT_EQ(m.PulsesText(), "3 pulses");
    EXPECT_EQ(m.DelayText(), "Delay: 0.45"); // 5 frames on average
}

TEST_F(LagMeasureTest, EqualMaximaTheEarlierColumnWins) {
    Idle();
    m.Running = true;
    // 37 frames apart, so the two responses do not overlap and their peaks are equal.
    Sweep({1, 38});
    EXPECT_EQ(PeakColumn, 19);
}

TEST_F(LagMeasureTest, FirstSweepAfterStartIsColumnZeroAtFrameOne) {
    m.Running = true;
    const LagFrame first = Step(0, 0);
    EXPECT_EQ(first.Column, 0);
    LagFrame f;
    for (int i = 1; i < 60; ++i)
        f = Step(0, 0);
    EXPECT_TRUE(f.Measured);
    EXPECT_EQ(m.PulseCount, 1);
}

TEST_F(LagMeasureTest, HoldOffAllowsATriggerOnly5513FramesAfterTheLast) {
    struct Case {
        int gap;
        bool triggers;
    };
    for (const Case c : {Case{5512, false}, Case{5513, true}}) {
        SCOPED_TRACE(c.gap);
        Reset();
        // Right after creation the count starts at 0 too: frame index gap - 1 has count gap.
        for (int i = 0; i < c.gap - 1; ++i)
            Step(0, 0);
        EXPECT_EQ(Step(0, 16384).Column == 0, c.triggers);

        Idle();
        ASSERT_EQ(Step(0, 16384).Column, 0);
        for (int i = 1; i < c.gap; ++i)
            Step(0, 0);
        const LagFrame second = Step(0, 16384);
        EXPECT_EQ(second.Column == 0, c.triggers);
        EXPECT_EQ(m.SamplesSinceTrigger == 0, c.triggers);
    }
}

TEST_F(LagMeasureTest, CrossingMustGoFromStrictlyBelowToStrictlyAboveHalfThePeak) {
    // A held peak that the frame's decay turns into exactly 0.5, so half of it is 8192 / 32768.
    const float target = 0.5f;
    float held = static_cast<float>(target / 0.99998);
    for (int i = 0; i < 8 && static_cast<float>(held * 0.99998) != target; ++i)
        held = std::nextafter(held, static_cast<float>(held * 0.99998) < target ? 1.0f : 0.0f);
    ASSERT_EQ(static_cast<float>(held * 0.99998), target);

    struct Case {
        int prev, right;
        bool triggers;
    };
    const Case cases[] = {
        {0, 8192, false},    // reaches half: no crossing
        {8192, 8193, false}, // starts at half: not below it
        {8191, 8193, true},
        {8191, 16000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prev);
        SCOPED_TRACE(c.right);
        m.TrigPeak = held;
        m.SamplesSinceTrigger = 6000;
        SweepColumn = 500;
        PrevRight = static_cast<float>(c.prev) / 32768.0f;
        EXPECT_EQ(Step(0, c.right).Column == 0, c.triggers);
    }
}

TEST_F(LagMeasureTest, ReferenceThatNeverGoesPositiveNeverTriggers) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> negative(-32768, -1);
    for (int i = 0; i < 30000; ++i) {
        const int right = i % 3000 < 20 ? -32768 : negative(rng) / 8;
        const LagFrame f = Step(0, right);
        ASSERT_EQ(f.Column, i) << "frame " << i;
    }
    EXPECT_EQ(m.TrigPeak, 0.0f);
}

TEST_F(LagMeasureTest, NoisyReferenceTriggersOnlyOnCrossingsAtLeast5513FramesApart) {
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 12000.0);
    auto sample = [&] {
        return static_cast<int>(std::clamp(std::round(noise(rng)), -32768.0, 32767.0));
    };
    m.Running = true;
    int triggers = 0;
    long last = -1;
    float prev = 0;
    for (long i = 0; i < 5 * 11025; ++i) {
        const int right = sample();
        const float peakBefore = m.TrigPeak;
        const LagFrame f = Step(sample(), right);
        if (f.Column == 0 && i > 0) {
            ++triggers;
            const float r = static_cast<float>(right) / 32768.0f;
            EXPECT_GT(r, m.TrigPeak / 2);
            EXPECT_LT(prev, m.TrigPeak / 2);
            EXPECT_GE(m.TrigPeak, static_cast<float>(peakBefore * 0.99998));
            if (last >= 0) {
                EXPECT_GE(i - last, 5513);
            }
            last = i;
        }
        prev = static_cast<float>(right) / 32768.0f;
        if (f.Measured) {
            ASSERT_GE(PeakColumn, 1); // noise on the left too: some column beats 0
            ASSERT_LE(PeakColumn, 59);
        }
    }
    EXPECT_GE(triggers, 5); // noise crosses half its peak often: the hold-off sets the pace
    EXPECT_LE(triggers, 10);
    // Every sweep is measured once; the first (from start-up) too.
    EXPECT_EQ(m.PulseCount, triggers + 1);
    EXPECT_TRUE(std::isfinite(m.DelaySum));
}

TEST_F(LagMeasureTest, ClipThresholdsOnBothChannels) {
    struct Case {
        int sample;
        bool clips;
    };
    const Case cases[] = {{0, false},      {32440, false}, {32441, true}, {32767, true},
                          {-32440, false}, {-32441, true}, {-32768, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        const LagFrame left = Step(c.sample, 0);
        EXPECT_EQ(left.LeftClip, c.clips);
        EXPECT_FALSE(left.RightClip);
        const LagFrame right = Step(0, c.sample);
        EXPECT_EQ(right.RightClip, c.clips);
        EXPECT_FALSE(right.LeftClip);
    }
}

TEST_F(LagMeasureTest, ClientWidthCutsOffColumnsFromTheSearch) {
    struct Case {
        int impulse; // column of the left impulse, negative: before the trigger frame
        int width;
        int peak;
    };
    const Case cases[] = {
        {30, 301, 48}, // column 48 at x = 300 is just visible
        {30, 300, 47}, // not any more: the best visible column is the last one
        {-10, 0, 8},   // columns below 18 lie left of x = 0 and are always searched
        {-10, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Reset();
        Idle(6000 + std::min(c.impulse, 0));
        m.Running = true;
        for (int i = c.impulse; i < 0; ++i)
            Step(i == c.impulse ? 16384 : 0, 0, c.width);
        ASSERT_TRUE(Sweep({c.impulse}, c.width).Measured);
        EXPECT_EQ(PeakColumn, c.peak);
    }
}

TEST_F(LagMeasureTest, MeasuringSwitchedOnMidSweepCountsThatSweep) {
    Idle();
    for (int c = 0; c < 30; ++c)
        Step(c == 10 ? 16384 : 0, c == 0 ? 16384 : 0);
    m.Running = true;
    LagFrame f;
    for (int c = 30; c < 60; ++c)
        f = Step(0, 0);
    EXPECT_TRUE(f.Measured);
    EXPECT_EQ(PeakColumn, 28);
    EXPECT_EQ(m.PulseCount, 1);
}

TEST_F(LagMeasureTest, NothingIsMeasuredWhileOffAndColumnsRunOnPast59) {
    Idle();
    for (int c = 0; c < 200; ++c) {
        const LagFrame f = Step(0, c == 0 ? 16384 : 0);
        ASSERT_FALSE(f.Measured);
        ASSERT_EQ(f.Column, c);
    }
    EXPECT_EQ(m.PulseCount, 0);
}

TEST_F(LagMeasureTest, CountsHoldAtTheirLimitAndATriggerStillComes) {
    SweepColumn = LagMeasure::CountLimit - 2;
    m.SamplesSinceTrigger = LagMeasure::CountLimit - 2;
    std::int32_t col = 0;
    for (int i = 0; i < 5; ++i)
        col = Step(0, 0).Column;
    EXPECT_EQ(col, LagMeasure::CountLimit);
    EXPECT_EQ(SweepColumn, LagMeasure::CountLimit);
    EXPECT_EQ(m.SamplesSinceTrigger, LagMeasure::CountLimit);
    EXPECT_GT(10 * col - 180, 16777215); // beyond any window width: never drawn or searched
    EXPECT_EQ(Step(0, 16384).Column, 0);
    EXPECT_EQ(m.SamplesSinceTrigger, 0);
}

TEST_F(LagMeasureTest, BandLimitedDelayedCopyMeasuresItsDelayWithinOneFrame) {
    for (int delay : {0, 7, 25}) {
        SCOPED_TRACE(delay);
        Reset();
        lagtest::LagSignal::Settings settings;
        settings.DelayFrames = delay;
        settings.PeriodFrames = 6000;
        const lagtest::LagSignal sig(settings);
        const std::vector<std::int16_t> frames = sig.Frames(settings.FirstPulse + 10 * 6000);
        m.Running = true;
        int measured = 0;
        for (size_t i = 0; i < frames.size(); i += 2) {
            const LagFrame f = Step(frames[i], frames[i + 1]);
            if (f.Measured && i > 2 * static_cast<size_t>(settings.FirstPulse)) {
                ++measured;
                EXPECT_NEAR(PeakColumn, 18 + sig.TotalDelay(), 1);
            }
        }
        EXPECT_EQ(measured, 10);
    }
}

} // namespace
