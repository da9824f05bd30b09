// Filter frames, level, history ring, the peak detector and the capacity error.
// Detector cases put a chosen window into the history and let one silent frame (filter power 0)
// run the detector on it.
#include "ChirpGPSU.h"
#include "sp_probe.h"
#include "support/detections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

class Detector : public ::testing::Test {
protected:
    void SetUp() override { sp->Init(&queue); }
    void TearDown() override { Drain(); }
    void Drain() { support::DrainDetections(queue); }
    void Reset() {
        Drain();
        sp = FreshChirpSP();
        sp->Init(&queue);
    }

    // Hist as the detector will see it after the next filter output is written at storage index
    // 0: HistPos is then 1, so the centre is 89, the oldest 1 and the newest 0. Entries not given
    // get power base at time 1000 + index.
    void SetWindow(float base, const std::vector<std::pair<int, ChirpPoint>>& entries) {
        ChirpPoint* h = ChirpSPProbe::Hist(*sp);
        for (int i = 0; i < 176; ++i)
            h[i] = ChirpPoint{base, 1000.0 + i};
        for (const auto& [i, p] : entries)
            h[i] = p;
        double sum = 0;
        for (int i = 0; i < 176; ++i)
            sum += h[i].Power; // index 0 is taken off again when the new output replaces it
        ChirpSPProbe::HistPos(*sp) = 0;
        ChirpSPProbe::HistSum(*sp) = sum;
    }

    // One filter frame and the frame after it; with a silent ring the output is exactly 0.
    void Frames(short left = 0) {
        short frames[4] = {left, 0, left, 0};
        ChirpPoint out[1];
        int count = 1;
        sp->Process(frames, 2, out, count);
    }

    std::unique_ptr<ChirpSP> sp = FreshChirpSP();
    ChirpDetectQueue queue;
};

TEST_F(Detector, StrongCentreIsReportedOnceWithWeightedCentreTime) {
    SetWindow(1.0f, {{88, {100.0f, 5000.0}}, {89, {300.0f, 5000.2}}, {90, {100.0f, 5000.4}}});
    Frames();
    ASSERT_EQ(queue.size(), 1u);
    const ChirpDetect* d = queue.front();
    EXPECT_EQ(d->Peak, 300.0f);
    const double centre = (5000.0 * 100 + 5000.2 * 300 + 5000.4 * 100) / 500.0;
    EXPECT_NEAR(d->Time, centre - 29.94f, 1e-9);
    EXPECT_TRUE(ChirpSPProbe::InPeak(*sp));
    EXPECT_DOUBLE_EQ(ChirpSPProbe::LastDetect(*sp), 5000.2 - 29.94f);

    // Still above the threshold on the next output: no second report.
    Frames();
    EXPECT_EQ(queue.size(), 1u);
}

TEST_F(Detector, CentreOfExactly15Over176OfTheSumIsAPeak) {
    // Centre c, 161 entries of 1, the rest 0: 15 x (161 + c) = 176 c exactly at c = 15.
    for (const float c : {15.0f, std::nextafter(15.0f, 0.0f)}) {
        Reset();
        std::vector<std::pair<int, ChirpPoint>> ones;
        for (int i = 2; i <= 162; ++i)
            ones.push_back({i == 89 ? 163 : i, {1.0f, 1000.0 + i}});
        ones.push_back({89, {c, 2000.0}});
        SetWindow(0.0f, ones);
        Frames();
        EXPECT_EQ(queue.size(), c == 15.0f ? 1u : 0u) << c;
        EXPECT_EQ(ChirpSPProbe::InPeak(*sp), c == 15.0f);
    }
}

TEST_F(Detector, EqualMaximaTakeTheLowestStorageIndex) {
    SetWindow(1.0f, {{89, {300.0f, 6000.0}}, {40, {300.0f, 4000.0}}, {120, {300.0f, 7000.0}}});
    Frames();
    ASSERT_EQ(queue.size(), 1u);
    // Index 40's neighbours have power 1 at times 1039 and 1041.
    EXPECT_NEAR(queue.front()->Time, (1039.0 + 4000.0 * 300 + 1041.0) / 302.0 - 29.94f, 1e-9);
}

TEST_F(Detector, MaximumAtTheOldestEntryIsNotWeighted) {
    SetWindow(1.0f, {{89, {200.0f, 6000.0}}, {1, {900.0f, 4321.5}}});
    Frames();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_DOUBLE_EQ(queue.front()->Time, 4321.5 - 29.94f);
}

