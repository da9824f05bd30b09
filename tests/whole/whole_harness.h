// Whole-program runs of the receiver: WinMain itself, on the offscreen platform, with temporary
// registry hives, a sounder file, substituted clocks, the scripted dialog host, a pseudo-terminal
// as the GPS port and a synthesized sound source.
//
// The program's message loop runs as in a user's session; the test's script runs inside it and
// hands the captured buffers to the main window itself, one at a time, so that the NMEA
// sentences, the millisecond counter and (for a paced source) the sound card's clock stay in step
// with the audio that has been processed, however fast or slow the machine is: the time is the
// audio's own, as the device reports it, and the audio waits for the device and the port.
#pragma once

#include "messages.h"
#include "pty_port.h"
#include "receiver_harness.h"
#include "support/scoped_env.h"
#include "synth.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace whole {

namespace fs = std::filesystem;
using rx::Slurp;

std::vector<std::string> SplitCrlf(const std::string& text); // lines of a CR LF text file

// One detect-log line of a detection, taken apart.
struct DetectionLine {
    int H = 0, M = 0, S = 0; // time heard, receiver clock
    double SweepS = 0;       // sweep start, s of the day
    double LevelDb = 0;      // level + 63.75 dB
    bool Matched = false;    // the tail is there
    int Period = 0;          // s
    double ChirptimeS = 0;   // s
    std::string Name;
};
bool ParseDetection(const std::string& line, DetectionLine& out);

// The detections among `lines` logged while the timing was locked (from "Timing now locked" to the
// next "Warning: Timing out of lock!"): how many lie on a sweep of the scene's first `spanS`
// seconds by the receiver's time of day (within kGridS of the sweep's start plus its path's
// delay), and those on none, with how far they lie from the nearest.
struct OnSweeps {
    int on = 0;
    std::vector<std::string> off;
};
OnSweeps DetectionsOnSweeps(const synth::Scene& s, std::span<const std::string> lines,
                            double spanS);

// The receiver harness's session (folder, hives, clocks, dialog host, sound source, forms) with
// the sounder file and start time of these runs.
class WholeProgram : public rx::ReceiverTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sound from a synthesized scene, produced on the capture thread as buffers are asked for.
    void UseScene(const synth::Scene& scene, WavePacing pacing);
    // The first loopS seconds of the scene (whole seconds, with a sound card at exactly 11025 Hz,
    // so that the loop joins seamlessly), played over and over from memory. The scene's left
    // noise is added afresh, so that no noise peak comes back with the loop like a sounder.
    void UseLoop(const synth::Scene& scene, int loopS);
    // Per-user settings written before the program starts (the program finds them in the hive).
    void StoreGpsSettings(double rxFreqKHz, double rxDelayMs, const std::string& station);

    // Runs WinMain; script runs inside its message loop and closes the main window when done
    // (if it does not, the harness closes it). Returns WinMain's result. A run whose loop does not
    // start, or still runs after runLimitMs of the wall clock, is ended and fails the test.
    int RunProgram(const std::function<void()>& script);
    int runLimitMs = 10 * 60 * 1000;

    // Hands captured buffers to the main window until done() holds after one, or `seconds` of
    // audio have passed. While NMEA is on, the GPS receiver's sentence for each true second comes
    // 0.3 s after the second: it is in the port before the buffer it came during is handled.
    // Returns false if the device stopped delivering.
    bool Play(double seconds, const std::function<bool()>& done = {});
    // True time of the audio handled so far, s.
    double AudioTime() const;

    // Paced sources only: the card records, while the program handles no buffer, until it leads
    // the handled audio by this many buffers. Beyond the ring's 64 the audio is lost.
    void LeadBuffers(int buffers);
    // Paced sources only: the card leaves out `frames` frames and says so, as after a suspend and
    // resume; the device has handed back its buffers when this returns.
    void LoseAudio(std::uint64_t frames);

    std::unique_ptr<PtyPort> pty;
    std::unique_ptr<synth::Generator> generator;
    synth::Scene scene;
    bool nmea = true;
    bool paced = false;
    // Signal frame index at the end of the audio handled so far: the device's for the test source
    // (frames it dropped or left out included), counted for a sound card.
    std::uint64_t audioFrames = 0;
    int waitMs = 10000;                // how long Play waits for a buffer
    std::function<void()> afterBuffer; // runs after each handled buffer

private:
    // A message as posted, with the source's position then: the end of a buffer's audio.
    struct Posted {
        HWND hwnd = nullptr;
        TMessage msg;
        std::uint64_t position = 0;
    };
    // Buffers posted and not yet handed to the window.
    std::size_t Held();
    // The oldest posted message, waiting up to waitMs; a paced card records first when none waits.
    bool Take(Posted& p);
    // The paced card records `buffers` more buffers; returns once the device has delivered them,
    // or dropped what found no header.
    void Record(int buffers);
    // The GPS receiver's RMC sentence for a true second, into the receiver's port.
    void SendSentence(long second);

    std::mutex postedMutex_;
    std::condition_variable postedArrived_;
    std::deque<Posted> posted_;            // posted, not yet handed to the window
    std::atomic<std::uint64_t> cardUs_{0}; // the paced source's clock
    std::uint64_t cardFrames_ = 0;         // what that clock has made due since the start
    std::uint64_t buffersHandled_ = 0;
    std::vector<std::int16_t> loop_;
    long nextSentence_ = 0;
};

// The process's resident memory, kB.
long ResidentKb();

// A scene's first `seconds` as a 16-bit stereo WAV file at 11025 Hz.
void WriteSceneWav(const fs::path& p, const synth::Scene& s, double seconds);

// A private PulseAudio daemon for one test, as on a user's desktop (pulse_session.sh): a null
// sink "ionarvo" as the default sink, its monitor as the default source, which the program's
// ALSA capture records; this process talks to it from construction on. Stopped with the object,
// which puts the environment back, so that a later session is not looked for at this one's.
class PulseSession {
public:
    explicit PulseSession(const fs::path& dir);
    ~PulseSession();
    PulseSession(const PulseSession&) = delete;
    PulseSession& operator=(const PulseSession&) = delete;
    // pulseaudio and paplay are installed.
    static bool Installed();
    bool Started() const { return started_; }
    // Plays a WAV file into the null sink, in the background.
    bool Play(const fs::path& wav) const;

private:
    int Script(const std::string& what) const;
    fs::path dir_;
    bool started_ = false;
    std::optional<support::ScopedEnv> runtimeDir_, server_;
};

// The whole process stops (as SIGSTOP stops it, on a machine that swaps) `afterS` seconds from
// now, for `seconds`, then runs on.
void StopProcessSoon(double afterS, double seconds);

} // namespace whole
