#include "ChirpSPU.h"

#include "ChirpGPSU.h"
#include "OrderedFir.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

ChirpSP TheChirpSP;

namespace {

constexpr int kTaps = 298;            // reference chirp length, samples
constexpr int kHistLen = 176;         // detector window, filter outputs
constexpr double kDayMs = 86400000.0; // one day, ms
constexpr float kClip = 0.995f;       // clip level, full scale 1.0
constexpr int kHoldOff = 9922;        // frames that must pass between two timing edges
constexpr float kTiny = 1e-30f;       // decaying levels below this are 0 (keeps denormals out)

// The filter's outputs are computed a chunk of frames at a time, all of a chunk's outputs in one
// call of the ordered-sum kernel (bit for bit the plain sum of every output).
constexpr int kChunk = 1024;                     // frames per batch
constexpr int kMaxOut = kChunk / 2;              // filter outputs per batch at most
constexpr int kHalfTaps = kTaps / 2;             // tap pairs (even, odd)
constexpr int kPadOut = kMaxOut + dsp::FirBlock; // outputs rounded up to whole kernel blocks
constexpr int kHalfLen = kPadOut + kHalfTaps;    // length of each half of the sample window

float FlushTiny(float v) {
    return v < kTiny ? 0.0f : v;
}

// Brings a time of day that left the day by less than a day back into [0, 86,400,000).
double IntoDay(double t) {
    if (t < 0)
        t += kDayMs;
    else if (t >= kDayMs)
        t -= kDayMs;
    return t;
}

} // namespace

void ChirpSP::Init(ChirpDetectQueue* queue) {
    TimeRef = 2;
    ReceiverDelay = 0;
    TotalDelay = 29.94f;
    DetectQueue = queue;
    RingPos = 0;
    Phase = 0;
    Toggle = false;
    NominalRate = SampleRate = 11025;
    SetLocked(false);
    Minutes = 0;
    Seconds = 0;
    ClockMs = 0;

    // Up-chirp at 100 kHz/s from 300 Hz, always at the nominal 11025 samples per second.
    float phi = 0.0f;
    float f = 300.0f;
    for (int k = 0; k < kTaps; ++k) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * k / kTaps);
        RefRe[k] = static_cast<float>(w * std::cos(phi));
        RefIm[k] = static_cast<float>(w * std::sin(phi));
        phi = static_cast<float>(phi + 2.0 * M_PI * f / 11025.0);
        f = static_cast<float>(f + 9.0702947845805);
    }
    float sumRe = 0.0f, sumIm = 0.0f;
    for (int k = 0; k < kTaps; ++k) {
        sumRe += std::fabs(RefRe[k]);
        sumIm += std::fabs(RefIm[k]);
    }
    const float norm = std::max(sumRe, sumIm);
    for (int k = 0; k < kTaps; ++k) {
        RefRe[k] /= norm;
        RefIm[k] /= norm;
    }

    ToneEnv = 0;
    EdgePeak = 0;
    SinceEdge = 0;
    EdgeCount = 0;
    PhaseError = 0;
    HistPos = 0;
    for (ChirpPoint& h : Hist)
        h = ChirpPoint{0.0f, 0.0};
    HistSum = 0;
    Level = 0;
    PPSFalling = false;
    TimingLevel = 0;
    TimingHold = 0;
}

void ChirpSP::SetReceiverDelay(double ms) {
    ReceiverDelay = ms;
    TotalDelay = static_cast<float>(ms + 29.94);
}

bool ChirpSP::TakeLeftClip() {
    const bool c = LeftClip;
    LeftClip = false;
    return c;
}

bool ChirpSP::TakeRightClip() {
    const bool c = RightClip;
    RightClip = false;
    return c;
}

void ChirpSP::SetSampleRate(double hz) {
    // Only a damaged stored calibration can be this far off; the clock keeps the rate it has.
    if (!(hz >= 10000.0 && hz <= 12000.0)) return;
    NominalRate = SampleRate = hz;
}

