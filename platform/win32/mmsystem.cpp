#include "mmsystem.h"

#include "messages.h"
#include "wavealsa.h"
#include "waveerrors.h"
#include "wavesource.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Longest single read, in frames: a huge buffer fills over several reads.
constexpr std::size_t kMaxReadFrames = 16384;
// Read size while no header has been queued yet, in frames (92.9 ms at 11025 Hz).
constexpr std::size_t kIdlePeriodFrames = 1024;
// Longest wait for the program's next header after a gap before the queued ones go back anyway.
constexpr auto kGapWait = std::chrono::milliseconds(20);

void SetFlags(LPWAVEHDR h, DWORD set, DWORD clear) {
    // The program may look at the flags of a queued header from its own thread.
    std::atomic_ref<DWORD> flags(h->dwFlags);
    DWORD f = flags.load(std::memory_order_relaxed);
    flags.store((f | set) & ~clear, std::memory_order_release);
}

// One queued header and what the device knows of it (taken when it was added, so that a
// program changing the header meanwhile can't make the device write elsewhere).
struct Queued {
    LPWAVEHDR header;
    char* data;
    DWORD capacity; // whole frames' bytes that fit
    DWORD recorded; // bytes filled so far
};

class Device {
public:
    Device(HWAVEIN handle, HWND window, std::shared_ptr<WaveSource> source, WORD blockAlign)
        : handle_(handle), window_(window), source_(std::move(source)), blockAlign_(blockAlign) {}

    void Launch() {
        thread_ = std::thread([this] { Run(); });
    }

    const std::shared_ptr<WaveSource>& Source() const { return source_; }

    MMRESULT Prepare(LPWAVEHDR h) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closing_) return WaveFail(MMSYSERR_INVALHANDLE);
        if (h->lpData == nullptr) return WaveFail(MMSYSERR_INVALPARAM);
        if (!IsQueued(h)) SetFlags(h, WHDR_PREPARED, 0);
        return MMSYSERR_NOERROR;
    }

    MMRESULT Unprepare(LPWAVEHDR h) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closing_) return WaveFail(MMSYSERR_INVALHANDLE);
        if (IsQueued(h)) return WaveFail(WAVERR_STILLPLAYING);
        SetFlags(h, 0, WHDR_PREPARED);
        return MMSYSERR_NOERROR;
    }

    MMRESULT Add(LPWAVEHDR h) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closing_) return WaveFail(MMSYSERR_INVALHANDLE);
        if (IsQueued(h)) return WaveFail(WAVERR_STILLPLAYING);
        if (!(h->dwFlags & WHDR_PREPARED)) return WaveFail(WAVERR_UNPREPARED);
        const DWORD capacity = h->dwBufferLength / blockAlign_ * blockAlign_;
        if (h->lpData == nullptr || capacity == 0) return WaveFail(MMSYSERR_INVALPARAM);
        if (lost_) return WaveFail(lostStatus_);
        h->dwBytesRecorded = 0;
        SetFlags(h, WHDR_INQUEUE, WHDR_DONE);
        queue_.push_back({h, h->lpData, capacity, 0});
        // Returned with the others, the header queued last is done when the program next looks:
        // it sees the gap once, whether its look at the flags came before or after the gap.
        if (gapPending_) EndAtGap();
        periodFrames_ = std::min<std::size_t>(capacity / blockAlign_, kMaxReadFrames);
        changed_.notify_all();
        return MMSYSERR_NOERROR;
    }

    MMRESULT Start() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (closing_) return WaveFail(MMSYSERR_INVALHANDLE);
        if (lost_) return WaveFail(lostStatus_);
        if (recording_) return MMSYSERR_NOERROR;
        recording_ = true;
        const std::uint64_t request = ++requested_;
        changed_.notify_all();
        // The capture thread starts the source (ALSA wants one thread per stream); it never
        // waits for the caller, so this wait ends even inside the message handler.
        applied_.wait(lock, [&] { return appliedRequest_ >= request; });
        if (closing_) return WaveFail(MMSYSERR_INVALHANDLE);
        if (appliedRequest_ == request && !startStatus_.ok()) return WaveFail(startStatus_);
        return MMSYSERR_NOERROR;
    }

    MMRESULT Reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closing_) return WaveFail(MMSYSERR_INVALHANDLE);
        if (recording_) {
            recording_ = false;
            ++requested_;
        }
        ++generation_; // audio being read now belongs to before the reset
        gapPending_ = false;
        while (!queue_.empty())
            Complete();
        changed_.notify_all();
        source_->Wake();
        return MMSYSERR_NOERROR;
    }

    // Ends the capture thread; false while headers are queued (or already closing).
    MMRESULT BeginClose() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closing_) return WaveFail(MMSYSERR_INVALHANDLE);
        if (!queue_.empty()) return WaveFail(WAVERR_STILLPLAYING);
        closing_ = true;
        changed_.notify_all();
        source_->Wake();
        return MMSYSERR_NOERROR;
    }

    // At program exit: ends the thread whatever is queued; nothing is written afterwards.
    void Abandon() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (closing_) return;
            closing_ = true;
            queue_.clear();
            changed_.notify_all();
            source_->Wake();
        }
        FinishClose();
    }

    void FinishClose() {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach(); // never happens with an asynchronous poster; don't self-join
        else if (thread_.joinable())
            thread_.join();
        source_->Close();
    }

