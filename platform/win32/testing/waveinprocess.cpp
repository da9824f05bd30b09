/*
 * Implements the test wave source: frames come from a signal callback or from a 16-bit stereo WAV
 * file, and Read hands them out on demand or paced in real time. One mutex guards all state;
 * Resume, Skip, Vanish, Wake, SetClock and Start notify a condition variable, and Read loops,
 * checking vanish, a pending skip and a wake before it tries to deliver, then waits. Real-time
 * pacing maps microseconds linearly to frame indexes from the anchor baseTime_ and basePosition_,
 * which Start and SetClock reset.
 */
#include "waveinprocess.h"

#include "wavefile.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

// Produce copies file bytes straight into int16_t samples, and WAV data is little-endian.
static_assert(std::endian::native == std::endian::little, "sound data is copied as it lies");

namespace {

// Longest wait before a substituted clock is looked at again.
constexpr std::uint64_t kClockPollUs = 5000;
// Longest wait on the monotonic clock; every change of state wakes the wait anyway.
constexpr std::uint64_t kIdleWaitUs = 100000;

std::uint64_t MonotonicUs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

} // namespace

InProcessWaveSource::InProcessWaveSource(WavePacing pacing) : pacing_(pacing) {}

InProcessWaveSource::InProcessWaveSource(WaveSignal signal, WavePacing pacing)
    : pacing_(pacing), signal_(std::move(signal)) {}

InProcessWaveSource::~InProcessWaveSource() = default;

// Any failure returns a null pointer and, when error is given, stores the path followed by the
// reason.
std::shared_ptr<InProcessWaveSource>
InProcessWaveSource::FromWavFile(const std::string& path, WavePacing pacing, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return std::shared_ptr<InProcessWaveSource>();
    };
    auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file) return fail("cannot be opened");
    WavFileFormat format;
    std::string why;
    if (!ReadWavHeader(*file, format, why)) return fail(why);
    if (format.formatTag != 1 || format.bitsPerSample != 16 || format.channels != 2 ||
        format.blockAlign != 4)
        return fail("not 16-bit PCM stereo");
    if (format.rate == 0) return fail("no sample rate");
    // The constructor is private, so make_shared cannot reach it; the signal stays empty, and
    // Produce never calls it while file_ is set.
    std::shared_ptr<InProcessWaveSource> source(new InProcessWaveSource(pacing));
    source->file_ = std::move(file);
    source->fileDataOffset_ = format.dataOffset;
    source->fileFrames_ = format.frames;
    source->fileRate_ = format.rate;
    return source;
}

void InProcessWaveSource::SetClock(std::function<std::uint64_t()> nowUs) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Keep the pacing where it stands across the change of clock.
    const std::uint64_t due = running_ ? DueFrames(Now()) : 0;
    clock_ = std::move(nowUs);
    if (running_) {
        baseTime_ = Now();
        basePosition_ = due;
    }
    changed_.notify_all();
}

std::uint64_t InProcessWaveSource::Now() const {
    return clock_ ? clock_() : MonotonicUs();
}

// Seconds and the remainder are multiplied separately to keep the products small; for example,
// 1500000 us at 11025 Hz gives 11025 + 5512 = 16537 frames past basePosition_. A time before
// baseTime_ counts as none.
std::uint64_t InProcessWaveSource::DueFrames(std::uint64_t now) const {
    const std::uint64_t elapsed = now > baseTime_ ? now - baseTime_ : 0;
    return basePosition_ + elapsed / 1000000 * rate_ + elapsed % 1000000 * rate_ / 1000000;
}

// A signal never runs out; a file counts down to zero, and a skip past its end also gives zero.
std::uint64_t InProcessWaveSource::FramesLeft() const {
    if (!file_) return UINT64_MAX;
    return position_ < fileFrames_ ? fileFrames_ - position_ : 0;
}

void InProcessWaveSource::Stall() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stalled_) return;
    stalled_ = true;
    stallTime_ = Now();
}

void InProcessWaveSource::Resume(bool dropStalled) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stalled_) return;
    stalled_ = false;
    if (pacing_ == WavePacing::RealTime && dropStalled && running_) {
        // What came due during the stall is gone; what was due before it is still owed.
        const std::uint64_t now = Now();
        // Measuring from the later of stallTime_ and baseTime_ keeps what was due before the
        // stall; for example, a 1 s stall at 11025 Hz moves position_ on by 11025 frames that are
        // never produced.
        const std::uint64_t lost = DueFrames(now) - DueFrames(std::max(stallTime_, baseTime_));
        position_ += lost;
    }
    changed_.notify_all();
}

void InProcessWaveSource::Skip(std::uint64_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    skip_ += frames;
    changed_.notify_all();
}

bool InProcessWaveSource::TakeGap() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(gap_, false);
}

