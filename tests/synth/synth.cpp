/*
 * Synthesizes stereo test audio. The left channel sums linear-sweep chirps from scheduled sounders
 * over one or more paths, weighted by the receiver passband, optional fading and noise. The right
 * channel carries a timing signal, either a pulse each second or a tone gapped by that pulse,
 * optionally high-passed and noisy. Arrivals lists, for a time window, when each sweep passes the
 * dial frequency, with the same schedule that Left uses. Generator holds the frame count, the
 * random generator and the filter state, so consecutive Next calls continue one signal.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace synth {

namespace {

constexpr double kTwoPi = 2.0 * M_PI;

// A ramp over rise seconds centred on x = 0, or a step at 0 when rise is 0.
double Step(double x, double rise) {
    // With rise 0 this is a hard step; otherwise x = -rise/2 gives 0 and x = rise/2 gives 1, e.g.
    // rise 0.002 and x 0.0005 give 0.75.
    if (rise <= 0) return x >= 0 ? 1.0 : 0.0;
    return std::clamp(x / rise + 0.5, 0.0, 1.0);
}

// Passband gain of the receiver at audio frequency f.
double Passband(const Scene& s, double f) {
    const double half = s.TaperHz / 2;
    auto edge = [&](double x) {
        if (half <= 0) return x >= 0 ? 1.0 : 0.0;
        if (x <= -half) return 0.0;
        if (x >= half) return 1.0;
        // A raised cosine across TaperHz centred on each edge: 0 at -half, 0.5 on the edge, 1 at
        // +half.
        return 0.5 - 0.5 * std::cos(M_PI * (x + half) / s.TaperHz);
    };
    return edge(f - s.PassLowHz) * edge(s.PassHighHz - f);
}

short ToSample(double v) {
    // Full scale is ±1.0; values beyond it saturate at the 16-bit limits instead of wrapping.
    const double q = std::round(v * 32768.0);
    return static_cast<short>(std::clamp(q, -32768.0, 32767.0));
}

} // namespace

double PpmRate(double ppm) {
    // For example +100 ppm gives 11026.1025 Hz.
    return 11025.0 * (1.0 + ppm * 1e-6);
}

double PassInstant(const Scene& scene, double sweepStartS) {
    // Adds the time the sweep needs at kSweepRate to climb from 0 to the dial frequency.
    return sweepStartS + scene.DialKHz * 1000.0 / kSweepRate;
}

double OfDayMs(double trueS) {
    // fmod keeps the sign of its argument, so negative times are wrapped back into one day.
    double ms = std::fmod(trueS * 1000.0, 86400000.0);
    if (ms < 0) ms += 86400000.0;
    return ms;
}

std::vector<Arrival> Arrivals(const Scene& scene, double fromS, double toS) {
    std::vector<Arrival> all;
    const double dial = PassInstant(scene, 0.0);
    for (int k = 0; k < static_cast<int>(scene.Sounders.size()); ++k) {
        const Sounder& s = scene.Sounders[k];
        const double c = s.ChirpTimeMs / 1000.0;
        // n starts at the first sweep whose pass can fall at or after fromS; sweeps outside
        // FromS..ToS are skipped, and the loop ends only once a pass reaches toS.
        for (double n = std::ceil((fromS - dial - c) / s.PeriodS);; n += 1) {
            const double start = c + n * s.PeriodS;
            const double pass = start + dial;
            if (pass >= toS) break;
            if (pass < fromS || start < s.FromS || start >= s.ToS) continue;
            all.push_back(Arrival{k, start, pass, OfDayMs(pass), OfDayMs(start)});
        }
    }
    // Arrivals of all sounders are merged in order of pass instant.
    std::sort(all.begin(), all.end(),
              [](const Arrival& a, const Arrival& b) { return a.PassS < b.PassS; });
    return all;
}

Generator::Generator(Scene scene) : S(std::move(scene)), Rng(S.Seed) {}

double Generator::FrameTime(std::int64_t i) const {
    return S.StartS + static_cast<double>(i) / S.SampleRateHz;
}

double Generator::Left(double t) {
    const double fLow = S.PassLowHz - S.TaperHz / 2;
    const double fHigh = S.PassHighHz + S.TaperHz / 2;
    const double relLow = std::max(fLow, 0.0) / kSweepRate; // first audible instant after pass
    const double relHigh = fHigh / kSweepRate;              // last one
    const double dial = PassInstant(S, 0.0);
    static const std::vector<Path> kDirect{Path{}};

    double v = 0;
    for (const Sounder& s : S.Sounders) {
        const std::vector<Path>& paths = s.Paths.empty() ? kDirect : s.Paths;
        for (const Path& p : paths) {
            // Heard at t means it left the sounder's pass instant rel seconds before.
            const double u =
                t - S.ReceiverDelayMs / 1000.0 - p.DelayMs / 1000.0 - dial - s.ChirpTimeMs / 1000.0;
            // n picks the latest sweep audible by u, so rel lies in relLow..relLow + PeriodS; past
            // relHigh the sweep is above the passband and adds nothing.
            const double n = std::floor((u - relLow) / s.PeriodS);
            const double rel = u - n * s.PeriodS;
            if (rel > relHigh) continue;
            const double start = s.ChirpTimeMs / 1000.0 + n * s.PeriodS;
            if (start < s.FromS || start >= s.ToS) continue;
            const double f = kSweepRate * rel;
            double gain = s.Amplitude * p.Gain * Passband(S, f);
            if (p.FadeHz > 0 || p.FadeDepth > 0)
                gain *= 1.0 - p.FadeDepth *
                                  (0.5 - 0.5 * std::cos(kTwoPi * p.FadeHz * t + p.FadePhaseRad));
            // The phase pi*kSweepRate*rel² has the instantaneous frequency kSweepRate*rel, which
            // makes a linear chirp.
            v += gain * std::cos(M_PI * kSweepRate * rel * rel + p.PhaseRad);
        }
    }
    // Noise draws from Rng, so the output depends on Seed and on the order of calls.
    if (S.NoiseRms > 0) v += S.NoiseRms * Gauss(Rng);
    return v;
}

double Generator::PulseShape(double s) const {
    // 1 inside the pulse that starts at each whole second of s, ramps centred on the edges.
    const double w = S.Timing.PulseMs / 1000.0;
    const double r = S.Timing.RiseMs / 1000.0;
    const double k = std::floor(s);
    const double x = s - k;
    // The third term adds the next second's leading ramp, so a ramp that straddles a whole second
    // stays continuous, 0.5 on either side of it.
    return Step(x, r) - Step(x - w, r) + Step(x - 1.0, r);
}

double Generator::Right(double t) {
    const TimingSignal& ts = S.Timing;
    double v = 0;
    const double s = t - ts.OffsetMs / 1000.0;
    switch (ts.Kind) {
    case TimingKind::None:
        break;
    case TimingKind::Pps:
        v = (ts.Falling ? -ts.Amplitude : ts.Amplitude) * PulseShape(s);
        break;
    case TimingKind::Tone: {
        const double whole = std::floor(t);
        // Splitting t at the whole second keeps the sine's argument small at large t, where
        // ToneHz*t would lose precision.
        const double cycles = std::fmod(ts.ToneHz * whole, 1.0) + ts.ToneHz * (t - whole);
        v = ts.Amplitude * (1.0 - PulseShape(s)) * std::sin(kTwoPi * cycles);
        break;
    }
    }
    if (ts.HighPassHz > 0) {
        const double rc = 1.0 / (kTwoPi * ts.HighPassHz);
        const double a = rc / (rc + 1.0 / S.SampleRateHz);
        if (!HpPrimed) {
            HpPrevIn = v;
            HpPrimed = true;
        }
        // A first-order RC high-pass, y = a*(previous y + x - previous x); priming with the first
        // input avoids a start-up step.
        const double y = a * (HpPrevOut + v - HpPrevIn);
        HpPrevIn = v;
        HpPrevOut = y;
        v = y;
    }
    if (ts.NoiseRms > 0) v += ts.NoiseRms * Gauss(Rng);
    return v;
}

// Frames are interleaved left then right; Done advances so the next call continues the same
// timeline.
void Generator::Next(short* frames, int n) {
    for (int i = 0; i < n; ++i) {
        const double t = FrameTime(Done + i);
        frames[2 * i] = ToSample(Left(t));
        frames[2 * i + 1] = ToSample(Right(t));
    }
    Done += n;
}

} // namespace synth
