// The batched matched filter against the plain ordered single-precision sum, bit for bit.
#include "fir_level_test.h"
#include "sp_probe.h"
#include "support/detections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Every kernel the CPU has (portable, AVX2, AVX-512).
using ChirpSPFilter = FirLevelTest;

TEST_P(ChirpSPFilter, EveryOutputEqualsThePlainSumBitForBit) {
    auto sp = FreshChirpSP();
    ChirpDetectQueue q;
    sp->Init(&q);
    const float* refRe = ChirpSPProbe::RefRe(*sp);
    const float* refIm = ChirpSPProbe::RefIm(*sp);

    std::mt19937 rng(12345);
    float ring[298] = {};
    int pos = 0;
    bool toggle = false;
    // Buffer lengths around the ring, the batch and the lane sizes, odd ones included so that
    // buffers start on either phase of the filter's frame toggle.
    std::vector<int> lengths = {1,   2,   3,   31,   33,   64,   65,   297,
                                298, 299, 351, 1023, 1024, 1025, 2049, 5000};
    for (int i = 0; i < 40; ++i)
        lengths.push_back(std::uniform_int_distribution<int>(1, 400)(rng));

    long long compared = 0;
    for (std::size_t b = 0; b < lengths.size(); ++b) {
        const int n = lengths[b];
        // Mixed amplitudes so the sums cover many exponents; some full-scale frames too.
        const int amp = std::array{32767, 3000, 40, 1}[b % 4];
        std::uniform_int_distribution<int> sample(-amp - 1, amp);
        std::vector<short> frames(2 * n);
        for (int i = 0; i < n; ++i) {
            frames[2 * i] = static_cast<short>(sample(rng));
            frames[2 * i + 1] = 0;
        }
        std::vector<float> expected;
        for (int i = 0; i < n; ++i) {
            ring[pos] = frames[2 * i] / 32768.0f;
            pos = (pos + 1) % 298;
            toggle = !toggle;
            if (toggle) expected.push_back(PlainFilter(ring, pos, refRe, refIm));
        }
        std::vector<ChirpPoint> out(n / 2 + 1);
        int count = static_cast<int>(out.size());
        sp->Process(frames.data(), n, out.data(), count);
        support::DrainDetections(q);

        const ChirpPoint* hist = ChirpSPProbe::Hist(*sp);
        const int histPos = ChirpSPProbe::HistPos(*sp);
        const int check = std::min<int>(176, static_cast<int>(expected.size()));
        for (int r = 0; r < check; ++r) {
            const float got = hist[(histPos + 175 - r) % 176].Power;
            const float want = expected[expected.size() - 1 - r];
            ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want))
                << "buffer " << b << " (" << n << " frames), output " << r << " from the end";
            ++compared;
        }
        ASSERT_EQ(ChirpSPProbe::RingPos(*sp), pos);
        ASSERT_EQ(ChirpSPProbe::Toggle(*sp), toggle);
    }
    EXPECT_GT(compared, 5000);
}

INSTANTIATE_TEST_SUITE_P(Kernels, ChirpSPFilter, EveryFirLevel());

TEST(ChirpSPReference, IsNormalisedByTheLargerAbsoluteSum) {
    auto sp = FreshChirpSP();
    ChirpDetectQueue q;
    sp->Init(&q);
    float sumRe = 0, sumIm = 0;
    for (int k = 0; k < 298; ++k) {
        sumRe += std::abs(ChirpSPProbe::RefRe(*sp)[k]);
        sumIm += std::abs(ChirpSPProbe::RefIm(*sp)[k]);
    }
    EXPECT_NEAR(std::max(sumRe, sumIm), 1.0f, 1e-5f);
    // Hann window: the ends are zero, the start of the chirp is in phase (cos 0).
    EXPECT_EQ(ChirpSPProbe::RefRe(*sp)[0], 0.0f);
    EXPECT_EQ(ChirpSPProbe::RefIm(*sp)[0], 0.0f);
    EXPECT_GT(ChirpSPProbe::RefRe(*sp)[1], 0.0f);
}

} // namespace