void InProcessWaveSource::Vanish(const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    vanished_ = true;
    vanishedText_ = "the sound input device was unplugged while recording (" + reason + ")";
    changed_.notify_all();
}

std::uint64_t InProcessWaveSource::Position() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return position_;
}

bool InProcessWaveSource::AwaitsAudio() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return awaiting_;
}

bool InProcessWaveSource::Ended() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return file_ && FramesLeft() == 0;
}

WaveStatus InProcessWaveSource::Open(const WAVEFORMATEX& format) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ && (format.nChannels != 2 || format.nSamplesPerSec != fileRate_))
        return {WAVERR_BADFORMAT,
                "the sound input device does not accept this format (the sound file holds 2 "
                "channels at " +
                    std::to_string(fileRate_) + " Hz)"};
    if (vanished_) return {MMSYSERR_NODRIVER, "no sound input device (it was unplugged)"};
    channels_ = format.nChannels;
    rate_ = format.nSamplesPerSec;
    // Reopening drops an unanswered Wake but keeps position_, so the signal goes on from where it
    // was.
    running_ = false;
    wake_ = false;
    return {};
}

void InProcessWaveSource::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
}

WaveStatus InProcessWaveSource::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (vanished_) return {MMSYSERR_NODRIVER, vanishedText_};
    running_ = true;
    // The anchor is now: time spent stopped is not owed.
    baseTime_ = Now();
    basePosition_ = position_;
    if (stalled_) stallTime_ = baseTime_;
    changed_.notify_all();
    return {};
}

void InProcessWaveSource::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
}

void InProcessWaveSource::Wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = true;
    changed_.notify_all();
}

// Runs under mutex_ from Read; a file source seeks to the frame's byte offset each time, after
// clearing any eof from a short read; for example, position_ 100 with dataOffset 44 reads from
// byte 444.
void InProcessWaveSource::Produce(std::int16_t* out, std::size_t frames) {
    if (!file_) {
        signal_(position_, out, frames, channels_);
        return;
    }
    const std::size_t bytes = frames * 4;
    file_->clear();
    file_->seekg(static_cast<std::streamoff>(fileDataOffset_ + position_ * 4));
    file_->read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(bytes));
    const std::size_t read = file_->gcount() > 0 ? static_cast<std::size_t>(file_->gcount()) : 0;
    // A file that shrank under us reads as silence rather than stale memory.
    if (read < bytes) std::memset(reinterpret_cast<char*>(out) + read, 0, bytes - read);
}

WaveStatus InProcessWaveSource::Read(void* dst, std::size_t frames, std::size_t& got) {
    got = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    // Cleared under the lock whichever way the read ends.
    struct Awaiting {
        bool& flag;
        ~Awaiting() { flag = false; }
    } awaiting{awaiting_};
    for (;;) {
        if (vanished_) return {MMSYSERR_NODRIVER, vanishedText_};
        if (skip_ > 0) {
            // The read ends with no frames and sets gap_ for TakeGap; the next read continues from
            // the new position.
            position_ += skip_;
            basePosition_ += skip_; // the pacing goes on: the signal just jumps ahead
            skip_ = 0;
            gap_ = true;
            return {};
        }
        if (wake_) {
            wake_ = false;
            return {};
        }
        std::uint64_t waitUs = kIdleWaitUs;
        if (running_ && !stalled_ && frames > 0) {
            const std::uint64_t left = FramesLeft();
            // Lossless pacing offers the whole request; real-time pacing lowers it to what the
            // clock has made due beyond position_.
            std::uint64_t available = frames;
            if (pacing_ == WavePacing::RealTime) {
                const std::uint64_t due = DueFrames(Now());
                available = due > position_ ? due - position_ : 0;
            }
            // A file's last frames come as a short period.
            const std::uint64_t wanted = std::min<std::uint64_t>(frames, left);
            // A request is delivered whole or not at all; for example, 1024 frames asked with 600
            // due means waiting.
            if (wanted > 0 && available >= wanted) {
                Produce(static_cast<std::int16_t*>(dst), static_cast<std::size_t>(wanted));
                position_ += wanted;
                got = static_cast<std::size_t>(wanted);
                return {};
            }
            if (wanted > 0 && pacing_ == WavePacing::RealTime) {
                // For example, 424 frames short at 11025 Hz waits 424 * 1000000 / 11025 + 1 =
                // 38459 us.
                waitUs = std::min(waitUs, (wanted - available) * 1000000 / rate_ + 1);
                awaiting_ = true;
            }
        }
        // A substituted clock gives no notice when it advances, so it is looked at every 5 ms.
        if (clock_) waitUs = std::min(waitUs, kClockPollUs);
        changed_.wait_for(lock, std::chrono::microseconds(waitUs));
    }
}