void ChirpSP::SetTimeRef(std::uint8_t code) {
    TimeRef = code;
    EdgePeak = 0;
}

void ChirpSP::SetLocked(bool locked) {
    Locked = locked;
    if (!locked) {
        LockCount = 0;
        PhaseGain = 0.08;
        RateGain = 12.0;
    }
}

void ChirpSP::ResetTiming() {
    SinceEdge = 0;
    SampleRate = NominalRate;
    SetLocked(false);
}

void ChirpSP::OnTimingEdge() {
    SinceEdge = 0;
    if (EdgeCount < INT_MAX) ++EdgeCount;
    if (!Locked && std::fabs(Phase) >= 0.1) Phase = 0;
    PhaseError = Phase;
    Phase = Phase - PhaseGain * PhaseError;
    if (Phase < -1)
        Phase += 2;
    else if (Phase >= 1)
        Phase -= 2;
    SampleRate = SampleRate + RateGain * PhaseError;
    const double threshold = TimeRef == 1 ? 0.0001 : 0.0004;
    if (std::fabs(PhaseError) > threshold) {
        if (LockCount > 0) --LockCount;
    } else if (LockCount < 14) {
        ++LockCount;
    }
    if (!Locked && LockCount == 14)
        SetLocked(true);
    else if (Locked && LockCount == 0)
        SetLocked(false);
}

// A peak's centre has just reached the threshold: find the window's maximum and, unless that
// maximum was reported before, queue a detection at its time weighted with its two neighbours'
// (its own time when it is the oldest or newest entry), less the total delay.
void ChirpSP::ReportPeak() {
    InPeak = true;
    // Storage order, strictly greater: among equal powers the lowest index wins.
    int m = (HistPos + 88) % kHistLen;
    float best = 0.0f;
    for (int i = 0; i < kHistLen; ++i) {
        if (Hist[i].Power > best) {
            best = Hist[i].Power;
            m = i;
        }
    }
    const double tmax = Hist[m].Time;
    const double t0 = IntoDay(tmax - TotalDelay);
    if (t0 == LastDetect) return;
    LastDetect = t0;
    if (!DetectQueue) return; // nobody to hand it to

    ChirpDetect* d = new ChirpDetect;
    const int newest = (HistPos + kHistLen - 1) % kHistLen;
    if (m == HistPos || m == newest) {
        d->Time = t0;
    } else {
        long double weighted = 0;
        double sumP = 0;
        for (int j : {(m + kHistLen - 1) % kHistLen, m, (m + 1) % kHistLen}) {
            double t = Hist[j].Time;
            // Across midnight a neighbour is taken on the maximum's side of 00:00.
            if (t - tmax > kDayMs / 2)
                t -= kDayMs;
            else if (tmax - t > kDayMs / 2)
                t += kDayMs;
            weighted += static_cast<long double>(t) * Hist[j].Power;
            sumP += Hist[j].Power;
        }
        d->Time = IntoDay(static_cast<double>(weighted / sumP) - TotalDelay);
    }
    d->Peak = best;
    DetectQueue->push(d);
}

// Values set unchecked from outside are carried without overflow.
void ChirpSP::CarrySecond() {
    if (Seconds < 59) {
        ++Seconds;
        return;
    }
    Seconds = 0;
    if (Minutes < 59) {
        ++Minutes;
        return;
    }
    Minutes = 0;
    Hours = static_cast<int>(((std::int64_t{Hours} + 1) % 24 + 24) % 24);
}

