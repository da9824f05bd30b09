#include "whole_harness.h"

#include "ChirpsMain.h"
#include "messages.h"
#include "posting.h"
#include "registry.h"
#include "support/wait.h"
#include "support/wav.h"

#include <QTimer>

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

bool ParseDetection(const std::string& line, DetectionLine& out) {
    static const std::regex re(
        R"((\d\d):(\d\d):(\d\d)  (\d{5}\.\d{4})  (-?\d\d\.\d)(?: (\d+) (\d+\.\d{4}) (.*))?)");
    std::smatch m;
    if (!std::regex_match(line, m, re)) return false;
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

long ResidentKb() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void WriteSceneWav(const fs::path& p, const synth::Scene& s, double seconds) {
    synth::Generator gen(s);
    support::WriteWav(p, 11025, 2, static_cast<std::uint32_t>(seconds * 11025),
                      [&](std::uint64_t, std::int16_t* out, std::uint32_t frames) {
                          gen.Next(out, static_cast<int>(frames));
                      });
}

PulseSession::PulseSession(const fs::path& dir) : dir_(dir) {
    started_ = Script("start") == 0;
    if (!started_) return;
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + (dir_ / "pulse" / "native").string()).c_str(), 1);
}

PulseSession::~PulseSession() {
    if (started_) Script("stop");
}

bool PulseSession::Installed() {
    return std::system("command -v pulseaudio >/dev/null 2>&1 && command -v paplay >/dev/null "
                       "2>&1") == 0;
}

bool PulseSession::Play(const fs::path& wav) const {
    const std::string cmd = "paplay --device=ionarvo '" + wav.string() + "' &";
    return std::system(cmd.c_str()) == 0;
}

int PulseSession::Script(const std::string& what) const {
    std::string cmd = std::string(WHOLE_DATA) + "/pulse_session.sh " + what + ' ' + dir_.string();
    if (what == "start") cmd += ' ' + std::to_string(getpid());
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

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
    // Posted buffers wait in the process-wide queue; the script hands them over itself.
    SetMessagePoster({});
}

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
            while (static_cast<std::uint64_t>(generator->FramesDone()) < first) {
                const auto n = std::min<std::uint64_t>(
                    4096, first - static_cast<std::uint64_t>(generator->FramesDone()));
                skip.resize(2 * n);
                generator->Next(skip.data(), static_cast<int>(n));
            }
            generator->Next(out, static_cast<int>(frames));
        },
        pacing);
    if (paced) source->SetClock([this] { return cardUs.load(); });
    SetWaveSource(source);
    nextSentence_ = static_cast<long>(std::floor(s.StartS)) + 1;
}

void WholeProgram::UseLoop(const synth::Scene& s, int loopS) {
    scene = s;
    generator = std::make_unique<synth::Generator>(s);
    const std::size_t frames = static_cast<std::size_t>(loopS) * 11025;
    loop_.resize(2 * frames);
    synth::Scene quiet = s;
    quiet.NoiseRms = 0;
    synth::Generator(quiet).Next(loop_.data(), static_cast<int>(frames));
    paced = false;
    const double noise = s.NoiseRms * 32768.0;
    source = std::make_shared<InProcessWaveSource>(
        [this, frames, noise, rng = std::mt19937(s.Seed),
         gauss = std::normal_distribution<float>(0.0f, 1.0f)](
            std::uint64_t first, std::int16_t* out, std::size_t n, unsigned) mutable {
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t f = (first + i) % frames;
                const double v = loop_[2 * f] + noise * gauss(rng);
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

int WholeProgram::RunProgram(const std::function<void()>& script) {
    framesHandled = 0;
    framesDropped = 0;
    buffersHandled = 0;
    nextSentence_ = static_cast<long>(std::floor(scene.StartS)) + 1;
    if (paced) {
        cardUs = 0;
        source->SetClock([this] { return cardUs.load(); });
    }
    QTimer::singleShot(0, [&] {
        script();
        if (ChirpForm && Application->MainForm() == ChirpForm && !Application->Terminated())
            ChirpForm->Close();
    });
    return WinMain(nullptr, nullptr, nullptr, 0);
}

double WholeProgram::AudioTime() const {
    return generator->FrameTime(static_cast<std::int64_t>(framesHandled + framesDropped));
}

void WholeProgram::AdvanceCard() {
    // The card has recorded `lead` buffers beyond what was handled.
    const std::uint64_t frames = framesHandled + framesDropped + 1024ull * lead;
    const std::uint64_t us = frames * 1000000ull / 11025ull + 1;
    if (us > cardUs) cardUs = us;
}

void WholeProgram::LeadBuffers(int buffers) {
    lead = buffers;
    AdvanceCard();
    // Let the device take everything that came due, and deliver or drop it, before the script
    // goes on.
    if (source) {
        const std::uint64_t due = framesHandled + framesDropped + 1024ull * lead;
        EXPECT_TRUE(
            support::WaitUntil([&] { return source->Position() >= due && source->AwaitsAudio(); },
                               std::chrono::seconds(30)));
    }
}

bool WholeProgram::Play(double seconds, const std::function<bool()>& done) {
    const double until = AudioTime() + seconds;
    while (AudioTime() < until) {
        if (paced) AdvanceCard();
        HWND hwnd = nullptr;
        TMessage msg;
        if (!GetPostedMessage(hwnd, msg, waitMs)) return false;
        if (!ChirpForm || hwnd != ChirpForm->Handle()) continue;
        const auto* header = reinterpret_cast<const WAVEHDR*>(msg.LParam);
        const bool counts = ChirpForm->AudioOpen && !ChirpForm->Stopped;
        const DWORD recorded = header->dwBytesRecorded;
        ChirpForm->Dispatch(&msg);
        if (counts) {
            framesHandled += recorded / 4;
            ++buffersHandled;
        }
        tick = 1000 + static_cast<std::uint32_t>(
                          static_cast<double>(framesHandled + framesDropped) * 1000.0 / 11025.0);
        const double now = AudioTime();
        while (nmea && pty && nextSentence_ + 0.3 <= now) {
            const long day = ((nextSentence_ % 86400) + 86400) % 86400;
            const std::string line = Rmc(day / 3600, day / 60 % 60, day % 60);
            // The pty hands bytes on asynchronously; at many times real time the sentence
            // must be there before the next buffer's poll, as it would be on a real port.
            const int before = pty->Queued();
            if (write(pty->Master(), line.data(), line.size()) < 0 && errno != EAGAIN) nmea = false;
            if (before >= 0) {
                const int want = before + static_cast<int>(line.size());
                support::WaitUntil(
                    [&] {
                        const int queued = pty->Queued();
                        return queued < 0 || queued >= want;
                    },
                    std::chrono::milliseconds(100), std::chrono::microseconds(100));
            }
            ++nextSentence_;
        }
        if (buffersHandled % 64 == 0) Application->ProcessMessages();
        if (afterBuffer) afterBuffer();
        if (done && done()) return true;
        if (!ChirpForm || !ChirpForm->AudioOpen) return false;
    }
    return true;
}

} // namespace whole
