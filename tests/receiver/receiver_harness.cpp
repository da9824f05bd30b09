/*
 * Builds and removes the receiver's test environment, and the stepped-capture fixture on top of
 * it. SetUp points both registry hives into a fresh temporary folder, copies the sounder file
 * there and makes that folder the current directory. It then replaces the system clock with
 * startTime and the tick counter with the tick field, and resets the processing objects. TearDown
 * undoes these largely in reverse, forms first. SteppedCaptureTest drives a real-time silent
 * source from its own nowUs clock and leaves buffer messages in the process-wide queue, where Next
 * hands them one at a time to the main window.
 */
#include "receiver_harness.h"

#include "ChDetU.h"
#include "ChirpsMain.h"
#include "messages.h"
#include "posting.h"
#include "registry.h"
#include "support/wait.h"

#include <cmath>

namespace rx {

bool AwaitDevice(const InProcessWaveSource& source, std::uint64_t position,
                 std::chrono::milliseconds limit) {
    // Reaching the position is not enough: the device must also be waiting for more, so the
    // buffers it filled are already posted. The condition is polled every 100 µs until the limit
    // runs out.
    return support::WaitUntil([&] { return source.Position() >= position && source.AwaitsAudio(); },
                              limit, std::chrono::microseconds(100));
}

void ReceiverTest::SetUp() {
    vcl::testing::EnsureApplication();
    temp_.emplace(tempPrefix);
    dir = temp_->Path();
    userHive = dir / "user" / "user.reg";
    machineHive = dir / "machine" / "machine.reg";
    fs::create_directories(userHive.parent_path());
    fs::create_directories(machineHive.parent_path());
    SetRegistryHivePath(HKEY_CURRENT_USER, userHive.string());
    SetRegistryHivePath(HKEY_LOCAL_MACHINE, machineHive.string());
    if (soundersFile.empty())
        soundersFile = fs::path(IONARVO_TEST_DATA) / "receiver" / "Sounders.txt";
    fs::copy_file(soundersFile, dir / "Sounders.txt");
    oldCwd_ = fs::current_path();
    fs::current_path(dir);
    // startTime is captured by value, so changing it after SetUp does not move the clock. The tick
    // source reads the atomic on every call, so tests can move it freely.
    SetSystemTimeSource([now = startTime](SYSTEMTIME* t) { *t = now; });
    SetTickCountSource([this] { return tick.load(); });
    dialogs = std::make_unique<vcl::testing::ScriptedDialogHost>();
    ResetProcessingObjects();
}

void ReceiverTest::TearDown() {
    // The forms go first, while the wave source still exists, because DestroyChirpsForms closes
    // the main window's sound if it is open.
    DestroyForms();
    SetWaveSource(nullptr);
    source.reset();
    ResetProcessingObjects();
    dialogs.reset();
    SetSystemTimeSource({});
    SetTickCountSource({});
    SetRegistryHivePath(HKEY_CURRENT_USER, "");
    SetRegistryHivePath(HKEY_LOCAL_MACHINE, "");
    fs::current_path(oldCwd_);
    // The temporary folder goes last, after the working directory has been moved back out of it.
    temp_.reset();
}

void ReceiverTest::CreateForms() {
    CreateChirpsForms();
}

void ReceiverTest::DestroyForms() {
    DestroyChirpsForms();
}

void ReceiverTest::UseSilence(WavePacing pacing) {
    UseSignal([](std::uint64_t, std::int16_t* out, std::size_t frames,
                 unsigned channels) { std::fill(out, out + frames * channels, std::int16_t{0}); },
              pacing);
}

void ReceiverTest::UseSignal(WaveSignal signal, WavePacing pacing) {
    source = std::make_shared<InProcessWaveSource>(std::move(signal), pacing);
    SetWaveSource(source);
}

void ReceiverTest::UseUnavailableDevice(MMRESULT code, const std::string& text) {
    // The failing device is not an InProcessWaveSource, so source is left empty while it is in
    // use.
    source.reset();
    SetWaveSource(std::make_shared<FailingWaveSource>(WaveStatus{code, text}, WaveStatus{}));
}

std::vector<std::string> ReceiverTest::LogLines() const {
    std::vector<std::string> lines;
    // Empty when the detect form has not been made.
    if (!DetectForm) return lines;
    TStrings* l = DetectForm->DetectBox->Lines();
    for (int i = 0; i < l->Count(); ++i)
        lines.push_back(l->Strings(i));
    return lines;
}

bool ReceiverTest::Pump(const std::function<bool()>& done, int maxMs) {
    return vcl::testing::PumpUntil(done, maxMs);
}

void SteppedCaptureTest::SetUp() {
    ReceiverTest::SetUp();
    UseSilence(WavePacing::RealTime);
    source->SetClock([this] { return nowUs.load(); });
    CreateForms();
    SetMessagePoster({}); // messages wait in the process-wide queue for Next()
    ChirpForm->Show();
    ASSERT_TRUE(ChirpForm->AudioOpen);
}

void SteppedCaptureTest::TearDown() {
    vcl::InstallMessageDelivery();
    ReceiverTest::TearDown();
}

void SteppedCaptureTest::Advance(double buffers) {
    // One buffer is 1024 frames at 11025 Hz, about 92879.8 µs. For example, Advance(1.5) wants
    // 1536 more frames and moves the clock by ceil(139319.7) = 139320 µs.
    constexpr double kUsPerBuffer = 1024 * 1e6 / 11025;
    const std::uint64_t want = source->Position() + static_cast<std::uint64_t>(buffers * 1024);
    // Rounding up makes the clock reach at least the time of the last wanted frame.
    nowUs += static_cast<std::uint64_t>(std::ceil(buffers * kUsPerBuffer));
    // Until the device has handed on what came due, so that its buffers wait to be taken.
    AwaitDevice(*source, want, std::chrono::seconds(10));
    // AwaitDevice's result is not checked, so this assertion reports a device that fell short.
    ASSERT_GE(source->Position(), want);
}

bool SteppedCaptureTest::Next(int waitMs) {
    HWND hwnd = nullptr;
    TMessage msg;
    if (!GetPostedMessage(hwnd, msg, waitMs)) return false;
    // Every buffer message is expected to be addressed to the main window.
    EXPECT_EQ(hwnd, ChirpForm->Handle());
    ChirpForm->Dispatch(&msg);
    return true;
}

void SteppedCaptureTest::Drain() {
    // A 200 ms stretch with nothing arriving counts as the end.
    while (Next(200)) {
    }
}

int RunWinMainWithin(const std::function<void()>& inside, int maxMs, const std::string& waitedFor) {
    int result = -1;
    // maxMs / 1000 is integer division, so the failure text gives whole seconds: 2500 ms shows as
    // 2 s.
    EXPECT_TRUE(vcl::testing::RunLoopWithin([&] { result = WinMain(nullptr, nullptr, nullptr, 0); },
                                            inside, maxMs))
        << "WinMain's loop did not run, or still ran " << maxMs / 1000 << " s on: " << waitedFor;
    return result;
}

} // namespace rx