// The per-frame steps over n frames whose filter powers are already in power (one per filter
// frame, in order). The state the loop changes on every frame lives in locals meanwhile: stores
// into out may alias the object, and the rare calls would otherwise force reloads every frame.
// Returns the records written so far; a record due with out full stores count and throws 1.
int ChirpSP::RunFrames(const short* frames, int n, const float* power, ChirpPoint* out,
                       int capacity, int written, int& count) {
    double phase = Phase;
    double step = 2 / SampleRate;
    auto clockBase = [this] {
        return static_cast<double>(std::int64_t{Hours} * 3600000 + std::int64_t{Minutes} * 60000 +
                                   std::int64_t{Seconds} * 1000);
    };
    double base = clockBase();
    double clockMs = ClockMs;
    int ringPos = RingPos;
    bool toggle = Toggle;
    float toneEnv = ToneEnv;
    float prevEdge = PrevEdgeInput;
    float edgePeak = EdgePeak;
    int sinceEdge = SinceEdge;
    float timingLevel = TimingLevel;
    std::uint32_t timingHold = TimingHold;
    bool rightClip = RightClip;
    bool leftClip = LeftClip;
    int histPos = HistPos;
    double histSum = HistSum;
    float level = Level;
    int prevSlot = PrevSlot;
    double prevWeight = PrevWeight;
    float prevPower = PrevPower;
    const std::uint8_t timeRef = TimeRef;
    const bool ppsFalling = PPSFalling;
    const double totalDelay = TotalDelay;
    const double dialMs = 10.0 * RxFreq;

    auto store = [&] {
        Phase = phase;
        ClockMs = clockMs;
        RingPos = ringPos;
        Toggle = toggle;
        ToneEnv = FlushTiny(toneEnv);
        PrevEdgeInput = prevEdge;
        EdgePeak = FlushTiny(edgePeak);
        SinceEdge = sinceEdge;
        TimingLevel = FlushTiny(timingLevel);
        TimingHold = timingHold;
        RightClip = rightClip;
        LeftClip = leftClip;
        HistPos = histPos;
        HistSum = histSum;
        Level = FlushTiny(level);
        PrevSlot = prevSlot;
        PrevWeight = prevWeight;
        PrevPower = prevPower;
    };
    auto edge = [&] {
        Phase = phase;
        SinceEdge = sinceEdge;
        OnTimingEdge();
        phase = Phase;
        sinceEdge = SinceEdge;
        step = 2 / SampleRate;
    };

    int j = 0;
    for (int i = 0; i < n; ++i) {
        // 1. Clock advance.
        const double was = phase;
        phase += step;
        if (phase >= 1) phase -= 2;

        // 2. Timing step on the right sample.
        const float t = frames[2 * i + 1] / 32768.0f;
        const float a = std::fabs(t);
        if (a > kClip) rightClip = true;
        if (a > timingLevel) {
            timingLevel = a;
            timingHold = 0;
        } else {
            if (timingHold != UINT32_MAX) ++timingHold;
            if (timingHold > 5000) timingLevel *= 0.99995f;
        }
        if (timeRef == 0) {
            toneEnv = 0.9025f * toneEnv + 0.0975f * a;
            edgePeak *= 0.99998f;
            if (toneEnv > edgePeak) edgePeak = toneEnv;
            if (sinceEdge < INT_MAX) ++sinceEdge;
            const float half = edgePeak / 2;
            if (toneEnv < half && half < prevEdge && sinceEdge > kHoldOff) edge();
            prevEdge = toneEnv;
        } else if (timeRef == 1) {
            const float x = ppsFalling ? -t : t;
            edgePeak *= 0.99998f;
            if (x > edgePeak) edgePeak = x;
            if (sinceEdge < INT_MAX) ++sinceEdge;
            const bool valid = TheChirpGPS.IsValid();
            const float half = edgePeak / 2;
            if (prevEdge < half && half < x && sinceEdge > kHoldOff && valid) edge();
            prevEdge = x;
            if (!valid) {
                Locked = false;
                LockCount = 0;
            }
        }

        // 3. Second carry; 4. time of day of this frame.
        if (phase >= 0 && was < 0) {
            CarrySecond();
            base = clockBase();
        }
        clockMs = base + phase * 500;
        if (phase < 0) clockMs += 1000;

        // 5. Left sample into the ring.
        const float x = frames[2 * i] / 32768.0f;
        LeftRing[ringPos] = x;
        if (std::fabs(x) > kClip) leftClip = true;
        if (++ringPos == kTaps) ringPos = 0;

        // 6. Every second frame: level, history, detector, waterfall.
        toggle = !toggle;
        if (!toggle) continue;
        const float p = power[j++];
        level = 0.999f * level + 0.001f * p;
        histSum -= Hist[histPos].Power;
        histSum += p;
        Hist[histPos] = ChirpPoint{p, clockMs};
        if (++histPos == kHistLen) histPos = 0;

        if (histSum > 0) {
            int centre = histPos + 88;
            if (centre >= kHistLen) centre -= kHistLen;
            // Exact in double: a centre of exactly 15/176 of the sum counts as a peak.
            if (15.0 * histSum > 176.0 * static_cast<double>(Hist[centre].Power)) {
                InPeak = false;
            } else if (!InPeak) {
                HistPos = histPos;
                ReportPeak();
            }
        }

        double tw = clockMs - totalDelay - dialMs;
        if (tw < 0) tw += kDayMs;
        // Only an absurd dial frequency or clock setting gets here; keep the slot an int.
        if (!(tw >= 0 && tw < kDayMs))
            tw = std::isfinite(tw) ? tw - std::floor(tw / kDayMs) * kDayMs : 0.0;
        const double q = 4.0 * tw;
        const int s = static_cast<int>(std::floor(q));
        const double f = q - s;
        if (s != prevSlot) {
            const float ff = static_cast<float>(f);
            const float pw = static_cast<float>(prevWeight);
            const float div = pw + ff;
            const float v = div != 0.0f ? (ff * prevPower + pw * p) / div : 0.0f;
            if (written >= capacity) {
                store();
                count = written;
                throw 1;
            }
            out[written++] = ChirpPoint{v, s * 0.25};
        }
        prevSlot = s;
        prevWeight = 1.0 - f;
        prevPower = p;
    }
    store();
    return written;
}

