/*
 * Drives the whole program from a test and reads back what it wrote. The fixture replaces message
 * posting, so each buffer the sound device posts waits in a queue together with the source's
 * position at that moment. Play then takes the buffers one at a time and dispatches them to the
 * main form. After each buffer it moves the audio clock and the millisecond tick on, and it feeds
 * due NMEA sentences through a pseudo-terminal. A test chooses its audio with UseScene, UseLoop or
 * SetWaveSource, stores its settings, and then calls RunProgram with a script that calls Play. The
 * free helpers split and parse the log, measure resident memory, write a scene to a WAV file and
 * run a private PulseAudio server.
 */
#include "whole_harness.h"

#include "messages.h"
#include "posting.h"
#include "registry.h"
#include "support/wait.h"
#include "support/wav.h"
#include "whole_scene.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace whole {

// A text that ends in CRLF gives no empty last line: "a\r\nb\r\n" gives {"a","b"}, "a\r\nb" gives
// the same, and an empty text gives no lines.
std::vector<std::string> SplitCrlf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos) break;
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    if (from < text.size()) lines.push_back(text.substr(from)); // an unterminated tail
    return lines;
}

// Event lines such as "Timing now locked" fail the match and return false. A detection with no
// matched row has only its time, sweep start and level.
bool ParseDetection(const std::string& line, DetectionLine& out) {
    static const std::regex re(
        R"((\d\d):(\d\d):(\d\d)  (\d{5}\.\d{4})  (-?\d\d\.\d)(?: (\d+) (\d+\.\d{4}) (.*))?)");
    std::smatch m;
    if (!std::regex_match(line, m, re)) return false;
    // Clears the previous call's fields, so an unmatched line leaves Period, ChirptimeS and Name
    // at their defaults.
    out = DetectionLine{};
    out.H = std::stoi(m[1]);
    out.M = std::stoi(m[2]);
    out.S = std::stoi(m[3]);
    out.SweepS = std::stod(m[4]);
    out.LevelDb = std::stod(m[5]);
    out.Matched = m[6].matched;
    if (out.Matched) {
        out.Period = std::stoi(m[6]);
        out.ChirptimeS = std::stod(m[7]);
        out.Name = m[8];
    }
    return true;
}

// Judges only the detections logged between a "Timing now locked" line and the next out-of-lock
// warning. Each one is compared with the nearest expected sweep in the first spanS seconds of the
// scene.
OnSweeps DetectionsOnSweeps(const synth::Scene& s, std::span<const std::string> lines,
                            double spanS) {
    const auto arrivals = synth::Arrivals(s, s.StartS, s.StartS + spanS);
    OnSweeps result;
    bool locked = false;
    for (const std::string& l : lines) {
        if (l == "Timing now locked") locked = true;
        if (l == "Warning: Timing out of lock!") locked = false;
        DetectionLine d;
        if (!locked || !ParseDetection(l, d)) continue;
        // If there are no arrivals, nearest stays huge, so every locked detection is listed as
        // off.
        double nearest = 1e9;
        for (const auto& a : arrivals)
            nearest = std::min(nearest, std::fabs(d.SweepS - ExpectedSweepOfDayMs(s, a) / 1000));
        if (nearest < kGridS)
            ++result.on;
        else
            result.off.push_back(l + " (" + std::to_string(nearest) + " s off)");
    }
    return result;
}

// The second field of statm is the number of resident pages. With 4096-byte pages each page counts
// as 4 kB. If the file cannot be read, the result is 0.
long ResidentKb() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Writes 11025 Hz stereo audio, with the frame count truncated. The generator fills the chunks in
// order, so the position argument is not used.
void WriteSceneWav(const fs::path& p, const synth::Scene& s, double seconds) {
    synth::Generator gen(s);
    support::WriteWav(p, 11025, 2, static_cast<std::uint32_t>(seconds * 11025),
                      [&](std::uint64_t, std::int16_t* out, std::uint32_t frames) {
                          gen.Next(out, static_cast<int>(frames));
                      });
}

// The environment is set only when the start script succeeded. PulseAudio clients of this process
// then use the session's socket and runtime directory.
PulseSession::PulseSession(const fs::path& dir) : dir_(dir) {
    started_ = Script("start") == 0;
    if (!started_) return;
    runtimeDir_.emplace("XDG_RUNTIME_DIR", dir_.string());
    server_.emplace("PULSE_SERVER", "unix:" + (dir_ / "pulse" / "native").string());
}