private:
    bool IsQueued(LPWAVEHDR h) const {
        return std::any_of(queue_.begin(), queue_.end(),
                           [h](const Queued& q) { return q.header == h; });
    }

    // Every queued header goes back, as a ring that ran out: audio after a gap must not
    // continue them.
    void EndAtGap() {
        gapPending_ = false;
        while (!queue_.empty())
            Complete();
        changed_.notify_all();
    }

    // The oldest header is done: it goes back to the program.
    void Complete() {
        Queued q = queue_.front();
        queue_.pop_front();
        q.header->dwBytesRecorded = q.recorded;
        SetFlags(q.header, WHDR_DONE, WHDR_INQUEUE);
        if (window_) outbox_.push_back(q.header);
    }

    void Deliver(const char* data, std::size_t bytes) {
        while (bytes > 0 && !queue_.empty()) {
            Queued& q = queue_.front();
            const std::size_t n = std::min<std::size_t>(q.capacity - q.recorded, bytes);
            std::memcpy(q.data + q.recorded, data, n);
            q.recorded += static_cast<DWORD>(n);
            data += n;
            bytes -= n;
            if (q.recorded == q.capacity) Complete();
        }
        // What is left found no header: dropped, as a real device drops it.
    }

    bool HasWork() const {
        if (closing_ || appliedRequest_ != requested_ || !outbox_.empty()) return true;
        if (!running_ || !recording_ || lost_ || gapPending_) return false;
        return source_->ReadsNow(queue_.size());
    }

    // Posts the done headers in the order they were done; only this thread posts, so the
    // messages keep that order.
    void Post(std::unique_lock<std::mutex>& lock) {
        while (!outbox_.empty()) {
            LPWAVEHDR h = outbox_.front();
            outbox_.pop_front();
            lock.unlock();
            PostMessage(window_, MM_WIM_DATA, reinterpret_cast<WPARAM>(handle_),
                        reinterpret_cast<LPARAM>(h));
            lock.lock();
        }
    }

    void Run() {
        std::vector<char> scratch(kMaxReadFrames * blockAlign_);
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (gapPending_) {
                // Until the program queues its next header, or it seems to wait for one.
                if (!changed_.wait_until(lock, gapDeadline_, [this] { return HasWork(); })) {
                    if (gapPending_) EndAtGap();
                    continue;
                }
            } else {
                changed_.wait(lock, [this] { return HasWork(); });
            }
            Post(lock);
            if (closing_) {
                appliedRequest_ = requested_; // a waiting waveInStart gives up
                applied_.notify_all();
                break;
            }
            if (appliedRequest_ != requested_) {
                const std::uint64_t request = requested_;
                const bool want = recording_;
                const bool wasRunning = running_;
                lock.unlock();
                // Stop and start afresh, so that no audio from before a reset comes through.
                if (wasRunning) source_->Stop();
                WaveStatus status;
                if (want) status = source_->Start();
                lock.lock();
                running_ = want && status.ok();
                if (request == requested_ && want && !status.ok()) recording_ = false;
                startStatus_ = status;
                appliedRequest_ = request;
                applied_.notify_all();
                continue;
            }
            if (!HasWork()) continue;
            // Reads go into our own scratch memory and reach a header only under the lock, and
            // only while it is still queued.
            const std::size_t frames =
                queue_.empty()
                    ? periodFrames_
                    : std::min<std::size_t>((queue_.front().capacity - queue_.front().recorded) /
                                                blockAlign_,
                                            kMaxReadFrames);
            const std::uint64_t generation = generation_;
            lock.unlock();
            std::size_t got = 0;
            WaveStatus status = source_->Read(scratch.data(), frames, got);
            const bool gap = source_->TakeGap();
            lock.lock();
            if (!status.ok()) {
                // The device is gone: deliver no more, keep the queued headers for a reset.
                lost_ = true;
                lostStatus_ = status;
                continue;
            }
            if (generation != generation_ || !recording_ || appliedRequest_ != requested_) continue;
            // A header queued while this read waited takes the read: the sound came due after it
            // was added, and a device records into a buffer from the moment it is added.
            Deliver(scratch.data(), got * blockAlign_);
            // The headers go back at the program's next queueing (see Add), which the program
            // does after its look at the flags; nothing is read meanwhile, so what comes after
            // the gap waits for the headers queued from then on.
            if (gap && !queue_.empty()) {
                gapPending_ = true;
                gapDeadline_ = std::chrono::steady_clock::now() + kGapWait;
            }
        }
        const bool wasRunning = running_;
        running_ = false;
        lock.unlock();
        if (wasRunning) source_->Stop();
    }

    const HWAVEIN handle_;
    const HWND window_; // receives MM_WIM_DATA; null for CALLBACK_NULL
    const std::shared_ptr<WaveSource> source_;
    const WORD blockAlign_; // bytes per frame

    std::mutex mutex_;
    std::condition_variable changed_; // wakes the capture thread
    std::condition_variable applied_; // a start or stop request was carried out
    std::deque<Queued> queue_;        // added, not yet done, oldest first
    std::deque<LPWAVEHDR> outbox_;    // done, not yet posted, in order
    std::size_t periodFrames_ = kIdlePeriodFrames;
    bool recording_ = false;           // between waveInStart and waveInReset
    bool running_ = false;             // the source is started (capture thread's view)
    std::uint64_t requested_ = 0;      // start/stop requests made
    std::uint64_t appliedRequest_ = 0; // ... and carried out by the capture thread
    WaveStatus startStatus_;           // result of the latest request carried out
    std::uint64_t generation_ = 0;     // counts resets
    bool lost_ = false;                // the source failed while reading
    bool gapPending_ = false;          // audio was lost: the queued headers are to go back
    std::chrono::steady_clock::time_point gapDeadline_; // ... at the latest then
    WaveStatus lostStatus_;
    bool closing_ = false;
    std::thread thread_;
};

