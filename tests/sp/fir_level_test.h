// A test run once per ordered-sum FIR kernel level, skipped where the CPU lacks the level, with
// the kernel back at the best level afterwards.
#pragma once

#include "OrderedFir.h"

#include <gtest/gtest.h>

#include <ostream>

struct FirLevel {
    int Level; // 0 portable vectors, 1 AVX2, 2 AVX-512
};

// The level's name stands in the test's name.
inline void PrintTo(FirLevel l, std::ostream* os) {
    static const char* const names[] = {"Portable", "Avx2", "Avx512"};
    *os << names[l.Level];
}

class FirLevelTest : public ::testing::TestWithParam<FirLevel> {
protected:
    void SetUp() override {
        if (dsp::UseFirLevel(GetParam().Level) != GetParam().Level)
            GTEST_SKIP() << "kernel level " << GetParam().Level << " not supported here";
    }
    void TearDown() override { dsp::UseFirLevel(99); }
};

inline auto EveryFirLevel() {
    return ::testing::Values(FirLevel{0}, FirLevel{1}, FirLevel{2});
}
