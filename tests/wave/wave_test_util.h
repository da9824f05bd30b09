// Helpers of the wave-input tests: the capture format, a signal that numbers its frames, and
// the posted-message queue as the test's message loop.
#pragma once

#include "messages.h"
#include "mmsystem.h"
#include "support/temp_dir.h"
#include "support/wav.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace wavetest {

inline HWND TestWindow() {
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(0x3c0));
}

inline WAVEFORMATEX CaptureFormat() {
    return StereoCaptureFormat();
}

// Frame n carries n: the low 16 bits on the left, the high 16 bits on the right.
inline void NumberedFrames(std::uint64_t first, std::int16_t* out, std::size_t frames,
                           unsigned channels) {
    for (std::size_t i = 0; i < frames; ++i) {
        const auto n = static_cast<std::uint32_t>(first + i);
        out[i * channels] = static_cast<std::int16_t>(n & 0xFFFF);
        if (channels > 1) out[i * channels + 1] = static_cast<std::int16_t>(n >> 16);
    }
}

inline std::uint32_t FrameNumber(const char* frame) {
    std::uint16_t lo = 0, hi = 0;
    std::memcpy(&lo, frame, 2);
    std::memcpy(&hi, frame + 2, 2);
    return static_cast<std::uint32_t>(lo) | static_cast<std::uint32_t>(hi) << 16;
}

// One capture buffer with its header.
struct Buffer {
    explicit Buffer(std::size_t bytes = 4096) : data(bytes) {
        header.lpData = reinterpret_cast<LPSTR>(data.data());
        header.dwBufferLength = static_cast<DWORD>(bytes);
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    std::vector<unsigned char> data;
    WAVEHDR header{};
};

// Owns a test's buffers; a fixture member, so they outlive the device's reset and close in
// TearDown even when a test stops early.
class Buffers {
public:
    Buffer& Buf(std::size_t bytes = 4096) {
        owned_.push_back(std::make_unique<Buffer>(bytes));
        return *owned_.back();
    }
    std::vector<Buffer*> Ring(int n) {
        std::vector<Buffer*> ring;
        for (int i = 0; i < n; ++i)
            ring.push_back(&Buf());
        return ring;
    }

private:
    std::vector<std::unique_ptr<Buffer>> owned_;
};

// Names files in a temporary folder of the test's own, removed with them at the end.
class TempFiles {
public:
    std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }

private:
    support::TempDir dir_{"wave_"};
};

inline MMRESULT Queue(HWAVEIN hwi, WAVEHDR& h) {
    h.dwFlags = 0;
    MMRESULT r = waveInPrepareHeader(hwi, &h, sizeof h);
    return r != MMSYSERR_NOERROR ? r : waveInAddBuffer(hwi, &h, sizeof h);
}

// Queues every buffer of `ring` in order and starts capture.
inline void QueueAndStart(HWAVEIN hwi, const std::vector<Buffer*>& ring) {
    for (Buffer* b : ring)
        ASSERT_EQ(Queue(hwi, b->header), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInStart(hwi), MMSYSERR_NOERROR);
}

// The next MM_WIM_DATA header posted to the test window, or null after timeoutMs.
inline WAVEHDR* NextDone(int timeoutMs = 5000, HWAVEIN* from = nullptr) {
    HWND hwnd = nullptr;
    TMessage m;
    while (GetPostedMessage(hwnd, m, timeoutMs)) {
        if (hwnd != TestWindow() || m.Msg != MM_WIM_DATA) continue;
        if (from) *from = reinterpret_cast<HWAVEIN>(m.WParam);
        return reinterpret_cast<WAVEHDR*>(m.LParam);
    }
    return nullptr;
}

inline void DrainMessages() {
    HWND hwnd = nullptr;
    TMessage m;
    while (GetPostedMessage(hwnd, m, 0)) {
    }
}

// Writes a 16-bit PCM WAV file of numbered frames 0 .. frames-1, with a chunk to step over
// (odd-sized, with its pad byte) before the data.
inline void WriteNumberedWav(const std::string& path, std::uint32_t frames, std::uint32_t rate,
                             std::uint16_t channels = 2) {
    support::WriteWav(
        path, rate, channels, frames,
        [&](std::uint64_t first, std::int16_t* out, std::uint32_t n) {
            NumberedFrames(first, out, n, channels);
        },
        "x");
}

} // namespace wavetest
