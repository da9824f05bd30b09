/*
 * Computes the power of a complex FIR filter for many outputs at once, with each vector lane
 * carrying one output's running sums, so the result does not depend on the vector width. One
 * generic kernel is stamped out for each instruction set and decimation. A table of two function
 * pointers is chosen from the CPU's features at the first call and routes every request.
 * UseFirLevel can replace that table with a lower level, and the table is process-wide, so a swap
 * affects every later call.
 */
#include "OrderedFir.h"

#include <algorithm>

namespace dsp {
namespace {

// Each vector lane is one output with its own sums in tap order, so every output equals the plain
// ordered sum exactly. V is a vector of W floats (VU its unaligned form); Lanes outputs (a
// multiple of W) are computed per pass.
template <typename V, typename VU, int W, int Lanes, int D>
__attribute__((always_inline)) inline void Kernel(const float* const* phases, const float* tapRe,
                                                  const float* tapIm, int taps, int nOut,
                                                  float* power) {
    // Every width keeps four vector accumulators per pass: 16/4, 32/8 and 64/16.
    constexpr int kVec = Lanes / W;
    const float* ph[D];
    for (int p = 0; p < D; ++p)
        ph[p] = phases[p];
    // Taps must be a multiple of D; step h, phase p is then tap D*h + p, so the taps are consumed
    // in order 0, 1, 2 and so on.
    const int steps = taps / D;
    for (int base = 0; base < nOut; base += Lanes) {
        V re[kVec] = {};
        V im[kVec] = {};
        for (int h = 0; h < steps; ++h) {
            for (int p = 0; p < D; ++p) {
                // Output base+lane needs S[d(base+lane) + D*h + p], which is phases[p][base + lane
                // + h], so one load covers consecutive outputs.
                const float* x = ph[p] + base + h;
                const float cr = tapRe[D * h + p];
                const float ci = tapIm[D * h + p];
                for (int v = 0; v < kVec; ++v) {
                    // This is an unaligned load of W samples; the last block reads up to base +
                    // Lanes - 1 + h, past nOut, so the inputs must be padded.
                    const V xv = *reinterpret_cast<const VU*>(x + W * v);
                    re[v] = re[v] + xv * cr;
                    im[v] = im[v] + xv * ci;
                }
            }
        }
        float p[Lanes];
        for (int v = 0; v < kVec; ++v) {
            const V pv = re[v] * re[v] + im[v] * im[v];
            for (int l = 0; l < W; ++l)
                p[W * v + l] = pv[l];
        }
        // The final block stores only the outputs asked for: with nOut 100 and 64 lanes, it stores
        // 64 and then 36.
        const int take = std::min(Lanes, nOut - base);
        std::copy(p, p + take, power + base);
    }
}

using v4f = float __attribute__((vector_size(16)));
using v4fu = float __attribute__((vector_size(16), aligned(4)));

using FirFn = void (*)(const float* const*, const float*, const float*, int, int, float*);

template <int D>
void FirPortable(const float* const* phases, const float* tapRe, const float* tapIm, int taps,
                 int nOut, float* power) {
    Kernel<v4f, v4fu, 4, 16, D>(phases, tapRe, tapIm, taps, nOut, power);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define IONARVO_WIDE_FIR 1
using v8f = float __attribute__((vector_size(32)));
using v8fu = float __attribute__((vector_size(32), aligned(4)));
using v16f = float __attribute__((vector_size(64)));
using v16fu = float __attribute__((vector_size(64), aligned(4)));

template <int D>
__attribute__((target("avx2"))) void FirAvx2(const float* const* phases, const float* tapRe,
                                             const float* tapIm, int taps, int nOut, float* power) {
    Kernel<v8f, v8fu, 8, 32, D>(phases, tapRe, tapIm, taps, nOut, power);
}

template <int D>
__attribute__((target("avx512f"))) void FirAvx512(const float* const* phases, const float* tapRe,
                                                  const float* tapIm, int taps, int nOut,
                                                  float* power) {
    Kernel<v16f, v16fu, 16, FirBlock, D>(phases, tapRe, tapIm, taps, nOut, power);
}
#endif

// Returns 0 for portable, 1 for AVX2 and 2 for AVX-512F; outside an x86-64 GNU or Clang build, it
// returns only 0.
int BestLevel() {
#ifdef IONARVO_WIDE_FIR
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return 2;
    if (__builtin_cpu_supports("avx2")) return 1;
#endif
    return 0;
}

// The kernels of one level, by decimation 1 and 2.
struct Kernels {
    FirFn ByDecimation[2];
};

Kernels KernelsFor(int level) {
#ifdef IONARVO_WIDE_FIR
    if (level >= 2) return {{FirAvx512<1>, FirAvx512<2>}};
    if (level == 1) return {{FirAvx2<1>, FirAvx2<2>}};
#endif
    (void)level;
    return {{FirPortable<1>, FirPortable<2>}};
}

// The kernels in use: the best the CPU has unless a test chose, picked at the first call.
Kernels& InUse() {
    // Built once, at the first call, from the CPU's best level; UseFirLevel assigns over it for
    // every later call.
    static Kernels kernels = KernelsFor(BestLevel());
    return kernels;
}

} // namespace

void OrderedFirPower(const float* const* phases, int d, const float* tapRe, const float* tapIm,
                     int taps, int nOut, float* power) {
    // A d of 2 takes the decimation-2 kernel; any other d takes decimation 1.
    InUse().ByDecimation[d == 2 ? 1 : 0](phases, tapRe, tapIm, taps, nOut, power);
}

int UseFirLevel(int level) {
    // The level never exceeds what the CPU has: asking for 2 on a CPU with AVX2 only gives 1, and
    // a negative level gives 0.
    level = std::clamp(level, 0, BestLevel());
    InUse() = KernelsFor(level);
    return level;
}

} // namespace dsp
