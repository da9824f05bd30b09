// Test-signal synthesizer: what a sound card hears from a radio receiver tuned into chirp
// sounders, with a timing signal on the right channel.
//
// A Scene describes everything; a Generator turns it into successive blocks of stereo 16-bit
// interleaved frames (left first, as the capture hands them on) without holding more than the
// block in memory, so an hour or a day of audio costs no memory.
//
// Time: "true time" is seconds since 00:00 UTC of the first day, running on past midnight
// (86400 is 00:00 of the next day). Frame i of the stream is sampled at the true time
// StartS + i / SampleRateHz, so a SampleRateHz other than 11025 is a sound card whose clock is off
// (11025.3 Hz is +27 ppm; PpmRate() converts).
//
// Left channel, per sounder: sweeps rise at 100 kHz/s and start at every true time T with
// T - ChirpTimeMs / 1000 a whole multiple of PeriodS. A sweep passes the dial frequency at
// T + DialKHz x 10 ms (PassInstant); the receiver, tuned in upper sideband, turns it into an
// audio tone of 100 kHz/s x (t - pass), heard where it lies in the passband PassLowHz..PassHighHz
// (raised-cosine edges TaperHz wide), so a tone rising from below 300 Hz to above 3 kHz. The audio
// is heard ReceiverDelayMs late. Each Path adds the sweep again, DelayMs later, scaled by its Gain
// and by its fading (a slow swing of the amplitude). White Gaussian noise is added on top.
//
// Right channel, one TimingSignal:
//   Pps:  a pulse PulseMs long at the start of every true second (+ OffsetMs), positive, or
//         negative when Falling (a receiver whose pulse is taken on its falling edge);
//   Tone: a ToneHz tone (1 kHz) interrupted for PulseMs at the start of every second, so its
//         falling edge marks the second.
//   Edges ramp over RiseMs (0: a step). HighPassHz > 0 passes the signal through a one-pole
//   high-pass, as an AC-coupled sound-card input does.
//
// Samples are rounded to 16 bits and clipped at full scale; noise comes from a seeded generator,
// so a scene always yields the same stream.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace synth {

constexpr double kSweepRate = 100000.0; // Hz per second

// One propagation path of a sounder's signal.
struct Path {
    double DelayMs = 0;   // delay behind the sounder's first instant, ms (0 for the direct path)
    double Gain = 1;      // amplitude factor
    double PhaseRad = 0;  // carrier phase of this path, rad
    double FadeHz = 0;    // fading rate, Hz (0: steady)
    double FadeDepth = 0; // 0..1: the amplitude swings between Gain x (1 - depth) and Gain
    double FadePhaseRad = 0;
};

struct Sounder {
    double PeriodS = 300;    // repetition period, s
    double ChirpTimeMs = 0;  // sweep start modulo the period, ms
    double Amplitude = 0.3;  // tone amplitude of a path of gain 1, full scale 1.0
    std::vector<Path> Paths; // empty: one direct path of gain 1
    double FromS = -1e300;   // only sweeps starting at or after this true time
    double ToS = 1e300;      // ... and before this one
};

enum class TimingKind { None, Pps, Tone };

struct TimingSignal {
    TimingKind Kind = TimingKind::None;
    double Amplitude = 0.5; // full scale 1.0
    bool Falling = false;   // Pps: the pulse goes negative
    double PulseMs = 100;   // Pps: pulse length; Tone: the gap at the start of each second
    double RiseMs = 0;      // edge ramp, ms (0: a step)
    double OffsetMs = 0;    // edges this much after each true second, ms
    double ToneHz = 1000;   // Tone: the tone's frequency
    double HighPassHz = 0;  // > 0: AC coupling corner, Hz
    double NoiseRms = 0;    // white noise on the right channel, full scale 1.0
};

struct Scene {
    double SampleRateHz = 11025; // the sound card's true frame rate
    double StartS = 0;           // true time of frame 0, s since 00:00 of the first day
    double DialKHz = 10000;      // receiver dial frequency, kHz
    double ReceiverDelayMs = 0;  // receiver audio delay, ms
    double PassLowHz = 200;      // receiver passband, Hz
    double PassHighHz = 3200;
    double TaperHz = 100; // width of each raised-cosine passband edge, Hz
    std::vector<Sounder> Sounders;
    double NoiseRms = 0; // white noise on the left channel, full scale 1.0
    TimingSignal Timing;
    std::uint64_t Seed = 1;
};

// A sound-card rate ppm parts per million off the nominal 11025 Hz.
double PpmRate(double ppm);

// One sweep of one sounder, as the test expects it to be reported.
struct Arrival {
    int Sounder;         // index into Scene::Sounders
    double SweepStartS;  // true time the sweep started
    double PassS;        // true time it passes the dial frequency (without the receiver delay)
    double PassOfDayMs;  // PassS as a time of day, ms, 0..86,400,000
    double SweepOfDayMs; // SweepStartS as a time of day, ms
};

// True time at which the sweep starting at sweepStartS passes the scene's dial frequency.
double PassInstant(const Scene& scene, double sweepStartS);

// Every sweep whose pass instant lies in [fromS, toS), ordered by pass instant.
std::vector<Arrival> Arrivals(const Scene& scene, double fromS, double toS);

// Time of day in ms of a true time in seconds.
double OfDayMs(double trueS);

class Generator {
public:
    explicit Generator(Scene scene);

    // The next n frames: 2n shorts, left then right.
    void Next(short* frames, int n);

    // True time of frame index i (counted from frame 0 of the stream).
    double FrameTime(std::int64_t i) const;
    std::int64_t FramesDone() const { return Done; }
    const Scene& GetScene() const { return S; }

private:
    double Left(double t);
    double Right(double t);
    double PulseShape(double sinceEdgeS) const;

    Scene S;
    std::int64_t Done = 0;
    std::mt19937_64 Rng;
    std::normal_distribution<double> Gauss{0.0, 1.0};
    double HpPrevIn = 0;  // high-pass state: previous input
    double HpPrevOut = 0; // ... and previous output
    bool HpPrimed = false;
};

} // namespace synth
