// Test access to the signal processor's state, and the matched filter written plainly: the sums
// of ring sample times reference tap over a ring indexed modulo 298, products and sums in single
// precision, in tap order.
#pragma once

#include "ChirpSPU.h"

#include <memory>

struct ChirpSPProbe {
    static const float* RefRe(const ChirpSP& s) { return s.RefRe; }
    static const float* RefIm(const ChirpSP& s) { return s.RefIm; }
    static const float* LeftRing(const ChirpSP& s) { return s.LeftRing; }
    static int RingPos(const ChirpSP& s) { return s.RingPos; }
    static bool Toggle(const ChirpSP& s) { return s.Toggle; }
    static ChirpPoint* Hist(ChirpSP& s) { return s.Hist; }
    static int& HistPos(ChirpSP& s) { return s.HistPos; }
    static double& HistSum(ChirpSP& s) { return s.HistSum; }
    static double& Phase(ChirpSP& s) { return s.Phase; }
    static double ClockMs(const ChirpSP& s) { return s.ClockMs; }
    static int& SinceEdge(ChirpSP& s) { return s.SinceEdge; }
    static float& EdgePeak(ChirpSP& s) { return s.EdgePeak; }
    static double NominalRate(const ChirpSP& s) { return s.NominalRate; }
    static float TotalDelay(const ChirpSP& s) { return s.TotalDelay; }
    static std::uint32_t TimingHold(const ChirpSP& s) { return s.TimingHold; }
    static bool& InPeak(ChirpSP& s) { return s.InPeak; }
    static double& LastDetect(ChirpSP& s) { return s.LastDetect; }
    static int& PrevSlot(ChirpSP& s) { return s.PrevSlot; }
    static double& PrevWeight(ChirpSP& s) { return s.PrevWeight; }
    static float& PrevPower(ChirpSP& s) { return s.PrevPower; }
};

// A signal processor as the program starts: every field and kept value zero.
inline std::unique_ptr<ChirpSP> FreshChirpSP() {
    return std::make_unique<ChirpSP>();
}

// The plain filter: power of the correlation of ring (oldest sample at pos) with the reference.
inline float PlainFilter(const float* ring, int pos, const float* refRe, const float* refIm) {
    float re = 0.0f, im = 0.0f;
    for (int k = 0; k < 298; ++k) {
        re += ring[(pos + k) % 298] * refRe[k];
        im += ring[(pos + k) % 298] * refIm[k];
    }
    return re * re + im * im;
}