TEST_F(Detector, MaximumAtTheNewestEntryIsNotWeighted) {
    // Fill the ring with a loud chirp so that the next output is large; the window's centre
    // reaches the threshold below it.
    sp->SetHours(1);
    std::vector<short> frames(2 * 298);
    for (int i = 0; i < 298; ++i)
        frames[2 * i] =
            static_cast<short>(16000 * std::cos(M_PI * 100000.0 * std::pow((i + 30) / 11025.0, 2)));
    std::vector<ChirpPoint> out(200);
    int count = 200;
    sp->Process(frames.data(), 298, out.data(), count);
    Drain();
    // The coming output, from the ring with the next sample written.
    float ring[298];
    std::copy_n(ChirpSPProbe::LeftRing(*sp), 298, ring);
    const int pos = ChirpSPProbe::RingPos(*sp);
    ring[pos] = frames[0] / 32768.0f;
    const float p =
        PlainFilter(ring, (pos + 1) % 298, ChirpSPProbe::RefRe(*sp), ChirpSPProbe::RefIm(*sp));
    SetWindow(0.0f, {{89, {p / 2, 6000.0}}});
    Frames(frames[0]);
    const ChirpPoint newest = ChirpSPProbe::Hist(*sp)[0];
    ASSERT_EQ(newest.Power, p);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.front()->Peak, newest.Power);
    EXPECT_DOUBLE_EQ(queue.front()->Time, newest.Time - 29.94f);
}

TEST_F(Detector, SameMaximumAfterADipIsNotReportedAgain) {
    SetWindow(1.0f, {{89, {300.0f, 5000.0}}});
    Frames();
    ASSERT_EQ(queue.size(), 1u);
    // Next centre (index 90) is ordinary: the peak ends.
    Frames();
    EXPECT_FALSE(ChirpSPProbe::InPeak(*sp));
    // The centre after that (index 91) reaches the threshold while the maximum at 89 is still in
    // the window: the same maximum, so no record, but the detector is inside a peak again.
    ChirpPoint* h = ChirpSPProbe::Hist(*sp);
    ChirpSPProbe::HistSum(*sp) += 250.0 - h[91].Power;
    h[91].Power = 250.0f;
    Frames();
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_TRUE(ChirpSPProbe::InPeak(*sp));
}

TEST_F(Detector, CorrectedTimesStayInsideTheDay) {
    // Maximum 10 ms after midnight: 23:59:59.980 of the day before.
    SetWindow(1.0f, {{1, {900.0f, 10.0}}, {89, {200.0f, 12.0}}});
    Frames();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_NEAR(queue.front()->Time, 86399980.06, 1e-6);
}

TEST_F(Detector, WeightedCentreAcrossMidnightStaysNearTheMaximum) {
    // Neighbours straddle 00:00: 86,399,999.9 | 0.08 | 0.26.
    SetWindow(1.0f, {{88, {100.0f, 86399999.9}}, {89, {300.0f, 0.08}}, {90, {100.0f, 0.26}}});
    Frames();
    ASSERT_EQ(queue.size(), 1u);
    const double centre = (-0.1 * 100 + 0.08 * 300 + 0.26 * 100) / 500.0; // ms after midnight
    EXPECT_NEAR(queue.front()->Time, 86400000.0 + centre - 29.94f, 1e-6);
}

TEST_F(Detector, ReceiverDelayAddsToTheTotalDelay) {
    EXPECT_FLOAT_EQ(ChirpSPProbe::TotalDelay(*sp), 29.94f);
    sp->SetReceiverDelay(10);
    EXPECT_EQ(sp->GetReceiverDelay(), 10.0);
    EXPECT_EQ(ChirpSPProbe::TotalDelay(*sp), static_cast<float>(39.94));
    SetWindow(1.0f, {{1, {900.0f, 5000.0}}, {89, {200.0f, 5001.0}}});
    Frames();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_DOUBLE_EQ(queue.front()->Time, 5000.0 - static_cast<float>(39.94));
}

TEST(ChirpSPProcess, SilenceMakesNoDetectionAndKeepsLevelZero) {
    auto sp = FreshChirpSP();
    ChirpDetectQueue q;
    sp->Init(&q);
    std::vector<short> frames(2 * 1024, 0);
    std::vector<ChirpPoint> out(512);
    for (int b = 0; b < 20; ++b) {
        int count = 512;
        sp->Process(frames.data(), 1024, out.data(), count);
        EXPECT_GT(count, 0);
        EXPECT_LE(count, 512);
    }
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(sp->GetLevel(), 0.0f);
    EXPECT_EQ(ChirpSPProbe::HistSum(*sp), 0.0);
}

