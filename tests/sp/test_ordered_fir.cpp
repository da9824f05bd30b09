// The ordered-sum FIR kernel against the plain loop, bit for bit, at every kernel level the CPU
// has, for both decimations and the block edges.
#include "OrderedFir.h"
#include "fir_level_test.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// The plain filter: output j of S with the taps, each sum in tap order in single precision.
float PlainPower(const std::vector<float>& s, int d, const std::vector<float>& re,
                 const std::vector<float>& im, int j) {
    float sr = 0.0f, si = 0.0f;
    for (std::size_t k = 0; k < re.size(); ++k) {
        sr += s[d * j + k] * re[k];
        si += s[d * j + k] * im[k];
    }
    return sr * sr + si * si;
}

using OrderedFir = FirLevelTest;

TEST_P(OrderedFir, EveryOutputEqualsThePlainSumBitForBit) {
    std::mt19937 rng(2024);
    struct Shape {
        int D;    // decimation
        int Taps; // a multiple of D
    };
    // The two programs' filters, and small and odd tap counts.
    for (const Shape shape : {Shape{2, 298}, Shape{1, 37}, Shape{1, 1}, Shape{2, 2}, Shape{1, 5}}) {
        std::uniform_real_distribution<float> tap(-1.0f, 1.0f);
        std::vector<float> re(shape.Taps), im(shape.Taps);
        for (int k = 0; k < shape.Taps; ++k) {
            re[k] = tap(rng);
            im[k] = tap(rng);
        }
        // Output counts around the vector widths and the block.
        for (const int nOut : {1, 3, 4, 15, 16, 17, 31, 33, 63, 64, 65, 127, 200, 512}) {
            SCOPED_TRACE(testing::Message() << "decimation " << shape.D << ", " << shape.Taps
                                            << " taps, " << nOut << " outputs");
            const int perPhase =
                (nOut + dsp::FirBlock - 1) / dsp::FirBlock * dsp::FirBlock + shape.Taps / shape.D;
            // Samples whose sums cover many exponents, full scale down to the last bit.
            std::vector<float> s(static_cast<std::size_t>(shape.D) * perPhase);
            for (std::size_t i = 0; i < s.size(); ++i) {
                const int amp = std::array{32767, 3000, 40, 1}[(i / 50) % 4];
                s[i] = std::uniform_int_distribution<int>(-amp - 1, amp)(rng) / 32768.0f;
            }
            std::vector<std::vector<float>> phases(shape.D, std::vector<float>(perPhase));
            for (int m = 0; m < perPhase; ++m)
                for (int p = 0; p < shape.D; ++p)
                    phases[p][m] = s[shape.D * m + p];
            std::vector<const float*> ph;
            for (const auto& p : phases)
                ph.push_back(p.data());

            // One past the outputs stays as it was.
            std::vector<float> power(nOut + 1, -1.0f);
            dsp::OrderedFirPower(ph.data(), shape.D, re.data(), im.data(), shape.Taps, nOut,
                                 power.data());
            for (int j = 0; j < nOut; ++j)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(power[j]),
                          std::bit_cast<std::uint32_t>(PlainPower(s, shape.D, re, im, j)))
                    << "output " << j;
            EXPECT_EQ(power[nOut], -1.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, OrderedFir, EveryFirLevel());

} // namespace
