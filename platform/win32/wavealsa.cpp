#include "wavealsa.h"

#include <alsa/asoundlib.h>
#include <cerrno>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace {

// ALSA's own buffer: long enough to ride out a busy moment of the capture thread.
constexpr unsigned kLatencyUs = 500000;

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
        // Resampling allowed: the plug layer converts a card that runs at another rate.
        err = snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                                 format.nChannels, format.nSamplesPerSec, 1, kLatencyUs);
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
        return {};
    }

    void Stop() override { snd_pcm_drop(pcm_); }

    WaveStatus Read(void* dst, std::size_t frames, std::size_t& got) override {
        got = 0;
        auto* out = static_cast<char*>(dst);
        while (got < frames) {
            if (TakeWake()) return {};
            snd_pcm_sframes_t n = snd_pcm_readi(pcm_, out + got * frameBytes_, frames - got);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0 || n == -EAGAIN) {
                Wait();
                continue;
            }
            if (n == -EPIPE || n == -ESTRPIPE || n == -EINTR) {
                // An overrun (or a suspend) lost audio; carry on with what comes next.
                int err = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
                if (err < 0) return Vanished(err);
                if (n != -EINTR) {
                    err = snd_pcm_start(pcm_);
                    if (err < 0 && err != -EBADFD) return Vanished(err);
                }
                continue;
            }
            return Vanished(static_cast<int>(n));
        }
        return {};
    }

    void Wake() override {
        std::uint64_t one = 1;
        if (wake_ >= 0) [[maybe_unused]]
            auto r = write(wake_, &one, sizeof one);
    }

private:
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
    int wake_ = -1;              // eventfd that Wake signals
    std::size_t frameBytes_ = 4; // bytes per frame of the open format
    std::vector<pollfd> fds_;
};

} // namespace

std::shared_ptr<WaveSource> MakeAlsaWaveSource() {
    return std::make_shared<AlsaWaveSource>();
}
