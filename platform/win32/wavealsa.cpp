#include "wavealsa.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// ALSA's own buffer, in frames: at least what the programs' ring holds (64 buffers of 1024
// frames, 5.9 s at 11025 Hz), so that a stall of the whole process shorter than the ring loses
// nothing. A device that allows less gets as much as it allows.
constexpr snd_pcm_uframes_t kBufferFrames = 65536;
// Read size: one ring buffer.
constexpr snd_pcm_uframes_t kPeriodFrames = 1024;

std::string Reason(int err) {
    return snd_strerror(err);
}

// ALSA prints its complaints on stderr; our error texts carry the reason instead.
void QuietAlsaLog(const char*, int, const char*, int, const char*, ...) {}

class AlsaWaveSource final : public WaveSource {
public:
    ~AlsaWaveSource() override { Close(); }

    WaveStatus Open(const WAVEFORMATEX& format) override {
        static std::once_flag quiet;
        std::call_once(quiet, [] { snd_lib_error_set_handler(QuietAlsaLog); });
        Close();
        // Non-blocking open: a busy device answers at once instead of waiting for its owner.
        int err = snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
        if (err < 0) {
            pcm_ = nullptr;
            if (err == -EBUSY || err == -EAGAIN)
                return {MMSYSERR_ALLOCATED, "the sound input device is busy (" + Reason(err) + ")"};
            if (err == -ENOMEM) return {MMSYSERR_NOMEM, {}};
            return {MMSYSERR_NODRIVER, "no sound input device (" + Reason(err) + ")"};
        }
        frameBytes_ = format.nBlockAlign;
        err = SetParams(format);
        if (err < 0) {
            Close();
            if (err == -EBUSY)
                return {MMSYSERR_ALLOCATED, "the sound input device is busy (" + Reason(err) + ")"};
            return {WAVERR_BADFORMAT,
                    "the sound input device does not accept " + std::to_string(format.nChannels) +
                        " channels of 16 bits at " + std::to_string(format.nSamplesPerSec) +
                        " Hz (" + Reason(err) + ")"};
        }
        wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wake_ < 0) {
            Close();
            return {MMSYSERR_NOMEM, {}};
        }
        return {};
    }

    void Close() override {
        if (pcm_) snd_pcm_close(pcm_);
        pcm_ = nullptr;
        if (wake_ >= 0) close(wake_);
        wake_ = -1;
    }

    WaveStatus Start() override {
        snd_pcm_drop(pcm_);
        int err = snd_pcm_prepare(pcm_);
        if (err >= 0) err = snd_pcm_start(pcm_);
        if (err < 0)
            return {MMSYSERR_NODRIVER,
                    "the sound input device would not start (" + Reason(err) + ")"};
        lastAwake_ = std::chrono::steady_clock::now();
        return {};
    }

    void Stop() override {
        snd_pcm_drop(pcm_);
        toGap_ = 0;
        gap_ = false;
    }

    WaveStatus Read(void* dst, std::size_t frames, std::size_t& got) override {
        got = 0;
        auto* out = static_cast<char*>(dst);
        while (got < frames) {
            if (TakeWake()) return {};
            // A full buffer, or a capture thread that was held for longer than the buffer lasts,
            // means the sound system had nowhere to put more (some keep capturing past it and
            // drop, without an error): what it holds comes first, then the gap.
            const auto now = std::chrono::steady_clock::now();
            const bool held = now - lastAwake_ > bufferTime_;
            lastAwake_ = now;
            if (toGap_ == 0) {
                const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
                const bool full =
                    avail > 0 && static_cast<snd_pcm_uframes_t>(avail) + 1 >= bufferFrames_;
                if (full || (held && avail > 0)) toGap_ = static_cast<std::size_t>(avail);
                if (held && avail == 0) {
                    gap_ = true;
                    return {};
                }
            }
            const std::size_t want = toGap_ > 0 ? std::min(frames - got, toGap_) : frames - got;
            const snd_pcm_sframes_t n = snd_pcm_readi(pcm_, out + got * frameBytes_, want);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
                if (toGap_ > 0) {
                    toGap_ -= std::min(toGap_, static_cast<std::size_t>(n));
                    if (toGap_ == 0) {
                        gap_ = true;
                        return {};
                    }
                }
                continue;
            }
            if (n == 0 || n == -EAGAIN) {
                Wait();
                continue;
            }
            if (n == -EINTR) continue;
            WaveStatus status;
            if (Overrun(static_cast<int>(n), status)) return status;
            return Vanished(static_cast<int>(n));
        }
        return {};
    }

    bool TakeGap() override { return std::exchange(gap_, false); }

    void Wake() override {
        std::uint64_t one = 1;
        if (wake_ >= 0) [[maybe_unused]]
            auto r = write(wake_, &one, sizeof one);
    }