PulseSession::~PulseSession() {
    if (started_) Script("stop");
}

// The command returns 0 only when the shell finds both programs.
bool PulseSession::Installed() {
    return std::system("command -v pulseaudio >/dev/null 2>&1 && command -v paplay >/dev/null "
                       "2>&1") == 0;
}

// The trailing '&' means the call returns once the shell has started playback in the background.
// The result says only that the shell ran, not that playback worked.
bool PulseSession::Play(const fs::path& wav) const {
    const std::string cmd = "paplay --device=ionarvo '" + wav.string() + "' &";
    return std::system(cmd.c_str()) == 0;
}

// Returns the script's exit status, or -1 if the shell did not exit normally. Only "start" is
// given this process's pid.
int PulseSession::Script(const std::string& what) const {
    std::string cmd = std::string(WHOLE_DATA) + "/pulse_session.sh " + what + ' ' + dir_.string();
    if (what == "start") cmd += ' ' + std::to_string(getpid());
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A background shell freezes the whole test process with SIGSTOP and resumes it with SIGCONT. This
// stalls it for seconds of wall-clock time, afterS seconds from now. The outcome is not checked.
void StopProcessSoon(double afterS, double seconds) {
    const std::string pid = std::to_string(getpid());
    const std::string cmd = "(sleep " + std::to_string(afterS) + "; kill -STOP " + pid +
                            "; sleep " + std::to_string(seconds) + "; kill -CONT " + pid +
                            ") >/dev/null 2>&1 &";
    [[maybe_unused]] const int rc = std::system(cmd.c_str());
}

void WholeProgram::SetUp() {
    soundersFile = fs::path(WHOLE_DATA) / "Sounders.txt";
    startTime = SYSTEMTIME{2024, 3, 0, 17, 21, 40, 2, 0};
    tempPrefix = "ionarvo-whole-";
    rx::ReceiverTest::SetUp();
    if (HasFatalFailure()) return;
    pty = std::make_unique<PtyPort>();
    // Sentences the receiver does not take must never hold the test up.
    fcntl(pty->Master(), F_SETFL, fcntl(pty->Master(), F_GETFL) | O_NONBLOCK);
    // Posted buffers wait here, each with the source's position when the device posted it (it
    // posts a buffer before it reads on): the script hands them over itself.
    SetMessagePoster([this](HWND hwnd, const TMessage& msg) {
        // The source is null when real ALSA capture is used, so the position is then 0.
        const std::uint64_t position = source ? source->Position() : 0;
        const std::lock_guard<std::mutex> lock(postedMutex_);
        posted_.push_back({hwnd, msg, position});
        postedArrived_.notify_all();
        return true;
    });
}

// Forms go first. The base TearDown then closes the port, and only after that is the
// pseudo-terminal behind the port released.
void WholeProgram::TearDown() {
    DestroyForms();
    vcl::InstallMessageDelivery();
    rx::ReceiverTest::TearDown(); // closes the port before the pseudo-terminal goes
    pty.reset();
}

void WholeProgram::UseScene(const synth::Scene& s, WavePacing pacing) {
    scene = s;
    generator = std::make_unique<synth::Generator>(s);
    paced = pacing == WavePacing::RealTime;
    source = std::make_shared<InProcessWaveSource>(
        [this](std::uint64_t first, std::int16_t* out, std::size_t frames, unsigned) {
            // Frames the device skipped are produced and thrown away: the signal is a function
            // of the frame index.
            static thread_local std::vector<std::int16_t> skip;
            // Catches the generator up to the device's first frame, 4096 frames at a time. Two
            // samples per frame because the audio is stereo.
            while (static_cast<std::uint64_t>(generator->FramesDone()) < first) {
                const auto n = std::min<std::uint64_t>(
                    4096, first - static_cast<std::uint64_t>(generator->FramesDone()));
                skip.resize(2 * n);
                generator->Next(skip.data(), static_cast<int>(n));
            }
            generator->Next(out, static_cast<int>(frames));
        },
        pacing);
    // With pacing, the device sees only the card time that Record has advanced, not the wall
    // clock.
    if (paced) source->SetClock([this] { return cardUs_.load(); });
    SetWaveSource(source);
    // The first sentence is for the next whole second: a StartS of 81000.4 sends 81001 first.
    nextSentence_ = static_cast<long>(std::floor(s.StartS)) + 1;
}

// Synthesizes loopS seconds once, without noise, and repeats them. With loopS 600 the loop holds
// 6,615,000 frames, so frame 6,615,001 reads loop frame 1. Fresh Gaussian noise is added to the
// first channel on every pass, while the second channel is copied unchanged.
void WholeProgram::UseLoop(const synth::Scene& s, int loopS) {
    scene = s;
    generator = std::make_unique<synth::Generator>(s);
    const std::size_t frames = static_cast<std::size_t>(loopS) * 11025;
    loop_.resize(2 * frames);
    synth::Scene quiet = s;
    quiet.NoiseRms = 0;
    synth::Generator(quiet).Next(loop_.data(), static_cast<int>(frames));
    paced = false;
    // Converts the RMS level to sample counts: 0.05 gives about 1638 counts.
    const double noise = s.NoiseRms * 32768.0;
    source = std::make_shared<InProcessWaveSource>(
        [this, frames, noise, rng = std::mt19937(s.Seed),
         gauss = std::normal_distribution<float>(0.0f, 1.0f)](
            std::uint64_t first, std::int16_t* out, std::size_t n, unsigned) mutable {
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t f = (first + i) % frames;
                const double v = loop_[2 * f] + noise * gauss(rng);
                // Clamped so a noise peak cannot wrap around the int16 range.
                out[2 * i] = static_cast<std::int16_t>(std::clamp(std::lround(v), -32768l, 32767l));
                out[2 * i + 1] = loop_[2 * f + 1];
            }
        },
        WavePacing::Lossless);
    SetWaveSource(source);
}

