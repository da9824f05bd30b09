#include "LagMeasure.h"

#include "OrderedFir.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace LagmeterU {
float PrevRight = 0;
std::int32_t SweepColumn = 0;
std::int32_t PeakColumn = 0;
float PeakEnv = 0;
} // namespace LagmeterU

using namespace LagmeterU;

namespace {
constexpr float ClipLevel = 0.99f;
constexpr int FilterChunk = 1024; // outputs per pass through the straight-line copy

bool Clips(float s) {
    return std::fabs(s) > ClipLevel;
}
} // namespace

void LagMeasure::BuildFilterTables() {
    for (int i = 0; i < Taps; ++i) {
        const float w = static_cast<float>(2.0 * std::numbers::pi * i / Taps);
        float c = 0;
        float s = 0;
        for (int j = 1; j <= 10; ++j) {
            const float jw = static_cast<float>(j) * w;
            c += std::cos(jw);
            s += std::sin(jw);
        }
        const int t = (i + CentreTap) % Taps;
        FilterCos[t] = c;
        FilterSin[t] = s;
    }
    // Indexed by the tap itself, so the window is symmetric about 18.5, not the centre tap.
    for (int k = 0; k < Taps; ++k) {
        const float hann =
            0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / Taps);
        FilterCos[k] *= hann;
        FilterSin[k] *= hann;
    }
    const float scale = 2.0f / Taps;
    for (int k = 0; k < Taps; ++k) {
        FilterCos[k] *= scale;
        FilterSin[k] *= scale;
    }
}

LagFrame LagMeasure::FrameStep(std::int16_t left, std::int16_t right, int clientWidth) {
    // The filter sees only the left channel, so its part of the step can come first.
    const float e = FilterOne(left);
    return FrameStepAfterFilter(left, right, e, clientWidth);
}

float LagMeasure::FilterOne(std::int16_t left) {
    LeftRing[RingPos] = static_cast<float>(left) / 32768.0f;
    RingPos = (RingPos + 1) % Taps;

    // Tap 0 meets the oldest sample (at RingPos), tap 36 this frame's; two runs avoid a modulo.
    float re = 0;
    float im = 0;
    const int firstRun = Taps - RingPos;
    for (int k = 0; k < firstRun; ++k) {
        re += LeftRing[RingPos + k] * FilterCos[k];
        im += LeftRing[RingPos + k] * FilterSin[k];
    }
    for (int k = firstRun; k < Taps; ++k) {
        re += LeftRing[k - firstRun] * FilterCos[k];
        im += LeftRing[k - firstRun] * FilterSin[k];
    }
    return std::sqrt(re * re + im * im);
}

void LagMeasure::FilterLeft(const std::int16_t* frames, int count, float* envelopes) {
    // The samples in a straight line: the 36 before the chunk, then the chunk's own, then zeros
    // up to the kernel's whole block. Output i is the sum over the taps k of line[i + k] *
    // filter[k], as the ring would give it.
    constexpr int History = Taps - 1;
    float line[History + FilterChunk + dsp::FirBlock];
    float power[FilterChunk];
    for (int done = 0; done < count;) {
        const int n = std::min(FilterChunk, count - done);
        for (int k = 0; k < History; ++k)
            line[k] = LeftRing[(RingPos + 1 + k) % Taps];
        for (int i = 0; i < n; ++i)
            line[History + i] = static_cast<float>(frames[2 * (done + i)]) / 32768.0f;
        std::fill(line + History + n, std::end(line), 0.0f);

        const float* const phases[1] = {line};
        dsp::OrderedFirPower(phases, 1, FilterCos, FilterSin, Taps, n, power);
        for (int i = 0; i < n; ++i)
            envelopes[done + i] = std::sqrt(power[i]);

        // The ring as frame-by-frame writes leave it: only the last 37 samples stay.
        for (int j = std::max(0, n - Taps); j < n; ++j)
            LeftRing[(RingPos + j) % Taps] = line[History + j];
        RingPos = (RingPos + n) % Taps;
        done += n;
    }
}

LagFrame LagMeasure::FrameStepAfterFilter(std::int16_t left, std::int16_t right, float e,
                                          int clientWidth) {
    LagFrame out;

    const float r = static_cast<float>(right) / 32768.0f;
    out.RightClip = Clips(r);

    TrigPeak = static_cast<float>(TrigPeak * 0.99998);
    if (r > TrigPeak) TrigPeak = r;

    if (SamplesSinceTrigger < CountLimit) ++SamplesSinceTrigger;

    const float half = TrigPeak / 2;
    if (r > half && PrevRight < half && SamplesSinceTrigger > HoldOff) {
        SamplesSinceTrigger = 0;
        SweepColumn = 0;
    }
    PrevRight = r;

    out.LeftClip = Clips(static_cast<float>(left) / 32768.0f);

    const std::int32_t n = SweepColumn;
    if (n == 0) {
        PeakColumn = 0;
        PeakEnv = 0;
    } else if (10 * n - 180 < clientWidth && e > PeakEnv) {
        // Strict: among equal maxima the first column wins.
        PeakEnv = e;
        PeakColumn = n;
    }

    if (SweepColumn < CountLimit) ++SweepColumn;
    if (SweepColumn == MeasureEnd && Running) {
        EndMeasurement();
        out.Measured = true;
    }

    out.Column = n;
    out.Envelope = e;
    return out;
}

void LagMeasure::EndMeasurement() {
    const double delay = (PeakColumn - CentreTap) * 1000.0 / FrameRate;
    DelaySum = static_cast<float>(DelaySum + delay);
    ++PulseCount;
}

AnsiString LagMeasure::PulsesText() const {
    return IntToStr(PulseCount) + " pulses";
}

AnsiString LagMeasure::DelayText() const {
    const float mean = PulseCount != 0 ? DelaySum / static_cast<float>(PulseCount) : 0.0f;
    return "Delay: " + FormatFloat("0.00", mean);
}
