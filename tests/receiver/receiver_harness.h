// What the receiver's window tests run against: a temporary folder as the current directory
// (with the sounder file), temporary registry hives, substituted clocks, the scripted dialog
// host, an in-process sound source, and the nine forms made as WinMain makes them.
#pragma once

#include "ChirpsU.h"
#include "receiver_forms.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "systime.h"
#include "testing/form_render.h"
#include "testing/scripted_dialog_host.h"
#include "wavefailing.h"
#include "waveinprocess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Texts print as texts in failure reports.
inline void PrintTo(const AnsiString& s, std::ostream* os) {
    *os << '"' << s << '"';
}

namespace rx {

namespace fs = std::filesystem;

using support::Slurp;
using support::Spit;
using support::Unprivileged;

// Waits (bounded) until the device under `source` has taken its audio up to frame `position` and
// waits for more: what came due was delivered, or dropped for want of a header, and the buffers it
// filled are posted.
bool AwaitDevice(const InProcessWaveSource& source, std::uint64_t position,
                 std::chrono::milliseconds limit = std::chrono::seconds(60));

class ReceiverTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The nine forms into their global pointers, in WinMain's order (the main window's
    // creation handler runs as it is made). Not shown.
    void CreateForms();
    // Closes the main window if it is open and destroys the forms (DestroyChirpsForms).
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

    // What SetUp starts from; a derived fixture may change them before it calls SetUp.
    fs::path soundersFile;                            // empty: the receiver fixture's file
    SYSTEMTIME startTime{2024, 3, 0, 17, 9, 5, 7, 0}; // what the substituted clock says
    std::string tempPrefix = "ionarvo-rx-";           // of the temporary folder, in /tmp

private:
    std::optional<support::TempDir> temp_;
    fs::path oldCwd_;
};

// Runs the receiver's WinMain with inside called once from within its message loop. A loop that
// does not start, or still runs after maxMs of the wall clock, is ended and fails the test, saying
// what it waited for. Returns WinMain's result (-1 when it did not run).
int RunWinMainWithin(const std::function<void()>& inside, int maxMs, const std::string& waitedFor);

// Sound in real time on a clock the test moves, with the main window open and showing; the test
// hands each buffer message to the main window itself, so the capture ring's state at every
// handling is known.
class SteppedCaptureTest : public ReceiverTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Lets `buffers` buffers of sound come due and waits (bounded) until the device has taken
    // them.
    void Advance(double buffers);
    // Hands the oldest posted buffer to the main window; false when none came within waitMs.
    bool Next(int waitMs = 2000);
    // Hands over what is still posted, until nothing comes for a while.
    void Drain();

    std::atomic<std::uint64_t> nowUs{0}; // the sound card's clock
};

} // namespace rx