void ChirpSP::Process(const short* frames, int n, ChirpPoint* out, int& count) {
    const int capacity = count;
    count = 0;
    if (n <= 0) return;

    alignas(32) float even[kHalfLen];
    alignas(32) float odd[kHalfLen];
    float power[kPadOut];
    int written = 0;

    for (int done = 0; done < n; done += kChunk) {
        const int len = std::min(kChunk, n - done);
        const short* fr = frames + 2 * done;

        // The window of this chunk's outputs: the 297 samples before it, then its own samples;
        // S starts at the first frame whose Toggle turns true.
        const int first = Toggle ? 1 : 0;
        const int nOut = (len - first + 1) / 2;
        auto sample = [&](int x) -> float {
            const int q = first + x; // index into history (0..296) followed by the chunk
            if (q < kTaps - 1) return LeftRing[(RingPos + 1 + q) % kTaps];
            const int i = q - (kTaps - 1);
            return i < len ? fr[2 * i] / 32768.0f : 0.0f;
        };
        const int halfNeeded =
            ((nOut + dsp::FirBlock - 1) / dsp::FirBlock) * dsp::FirBlock + kHalfTaps;
        for (int h = 0; h < halfNeeded; ++h) {
            even[h] = sample(2 * h);
            odd[h] = sample(2 * h + 1);
        }
        // Output j is the sum over k of S[2j + k] x Ref[k]: S split into its even and odd samples.
        const float* const halves[2] = {even, odd};
        dsp::OrderedFirPower(halves, 2, RefRe, RefIm, kTaps, nOut, power);
        written = RunFrames(fr, len, power, out, capacity, written, count);
    }
    count = written;
}