private:
    int SetParams(const WAVEFORMATEX& format) {
        snd_pcm_hw_params_t* hw = nullptr;
        snd_pcm_hw_params_alloca(&hw);
        int err = snd_pcm_hw_params_any(pcm_, hw);
        // Resampling allowed: the plug layer converts a card that runs at another rate.
        if (err >= 0) err = snd_pcm_hw_params_set_rate_resample(pcm_, hw, 1);
        if (err >= 0) err = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
        if (err >= 0) err = snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16_LE);
        if (err >= 0) err = snd_pcm_hw_params_set_channels(pcm_, hw, format.nChannels);
        if (err >= 0) err = snd_pcm_hw_params_set_rate(pcm_, hw, format.nSamplesPerSec, 0);
        if (err < 0) return err;
        snd_pcm_uframes_t buffer = kBufferFrames;
        err = snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer);
        if (err < 0) return err;
        snd_pcm_uframes_t period = std::min(kPeriodFrames, buffer / 2);
        err = snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, nullptr);
        if (err >= 0) err = snd_pcm_hw_params(pcm_, hw);
        if (err >= 0) err = snd_pcm_get_params(pcm_, &buffer, &period);
        if (err < 0) return err;
        bufferFrames_ = buffer;
        bufferTime_ = std::chrono::microseconds(buffer * 1000000 / format.nSamplesPerSec);
        return 0;
    }

    // A failed read that an overrun or a suspend explains: restart, and the read ends at the gap.
    bool Overrun(int err, WaveStatus& status) {
        if (err != -EPIPE && err != -ESTRPIPE) return false;
        err = snd_pcm_recover(pcm_, err, 1);
        if (err >= 0) err = snd_pcm_start(pcm_);
        if (err < 0 && err != -EBADFD) status = Vanished(err);
        toGap_ = 0;
        gap_ = true;
        return true;
    }

    static WaveStatus Vanished(int err) {
        return {MMSYSERR_NODRIVER,
                "the sound input device was unplugged while recording (" + Reason(err) + ")"};
    }

    bool TakeWake() {
        std::uint64_t count = 0;
        return read(wake_, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
    }

    // Until the PCM has audio, or a Wake.
    void Wait() {
        const int count = snd_pcm_poll_descriptors_count(pcm_);
        fds_.resize(static_cast<std::size_t>(count > 0 ? count : 0) + 1);
        fds_[0] = {wake_, POLLIN, 0};
        if (count > 0)
            snd_pcm_poll_descriptors(pcm_, fds_.data() + 1, static_cast<unsigned>(count));
        // Bounded, so that a PCM whose descriptors never signal is still read now and then.
        poll(fds_.data(), fds_.size(), 100);
    }

    snd_pcm_t* pcm_ = nullptr;
    int wake_ = -1;                                   // eventfd that Wake signals
    std::size_t frameBytes_ = 4;                      // bytes per frame of the open format
    snd_pcm_uframes_t bufferFrames_ = kBufferFrames;  // what the device granted
    std::chrono::microseconds bufferTime_{0};         // ... and how long it lasts
    std::chrono::steady_clock::time_point lastAwake_; // the capture thread last read
    std::size_t toGap_ = 0; // frames of a full buffer still to read before its gap; 0: none
    bool gap_ = false;      // the latest read ended at a gap
    std::vector<pollfd> fds_;
};

} // namespace

std::shared_ptr<WaveSource> MakeAlsaWaveSource() {
    return std::make_shared<AlsaWaveSource>();
}
