// What the receiver's window tests run against: a temporary folder as the current directory
// (with the sounder file), temporary registry hives, substituted clocks, the scripted dialog
// host, an in-process sound source, and the nine forms made as WinMain makes them.
#pragma once

#include "ChirpsU.h"
#include "testing/form_render.h"
#include "testing/scripted_dialog_host.h"
#include "waveinprocess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Texts print as texts in failure reports.
inline void PrintTo(const AnsiString& s, std::ostream* os) {
    *os << '"' << s << '"';
}

namespace rx {

namespace fs = std::filesystem;

// A sound device that cannot be opened (no card, or one held by another program).
class UnavailableSource : public WaveSource {
public:
    UnavailableSource(MMRESULT code, std::string text) : code_(code), text_(std::move(text)) {}
    WaveStatus Open(const WAVEFORMATEX&) override { return {code_, text_}; }
    void Close() override {}
    WaveStatus Start() override { return {}; }
    void Stop() override {}
    WaveStatus Read(void*, std::size_t, std::size_t& got) override {
        got = 0;
        return {};
    }
    void Wake() override {}

private:
    MMRESULT code_;
    std::string text_;
};

std::string Slurp(const fs::path& p);
void Spit(const fs::path& p, const std::string& text);

class ReceiverTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The nine forms into their global pointers, in WinMain's order (the main window's
    // creation handler runs as it is made). Not shown.
    void CreateForms();
    // Closes the main window if it is open and destroys the forms.
    void DestroyForms();

    // Sound for the next waveInOpen: a silent source, a signal, or a device that fails.
    void UseSilence(WavePacing pacing = WavePacing::Lossless);
    void UseSignal(WaveSignal signal, WavePacing pacing);
    void UseUnavailableDevice(MMRESULT code, const std::string& text);

    // The lines of the detect log window, oldest first.
    std::vector<std::string> LogLines() const;
    // Runs the event loop until done() or maxMs.
    bool Pump(const std::function<bool()>& done, int maxMs = 5000);

    // The user hive as text, for a look at what was written.
    std::string UserHiveText() const { return Slurp(userHive); }

    fs::path dir;
    fs::path userHive;
    fs::path machineHive;
    std::unique_ptr<vcl::testing::ScriptedDialogHost> dialogs;
    std::shared_ptr<InProcessWaveSource> source;
    std::atomic<std::uint32_t> tick{1000}; // the substituted GetTickCount, ms

private:
    fs::path oldCwd_;
};

// For its lifetime the process acts as an ordinary user, to whom files and folders with their
// write permission removed are closed: a root process takes the identity "nobody" (effective ids
// only, given back at the end); any other process is such a user already. Active() is false
// when a root process could not change identity.
class Unprivileged {
public:
    Unprivileged();
    ~Unprivileged();
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;
    bool Active() const { return active_; }

private:
    bool switched_ = false;
    bool active_ = false;
};

// Puts the processing objects back to their state at program start.
void ResetProcessingObjects();

} // namespace rx