std::mutex g_mutex;
std::map<std::uintptr_t, std::shared_ptr<Device>> g_devices;
std::uintptr_t g_lastHandle = 0x1000; // handles are never reused, so a stale one stays invalid
std::shared_ptr<WaveSource> g_selected;
std::vector<WaveSource*> g_busy; // sources under an open device

// Capture threads must not outlive the objects they post through.
void AbandonAll() {
    std::vector<std::shared_ptr<Device>> devices;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (auto& [handle, device] : g_devices)
            devices.push_back(device);
        g_devices.clear();
    }
    for (auto& device : devices)
        device->Abandon();
}

std::shared_ptr<Device> Find(HWAVEIN hwi) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_devices.find(reinterpret_cast<std::uintptr_t>(hwi));
    return it == g_devices.end() ? nullptr : it->second;
}

bool ValidFormat(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           f.wBitsPerSample == 16 && f.nBlockAlign == f.nChannels * 2 && f.nSamplesPerSec > 0 &&
           f.nSamplesPerSec <= 384000 && f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

template <typename F> MMRESULT OnHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh, F f) {
    auto device = Find(hwi);
    if (!device) return WaveFail(MMSYSERR_INVALHANDLE);
    if (pwh == nullptr || cbwh < sizeof(WAVEHDR)) return WaveFail(MMSYSERR_INVALPARAM);
    return f(*device, pwh);
}

} // namespace

