// The delay meter's measurement: trigger on the reference pulse (right channel), 37-tap complex
// matched filter on the receiver audio (left channel), envelope peak search over a sweep, and the
// running mean of the delays. No class library here: the window feeds it frame by frame.
#pragma once

#include "sysutils.h"

#include <cstdint>

namespace LagmeterU {
// One set for the program: zero when the program starts, not reset when the window is created.
extern float PrevRight;          // right sample of the previous frame, full scale 1.0
extern std::int32_t SweepColumn; // column of the current frame (frames since trigger), 0 to
                                 // LagMeasure::CountLimit
extern std::int32_t PeakColumn;  // column of the largest envelope so far in this sweep, 0 to 59+
extern float PeakEnv;            // that largest envelope, full scale, >= 0
} // namespace LagmeterU

// What one frame step gives back to the window.
struct LagFrame {
    std::int32_t Column = 0; // this frame's column, 0 at the trigger frame
    float Envelope = 0;      // matched-filter output magnitude, full scale
    bool LeftClip = false;   // |left| / 32768 > 0.99
    bool RightClip = false;  // |right| / 32768 > 0.99
    bool Measured = false;   // this frame (column 59) ended a sweep's measurement
};

// The measurement members of the delay meter's window; all zero or false at construction.
struct LagMeasure {
    static constexpr int Taps = 37;            // matched filter length and ring size
    static constexpr int CentreTap = 18;       // the filter's centre: column 18 is delay 0
    static constexpr int HoldOff = 5512;       // frames after a trigger during which none can come
    static constexpr int MeasureEnd = 60;      // the sweep is measured when the column reaches this
    static constexpr double FrameRate = 11025; // nominal frames per second
    // Both frame counts stop here: past the hold-off and past any column a window can draw
    // (x = 10 * 1e8 - 180 stays in 32 bits), reached after about 2.5 hours without a trigger.
    static constexpr std::int32_t CountLimit = 100000000;

    float FilterCos[Taps] = {};           // real part of the matched filter, built once
    float FilterSin[Taps] = {};           // imaginary part of the matched filter
    float LeftRing[Taps] = {};            // the last 37 left samples, full scale
    int RingPos = 0;                      // next write position, 0 to 36 (then the oldest sample)
    float TrigPeak = 0;                   // held peak of the right channel, 0 to 1.0; half is the
                                          // trigger level
    std::int32_t SamplesSinceTrigger = 0; // frames since the last trigger, 0 to CountLimit
    bool Running = false;                 // measuring is on (the Start button)
    std::int32_t PulseCount = 0;          // sweeps measured since measuring was switched on
    float DelaySum = 0;                   // sum of their delays, ms

    // The three passes: harmonic sums centred on tap 18, Hann weight, scale 2/37.
    void BuildFilterTables();

    // One stereo frame through trigger, filter and peak search. clientWidth is the window's
    // client width in pixels: columns whose plot x = 10n - 180 is not left of it are not searched.
    LagFrame FrameStep(std::int16_t left, std::int16_t right, int clientWidth);

    // The filter part of the frame step for `count` interleaved stereo frames at once: their left
    // samples go through the ring and envelopes[i] gets frame i's envelope, bit for bit what
    // FrameStep would compute (several outputs side by side, each its own sum in tap order).
    // Each frame then goes through FrameStepAfterFilter with its envelope, in order.
    void FilterLeft(const std::int16_t* frames, int count, float* envelopes);
    LagFrame FrameStepAfterFilter(std::int16_t left, std::int16_t right, float envelope,
                                  int clientWidth);

    // The caption texts after a measured sweep: "<count> pulses" and "Delay: <mean ms>".
    AnsiString PulsesText() const;
    AnsiString DelayText() const;

private:
    float FilterOne(std::int16_t left);
    void EndMeasurement();
};
