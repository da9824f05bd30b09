// The signal processor: the time-of-day clock with its timing lock, the matched-filter chirp
// detector, the level meters and the waterfall resampler. One instance, TheChirpSP, driven from
// the GUI thread: Init once, then Process for every captured buffer in capture order.
#pragma once

#include <cstdint>
#include <queue>

// One correlation power with its time. Packed: the waterfall block is handed on as is.
#pragma pack(push, 1)
struct ChirpPoint {
    float Power; // linear correlation power (squared filter magnitude), >= 0
    double Time; // ms of day: ClockMs of the output (history) or slot x 0.25 (waterfall stream)
};
#pragma pack(pop)

// One detected chirp; made by Process, owned and deleted by whoever pops it from the queue.
struct ChirpDetect {
    double Time; // ms of day, 0..86,400,000: detection time less TotalDelay
    float Peak;  // largest correlation power in the detection window, linear
};

using ChirpDetectQueue = std::queue<ChirpDetect*>;

class ChirpSP {
public:
    // Builds the reference chirp and resets the clock, the lock and the detector; queue receives
    // every later detection (not owned).
    void Init(ChirpDetectQueue* queue);

    // Processes n interleaved stereo frames (left: receiver audio, right: timing signal) in order.
    // On entry count is the capacity of out (records), on return the number written. A record
    // due while out is full throws the integer 1, leaving the rest of the frames unprocessed.
    void Process(const short* frames, int n, ChirpPoint* out, int& count);

    int GetHours() const { return Hours; }
    int GetMinutes() const { return Minutes; }
    int GetSeconds() const { return Seconds; }
    // Stored unchecked; ClockMs follows at the next frame.
    void SetHours(int h) { Hours = h; }
    void SetMinutes(int m) { Minutes = m; }
    void SetSeconds(int s) { Seconds = s; }

    float GetLevel() const { return Level; }
    void SetRxFreq(double khz) { RxFreq = khz; }
    double GetRxFreq() const { return RxFreq; }
    void SetReceiverDelay(double ms);
    double GetReceiverDelay() const { return ReceiverDelay; }
    bool TakeLeftClip();

    // Timing reference and lock.
    int GetEdgeCount() const { return EdgeCount; }
    double GetPhaseError() const { return PhaseError; }
    double GetSampleRate() const { return SampleRate; }
    // A rate the clock cannot run on (not between 10,000 and 12,000 Hz) is ignored.
    void SetSampleRate(double hz);
    bool IsLocked() const { return Locked; }
    int GetLockCount() const { return LockCount; }
    float GetTimingLevel() const { return TimingLevel; }
    std::uint8_t GetTimeRef() const { return TimeRef; }
    void SetTimeRef(std::uint8_t code);
    bool GetPPSFalling() const { return PPSFalling; }
    void SetPPSFalling(bool falling) { PPSFalling = falling; }
    bool TakeRightClip();
    // Restarts the loop: unlocked, SampleRate back to NominalRate, hold-off restarted.
    void ResetTiming();
    // One loop step at an accepted timing edge (called by the timing step).
    void OnTimingEdge();
    // Sets the lock; clearing also zeroes LockCount and restores the loop gains.
    void SetLocked(bool locked);

private:
    friend struct ChirpSPProbe; // test access to the state

    int RunFrames(const short* frames, int n, const float* power, ChirpPoint* out, int capacity,
                  int written, int& count);
    void CarrySecond();
    void ReportPeak();

    // Every field starts zero, as the program's instance does; Init sets what it sets.
    float RefRe[298]{};      // reference chirp, real part, normalised by the larger abs sum
    float RefIm[298]{};      // reference chirp, imaginary part
    float LeftRing[298]{};   // last 298 left samples, full scale 1.0
    int RingPos = 0;         // next write index in LeftRing = index of the oldest sample, 0..297
    bool Toggle = false;     // flips every frame; the filter runs where it becomes true
    float ToneEnv = 0;       // tone reference envelope of |right|, full scale 1.0
    float PrevEdgeInput = 0; // edge detector input of the previous frame
    float EdgePeak = 0;      // decaying peak of the edge detector input
    int SinceEdge = 0;       // frames since the last accepted edge, stops at INT_MAX
    int EdgeCount = 0;       // timing edges accepted since Init
    double PhaseError = 0;   // Phase at the last accepted edge, phase units (x 500 = ms)
    double Phase = 0;        // position in the second, [-1, 1), 2 units per second
    double SampleRate = 0;   // frame-rate estimate, Hz; clock advances 2 / SampleRate per frame
    double NominalRate = 0;  // rate restored by ResetTiming, Hz
    int LockCount = 0;       // lock counter, 0..14
    bool Locked = false;     // clock locked to the timing signal
    double PhaseGain = 0;    // share of the phase error removed per edge, 0.08
    double RateGain = 0;     // rate correction per phase unit of error, 12.0 Hz
    int Hours = 0;           // clock hours, 0..23 (stored unchecked)
    int Minutes = 0;         // clock minutes, 0..59 (stored unchecked)
    int Seconds = 0;         // clock seconds, 0..59 (stored unchecked)
    ChirpDetectQueue* DetectQueue = nullptr; // the main window's detection queue, not owned
    double ClockMs = 0;                      // time of day of the current frame, ms, 0..86,400,000
    ChirpPoint Hist[176]{};       // last 176 filter outputs with the ClockMs that produced each
    int HistPos = 0;              // next write index in Hist = index of the oldest entry, 0..175
    double HistSum = 0;           // running sum of the Hist powers
    std::uint8_t TimeRef = 0;     // 0 interrupted tone, 1 GPS pulse per second, 2 (or other) none
    float TotalDelay = 0;         // ReceiverDelay + 29.94, ms
    double RxFreq = 0;            // dial frequency, kHz
    double ReceiverDelay = 0;     // receiver audio delay as entered, ms
    float Level = 0;              // smoothed correlation power, linear
    bool PPSFalling = false;      // take the pulse per second on its falling edge
    bool RightClip = false;       // a right sample beyond 0.995 since the last TakeRightClip
    bool LeftClip = false;        // a left sample beyond 0.995 since the last TakeLeftClip
    float TimingLevel = 0;        // peak-hold level of |right|, 0..1
    std::uint32_t TimingHold = 0; // frames since TimingLevel was last raised, stops at its maximum

    // Kept by Process from call to call; Init leaves them alone.
    bool InPeak = false;   // the detector is inside a peak (one report per peak)
    double LastDetect = 0; // corrected time of the maximum last reported, ms of day
    int PrevSlot = 0;      // 0.25 ms waterfall slot of the previous filter output
    double PrevWeight = 0; // 1 - fraction of the previous output within its slot, 0..1
    float PrevPower = 0;   // Power of the previous filter output
};

extern ChirpSP TheChirpSP;