TEST(ChirpSPProcess, ABufferGivesHalfItsFramesAsFilterOutputs) {
    auto sp = FreshChirpSP();
    ChirpDetectQueue q;
    sp->Init(&q);
    // Non-silent so every output is recognisable in the history by its power.
    std::vector<short> frames(2 * 1024);
    for (int i = 0; i < 1024; ++i)
        frames[2 * i] = static_cast<short>(8000 * std::sin(i * 0.3));
    std::vector<ChirpPoint> out(512);
    int count = 512;
    sp->Process(frames.data(), 1024, out.data(), count);
    EXPECT_LE(count, 512);
    // The first frame after Init is a filter frame: 512 outputs, HistPos advanced by 512.
    EXPECT_EQ(ChirpSPProbe::HistPos(*sp), 512 % 176);
    EXPECT_FALSE(ChirpSPProbe::Toggle(*sp));
    EXPECT_GT(sp->GetLevel(), 0.0f);
    support::DrainDetections(q);

    // A zero-length buffer changes nothing and writes nothing.
    const double phase = ChirpSPProbe::Phase(*sp);
    count = 512;
    sp->Process(frames.data(), 0, out.data(), count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ChirpSPProbe::Phase(*sp), phase);
    EXPECT_EQ(ChirpSPProbe::HistPos(*sp), 512 % 176);
}

TEST(ChirpSPProcess, FullWaterfallBlockThrowsOneAndStopsThere) {
    auto sp = FreshChirpSP();
    ChirpDetectQueue q;
    sp->Init(&q);
    std::vector<short> frames(2 * 1024, 0);
    std::vector<ChirpPoint> out(10);
    int count = 10;
    try {
        sp->Process(frames.data(), 1024, out.data(), count);
        FAIL() << "no error";
    } catch (int e) {
        EXPECT_EQ(e, 1);
    }
    EXPECT_EQ(count, 10);
    // The rest of the buffer was not processed: the ring position tells how far it got.
    const int done = ChirpSPProbe::RingPos(*sp);
    EXPECT_GT(done, 10);
    EXPECT_LT(done, 40);
    // And processing goes on from there with the next buffer.
    out.resize(512);
    count = 512;
    sp->Process(frames.data(), 1024, out.data(), count);
    EXPECT_EQ(ChirpSPProbe::RingPos(*sp), (done + 1024) % 298);
}

TEST(ChirpSPProcess, LeftClipIsTakenOnce) {
    auto sp = FreshChirpSP();
    ChirpDetectQueue q;
    sp->Init(&q);
    short frames[4] = {32600, 0, -32767, 0}; // 0.9949 not clipped; -0.99997 clipped
    ChirpPoint out[2];
    int count = 2;
    sp->Process(frames, 1, out, count);
    EXPECT_FALSE(sp->TakeLeftClip());
    count = 2;
    sp->Process(frames + 2, 1, out, count);
    EXPECT_TRUE(sp->TakeLeftClip());
    EXPECT_FALSE(sp->TakeLeftClip());
}

// A processor made in storage that held something else starts as the program's instance does for
// everything Init leaves alone.
TEST(ChirpSPState, MadeAnywhereStartsZeroWhereInitKeepsTheValue) {
    auto storage = std::make_unique<unsigned char[]>(sizeof(ChirpSP));
    std::fill_n(storage.get(), sizeof(ChirpSP), static_cast<unsigned char>(0xA5));
    ChirpSP* sp = new (storage.get()) ChirpSP; // default-initialised, not value-initialised
    ChirpDetectQueue q;
    sp->Init(&q);
    EXPECT_FALSE(ChirpSPProbe::InPeak(*sp));
    EXPECT_EQ(ChirpSPProbe::LastDetect(*sp), 0.0);
    EXPECT_EQ(ChirpSPProbe::PrevSlot(*sp), 0);
    EXPECT_EQ(ChirpSPProbe::PrevWeight(*sp), 0.0);
    EXPECT_EQ(ChirpSPProbe::PrevPower(*sp), 0.0f);
    EXPECT_TRUE(std::all_of(ChirpSPProbe::LeftRing(*sp), ChirpSPProbe::LeftRing(*sp) + 298,
                            [](float v) { return v == 0.0f; }));
    EXPECT_FALSE(sp->TakeLeftClip());
    EXPECT_FALSE(sp->TakeRightClip());
    EXPECT_EQ(sp->GetHours(), 0);
    EXPECT_EQ(sp->GetRxFreq(), 0.0);
    sp->~ChirpSP();
}

} // namespace
