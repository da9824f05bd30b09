// The synthesized band of the whole-program runs: five sounders of the periods a station hears,
// each by one ionospheric path a few milliseconds long.
#pragma once

#include "synth.h"

#include <cmath>
#include <string>

namespace whole {

constexpr double kDialKHz = 5000;   // the receiver's dial: a sweep passes it 50 s after it began
constexpr double kRxDelayMs = 12.5; // the receiver's own audio delay, as entered by the user
constexpr double kHourS = 3600;
constexpr int kWeak = 0;          // the sounder heard only now and then
constexpr double kGridS = 0.0002; // how far a detection may lie from its sweep, s

struct SounderTruth {
    int period;
    const char* name; // as the detect log names it
};
// In the order of HourScene's sounders.
inline const SounderTruth kTruth[] = {{300, "Test Sounder Alpha"},
                                      {314, "Unknown"},
                                      {450, "Test Sounder Charlie"},
                                      {600, "Test Sounder Bravo"},
                                      {720, "US Navy"}};

inline synth::Scene HourScene(synth::TimingKind timing,
                              double startS = 21 * 3600 + 40 * 60 + 0.25) {
    synth::Scene s;
    s.SampleRateHz = synth::PpmRate(25);
    s.StartS = startS;
    s.DialKHz = kDialKHz;
    s.ReceiverDelayMs = kRxDelayMs;
    s.NoiseRms = 0.05;
    s.Seed = 20240317;
    auto path = [](double delayMs, double gain, double fadeHz, double depth, double phase) {
        synth::Path p;
        p.DelayMs = delayMs;
        p.Gain = gain;
        p.FadeHz = fadeHz;
        p.FadeDepth = depth;
        p.FadePhaseRad = phase;
        p.PhaseRad = phase * 0.7;
        return p;
    };
    s.Sounders = {
        // Weak and deeply faded: some sweeps come through, others are lost in the noise.
        {300, 45500, 0.05, {path(3.2, 1, 1 / 1130.0, 0.8, 0.4)}},
        // A second path 3 ms later and 10 dB weaker.
        {314,
         100250,
         0.15,
         {path(4.0, 1, 1 / 1700.0, 0.3, 1.1), path(7.0, 0.316, 1 / 900.0, 0.2, 2.0)}},
        {450, 210700, 0.14, {path(2.6, 1, 1 / 2100.0, 0.4, 2.9)}},
        {600, 123250, 0.2, {path(5.1, 1, 1 / 2500.0, 0.3, 0.2)}},
        {720, 333000, 0.12, {path(4.4, 1, 1 / 1900.0, 0.3, 4.0)}},
    };
    s.Timing.Kind = timing;
    s.Timing.Amplitude = 0.5;
    s.Timing.PulseMs = 100;
    s.Timing.RiseMs = 0.05;
    s.Timing.HighPassHz = timing == synth::TimingKind::Pps ? 10 : 0;
    s.Timing.NoiseRms = 0.005;
    return s;
}

// Delay of a sounder's strongest path, ms.
inline double StrongDelayMs(const synth::Sounder& s) {
    return s.Paths.empty() ? 0 : s.Paths[0].DelayMs;
}

// Where the receiver is to put a sweep's start: the synthesized start plus the path's delay.
inline double ExpectedSweepOfDayMs(const synth::Scene& s, const synth::Arrival& a) {
    double ms = a.SweepOfDayMs + StrongDelayMs(s.Sounders[a.Sounder]);
    if (ms >= 86400000.0) ms -= 86400000.0;
    return ms;
}

// No two sweeps of the scene's first day reach the receiver within 0.2 s of each other.
inline bool ScenePassesApart(const synth::Scene& s) {
    const auto all = synth::Arrivals(s, s.StartS, s.StartS + 86400);
    for (std::size_t i = 1; i < all.size(); ++i)
        if (all[i].PassS - all[i - 1].PassS < 0.2) return false;
    return true;
}

} // namespace whole