void SetWaveSource(std::shared_ptr<WaveSource> source) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_selected = std::move(source);
}

MMRESULT waveInOpen(LPHWAVEIN phwi, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                    DWORD_PTR, DWORD fdwOpen) {
    if (phwi == nullptr) return WaveFail(MMSYSERR_INVALPARAM);
    *phwi = nullptr;
    if (fdwOpen & ~CALLBACK_TYPEMASK)
        return WaveFail(fdwOpen & WAVE_FORMAT_QUERY ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALFLAG);
    const DWORD kind = fdwOpen & CALLBACK_TYPEMASK;
    if (kind != CALLBACK_NULL && kind != CALLBACK_WINDOW) return WaveFail(MMSYSERR_NOTSUPPORTED);
    HWND window = kind == CALLBACK_WINDOW ? reinterpret_cast<HWND>(dwCallback) : nullptr;
    if (kind == CALLBACK_WINDOW && window == nullptr) return WaveFail(MMSYSERR_INVALPARAM);
    if (uDeviceID != WAVE_MAPPER && uDeviceID != 0) return WaveFail(MMSYSERR_BADDEVICEID);
    if (pwfx == nullptr) return WaveFail(MMSYSERR_INVALPARAM);
    if (!ValidFormat(*pwfx)) return WaveFail(WAVERR_BADFORMAT);

    // Registered after every static the threads use exists, so it runs before they go.
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(AbandonAll); });

    std::shared_ptr<WaveSource> source;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        source = g_selected;
        if (source) {
            if (std::find(g_busy.begin(), g_busy.end(), source.get()) != g_busy.end())
                return WaveFail(WaveStatus{MMSYSERR_ALLOCATED,
                                           "the sound input device is busy (the selected source is "
                                           "already open)"});
            g_busy.push_back(source.get());
        }
    }
    auto release = [&] {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_busy.erase(std::remove(g_busy.begin(), g_busy.end(), source.get()), g_busy.end());
    };
    if (!source) source = MakeAlsaWaveSource();
    WaveStatus status = source->Open(*pwfx);
    if (!status.ok()) {
        release();
        return WaveFail(status);
    }
    std::shared_ptr<Device> device;
    HWAVEIN handle = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        handle = reinterpret_cast<HWAVEIN>(++g_lastHandle);
        device = std::make_shared<Device>(handle, window, source, pwfx->nBlockAlign);
        g_devices[reinterpret_cast<std::uintptr_t>(handle)] = device;
    }
    device->Launch();
    *phwi = handle;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN hwi) {
    auto device = Find(hwi);
    if (!device) return WaveFail(MMSYSERR_INVALHANDLE);
    MMRESULT r = device->BeginClose();
    if (r != MMSYSERR_NOERROR) return r;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_devices.erase(reinterpret_cast<std::uintptr_t>(hwi));
    }
    device->FinishClose();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        WaveSource* s = device->Source().get();
        g_busy.erase(std::remove(g_busy.begin(), g_busy.end(), s), g_busy.end());
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
    return OnHeader(hwi, pwh, cbwh, [](Device& d, LPWAVEHDR h) { return d.Prepare(h); });
}

MMRESULT waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
    return OnHeader(hwi, pwh, cbwh, [](Device& d, LPWAVEHDR h) { return d.Unprepare(h); });
}

MMRESULT waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
    return OnHeader(hwi, pwh, cbwh, [](Device& d, LPWAVEHDR h) { return d.Add(h); });
}

MMRESULT waveInStart(HWAVEIN hwi) {
    auto device = Find(hwi);
    return device ? device->Start() : WaveFail(MMSYSERR_INVALHANDLE);
}

MMRESULT waveInReset(HWAVEIN hwi) {
    auto device = Find(hwi);
    return device ? device->Reset() : WaveFail(MMSYSERR_INVALHANDLE);
}