void WholeProgram::StoreGpsSettings(double rxFreqKHz, double rxDelayMs,
                                    const std::string& station) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Palvenor\\Ionarvo\\1.0", true));
    reg.WriteInteger("Time Ref", nmea ? 1 : 0);
    reg.WriteString("GPS Port", pty->SlavePath());
    reg.WriteFloat("Rx Freq", rxFreqKHz);
    reg.WriteFloat("Rx Delay", rxDelayMs);
    reg.WriteString("Station Name", station);
}

// Every run starts from the source's current position. The card clock restarts at zero, and the
// main form is closed if the script left it open, so the run can end within runLimitMs.
int WholeProgram::RunProgram(const std::function<void()>& script) {
    {
        const std::lock_guard<std::mutex> lock(postedMutex_);
        // Without this, the first Take of a later run would hand over a stale buffer.
        posted_.clear(); // what an earlier run's device handed back at its close
    }
    audioFrames = source ? source->Position() : 0;
    buffersHandled_ = 0;
    nextSentence_ = static_cast<long>(std::floor(scene.StartS)) + 1;
    if (paced) {
        cardFrames_ = 0;
        cardUs_ = 0;
        source->SetClock([this] { return cardUs_.load(); });
    }
    return rx::RunWinMainWithin(
        [&] {
            script();
            if (ChirpForm && Application->MainForm() == ChirpForm && !Application->Terminated())
                ChirpForm->Close();
        },
        runLimitMs, "the program was not closed");
}

double WholeProgram::AudioTime() const {
    return generator->FrameTime(static_cast<std::int64_t>(audioFrames));
}

std::size_t WholeProgram::Held() {
    const std::lock_guard<std::mutex> lock(postedMutex_);
    return posted_.size();
}

// Example: 4 buffers are 4096 frames, and 4096×1e6/11025 rounds down to 371519 µs. The +1 makes it
// 371520 µs, so the truncation never leaves the last frame not yet due.
void WholeProgram::Record(int buffers) {
    // The card's clock moves only here, and the device is waited for: what it delivers and drops
    // depends on the ring alone, never on how fast the threads run.
    const std::uint64_t from = source->Position();
    cardFrames_ += 1024ull * static_cast<std::uint64_t>(buffers);
    cardUs_ = cardFrames_ * 1000000ull / 11025ull + 1;
    source->Wake(); // looks at the clock now rather than at its next poll
    EXPECT_TRUE(rx::AwaitDevice(*source, from + 1024ull * static_cast<std::uint64_t>(buffers)))
        << "the sound device did not take the audio that came due";
}

