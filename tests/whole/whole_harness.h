// Whole-program runs of the receiver: WinMain itself, on the offscreen platform, with temporary
// registry hives, a sounder file, substituted clocks, the scripted dialog host, a pseudo-terminal
// as the GPS port and a synthesized sound source.
//
// The program's message loop runs as in a user's session; the test's script runs inside it and
// hands the captured buffers to the main window itself, one at a time, so that the NMEA
// sentences, the millisecond counter and (for a paced source) the sound card's clock stay in step
// with the audio that has been processed, however fast the machine is.
#pragma once

#include "pty_port.h"
#include "receiver_harness.h"
#include "synth.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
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
    // (if it does not, the harness closes it). Returns WinMain's result.
    int RunProgram(const std::function<void()>& script);

    // Hands captured buffers to the main window until done() holds after one, or `seconds` of
    // audio have passed. While NMEA is on, the GPS receiver's sentence for each true second goes
    // into the pty 0.3 s after the second. Returns false if the device stopped delivering.
    bool Play(double seconds, const std::function<bool()>& done = {});
    // True time of the audio handled so far, s.
    double AudioTime() const;

    // Paced sources only: the sound card's clock leads the handled audio by this many buffers.
    // Moving it far ahead without handling buffers overruns the ring (audio is lost).
    void LeadBuffers(int buffers);

    std::unique_ptr<PtyPort> pty;
    std::unique_ptr<synth::Generator> generator;
    synth::Scene scene;
    bool nmea = true;
    bool paced = false;
    std::uint64_t framesHandled = 0; // frames handed to the main window
    std::uint64_t framesDropped = 0; // frames the device dropped (paced source, known to the test)
    std::uint64_t buffersHandled = 0;
    std::atomic<std::uint64_t> cardUs{0}; // the paced source's clock
    int lead = 4;                         // buffers the card's clock runs ahead
    int waitMs = 10000;                   // how long Play waits for a buffer
    std::function<void()> afterBuffer;    // runs after each handled buffer

private:
    void AdvanceCard();
    std::vector<std::int16_t> loop_;
    long nextSentence_ = 0;
};

// The process's resident memory, kB.
long ResidentKb();

// A scene's first `seconds` as a 16-bit stereo WAV file at 11025 Hz.
void WriteSceneWav(const fs::path& p, const synth::Scene& s, double seconds);

// A private PulseAudio daemon for one test, as on a user's desktop (pulse_session.sh): a null
// sink "ionarvo" as the default sink, its monitor as the default source, which the program's
// ALSA capture records; this process talks to it from construction on. Stopped with the object.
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
};

// The whole process stops (as SIGSTOP stops it, on a machine that swaps) `afterS` seconds from
// now, for `seconds`, then runs on.
void StopProcessSoon(double afterS, double seconds);

} // namespace whole
