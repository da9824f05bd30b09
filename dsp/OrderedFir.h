// The complex FIR filter both programs' matched filters run on: each output's sums taken in tap
// order, in single precision, exactly as the plain loop takes them, however many outputs are
// computed side by side.
#pragma once

namespace dsp {

// Outputs are computed in blocks of this many (the widest kernel's vector lanes); the inputs are
// read as far as the last output rounded up to a whole block needs, so callers pad them.
constexpr int FirBlock = 64;

// power[j] for j < nOut: re^2 + im^2 with re = sum over k of S[d j + k] x tapRe[k] and im likewise
// with tapIm, k = 0 .. taps - 1 in order, every product and sum rounded to single precision.
// S is given as its d phases (decimation d of 1 or 2, taps a multiple of d):
// phases[p][m] = S[d m + p], so that the outputs of a block read consecutive samples. Each phase
// is read at [0, nOut rounded up to FirBlock + taps / d).
void OrderedFirPower(const float* const* phases, int d, const float* tapRe, const float* tapIm,
                     int taps, int nOut, float* power);

// The kernel every later call uses: 0 portable vectors, 1 AVX2, 2 AVX-512, limited to what the
// CPU has (the best by default); returns the level now in use. All give identical outputs.
int UseFirLevel(int level);

} // namespace dsp