// Records only the missing buffers: asking for 70 with 3 held records 67, and asking for 2 with 5
// held records none.
void WholeProgram::LeadBuffers(int buffers) {
    const int held = static_cast<int>(Held());
    if (buffers > held) Record(buffers - held);
}

// Waits until the device's position has moved past the skipped frames.
void WholeProgram::LoseAudio(std::uint64_t frames) {
    const std::uint64_t from = source->Position();
    source->Skip(frames);
    EXPECT_TRUE(rx::AwaitDevice(*source, from + frames))
        << "the sound device did not hand back its buffers at the gap";
}

bool WholeProgram::Take(Posted& p) {
    // A paced card records a few buffers whenever the program has handled all it delivered.
    constexpr int kLead = 4;
    // Records only when nothing is held and audio is open and running. This keeps the card a few
    // buffers ahead of the program without outrunning it.
    if (paced && ChirpForm && ChirpForm->AudioOpen && !ChirpForm->Stopped && Held() == 0)
        Record(kLead);
    std::unique_lock<std::mutex> lock(postedMutex_);
    // Returns false after waitMs with nothing posted. Otherwise it takes the oldest buffer first.
    if (!postedArrived_.wait_for(lock, std::chrono::milliseconds(waitMs),
                                 [this] { return !posted_.empty(); }))
        return false;
    p = posted_.front();
    posted_.pop_front();
    return true;
}

void WholeProgram::SendSentence(long second) {
    // Wraps any second into the day, negative ones too: -1 becomes 86399, which is 23:59:59.
    const long day = ((second % 86400) + 86400) % 86400;
    const std::string line = Rmc(day / 3600, day / 60 % 60, day % 60);
    const int before = pty->Queued();
    const ssize_t sent = write(pty->Master(), line.data(), line.size());
    if (sent < 0) {
        // A full port (EAGAIN) drops only this sentence. Any other write error stops NMEA for the
        // rest of the run.
        if (errno != EAGAIN) nmea = false;
        return; // a full port: the receiver takes no sentences now
    }
    if (before < 0) return; // no one holds the port
    // The pty hands bytes on in the background; the audio waits until the receiver's port holds
    // the sentence, however long that takes on a loaded machine.
    const int want = before + static_cast<int>(sent);
    EXPECT_TRUE(support::WaitUntil(
        [&] {
            const int queued = pty->Queued();
            return queued < 0 || queued >= want;
        },
        std::chrono::seconds(60), std::chrono::microseconds(100)))
        << "the sentence never reached the receiver's port";
}

// Returns false on a timeout or when audio closes, and true when the span is played or done()
// holds. Messages for other windows are dropped.
bool WholeProgram::Play(double seconds, const std::function<bool()>& done) {
    const double until = AudioTime() + seconds;
    while (AudioTime() < until) {
        Posted p;
        if (!Take(p)) return false;
        if (!ChirpForm || p.hwnd != ChirpForm->Handle()) continue;
        const auto* header = reinterpret_cast<const WAVEHDR*>(p.msg.LParam);
        const bool counts = ChirpForm->AudioOpen && !ChirpForm->Stopped;
        if (counts) {
            // Without a source, each stereo 16-bit frame is 4 bytes, so a 4096-byte buffer adds
            // 1024 frames.
            audioFrames = source ? p.position : audioFrames + header->dwBytesRecorded / 4;
            // What the GPS receiver sent while this buffer's audio came in waits in the port.
            while (nmea && pty && nextSentence_ + 0.3 <= AudioTime())
                SendSentence(nextSentence_++);
        }
        ChirpForm->Dispatch(&p.msg);
        if (counts) ++buffersHandled_;
        // The tick starts at 1000 and follows the audio: after 11025 frames it is 2000. An
        // afterBuffer hook can override it.
        tick =
            1000 + static_cast<std::uint32_t>(static_cast<double>(audioFrames) * 1000.0 / 11025.0);
        if (buffersHandled_ % 64 == 0) Application->ProcessMessages();
        if (afterBuffer) afterBuffer();
        if (done && done()) return true;
        if (!ChirpForm || !ChirpForm->AudioOpen) return false;
    }
    return true;
}

} // namespace whole
