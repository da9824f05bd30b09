// An in-process sound source for tests: frames from a signal callback or a WAV file, instead of
// the sound card. Select it with SetWaveSource before waveInOpen (see wavesource.h).
//
//     auto source = std::make_shared<InProcessWaveSource>(
//         [](std::uint64_t first, std::int16_t* out, std::size_t frames, unsigned channels) {
//             for (std::size_t i = 0; i < frames * channels; ++i) out[i] = ...;
//         },
//         WavePacing::RealTime);
//     source->SetClock([&] { return fakeMicroseconds.load(); });
//     SetWaveSource(source);
//
// The signal is a function of the frame index: frame 0 is the first frame the source ever
// produces; stopping and starting recording continues where it stopped. Frames skipped (a stall
// that drops its audio, Skip) are never produced: the index jumps, so a test sees the gap.
// Skip reports its gap as a sound card does; a stall's dropped audio (Resume) goes unreported.
#pragma once

#include "wavesource.h"

#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

enum class WavePacing {
    // Frames come due at the opened rate on the source's clock; the device drops what arrives
    // while no header is queued.
    RealTime,
    // A period is produced whenever the device asks for one, and it asks only while a header
    // waits (see WaveSource::ReadsNow): nothing is dropped, as fast as headers come back.
    Lossless,
};

// Writes `frames` interleaved frames of `channels` samples, the first being frame `first` of the
// signal. Called on the capture thread; it must not call back into its source.
using WaveSignal = std::function<void(std::uint64_t first, std::int16_t* out, std::size_t frames,
                                      unsigned channels)>;

class InProcessWaveSource final : public WaveSource {
public:
    // The signal, at the rate and channel count the device opens with.
    InProcessWaveSource(WaveSignal signal, WavePacing pacing);
    // A 16-bit PCM stereo WAV file; the device must open with the file's rate. After its last
    // frame the source delivers nothing more (Ended). Null, with the reason in *error, when the
    // file can't be used.
    static std::shared_ptr<InProcessWaveSource>
    FromWavFile(const std::string& path, WavePacing pacing, std::string* error = nullptr);
    ~InProcessWaveSource() override;

    // The clock of real-time pacing, in microseconds, never going back; the default is the
    // monotonic clock. A substituted clock is looked at every few milliseconds while audio is
    // awaited.
    void SetClock(std::function<std::uint64_t()> nowUs);

    // From now on no audio comes (the sound card stalls).
    void Stall();
    // Ends a stall. Real-time pacing: dropStalled leaves out the audio of the stalled time, as
    // a device that lost it; otherwise the held-back audio comes at once, late. Lossless pacing
    // has no stalled time: delivery just goes on.
    void Resume(bool dropStalled);
    // Leaves the next `frames` frames of the signal out and says so, as a sound card after an
    // overrun or a suspend and resume: the read that comes to them ends there with a gap
    // (TakeGap). Real-time pacing goes on: the signal just jumps ahead.
    void Skip(std::uint64_t frames);
    // The device disappears, as a sound card unplugged while recording: reads fail from now on
    // with `reason` in the error text.
    void Vanish(const std::string& reason);

    // Index of the next frame of the signal (frames produced and skipped so far).
    std::uint64_t Position() const;
    // A read waits for audio that has not come due: the device is done with everything read
    // before (delivered, or dropped for want of a header).
    bool AwaitsAudio() const;
    // A WAV file source has produced its last frame.
    bool Ended() const;

    WaveStatus Open(const WAVEFORMATEX& format) override;
    void Close() override;
    WaveStatus Start() override;
    void Stop() override;
    WaveStatus Read(void* dst, std::size_t frames, std::size_t& got) override;
    void Wake() override;
    bool TakeGap() override;
    bool ReadsNow(std::size_t queued) const override {
        return pacing_ == WavePacing::RealTime || queued >= 2;
    }

private:
    InProcessWaveSource(WavePacing pacing);
    std::uint64_t Now() const;
    std::uint64_t DueFrames(std::uint64_t now) const;
    std::uint64_t FramesLeft() const;
    void Produce(std::int16_t* out, std::size_t frames);

    const WavePacing pacing_;
    WaveSignal signal_;
    // File source: the open file, where its frames start (bytes) and how many there are.
    std::unique_ptr<std::ifstream> file_;
    std::uint64_t fileDataOffset_ = 0;
    std::uint64_t fileFrames_ = 0;
    std::uint32_t fileRate_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::function<std::uint64_t()> clock_; // microseconds; empty: the monotonic clock
    unsigned channels_ = 2;                // samples per frame, from the open format
    std::uint32_t rate_ = 11025;           // frames per second, from the open format
    bool running_ = false;                 // recording (between Start and Stop)
    bool stalled_ = false;
    bool wake_ = false;      // a Wake not yet answered by a Read
    bool vanished_ = false;  // reads fail with vanishedText_
    std::uint64_t skip_ = 0; // frames to leave out at the next read, which then ends at a gap
    bool gap_ = false;       // the latest read ended at a gap
    bool awaiting_ = false;  // a read waits for audio to come due
    std::string vanishedText_;
    std::uint64_t position_ = 0; // next frame index of the signal
    // Real-time pacing: frame index basePosition_ was due at baseTime_ (microseconds).
    std::uint64_t baseTime_ = 0;
    std::uint64_t basePosition_ = 0;
    std::uint64_t stallTime_ = 0; // microseconds at which the current stall began
};
