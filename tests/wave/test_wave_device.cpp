// The wave-input device over the in-process source: delivery order, dropping, reset, close,
// the header flags and bad calls.
#include "support/wait.h"
#include "wave_test_util.h"
#include "waveinprocess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>

using namespace wavetest;

namespace {

// Checks that the header holds consecutive numbered frames from `first`; returns the count.
std::uint32_t ExpectConsecutive(const WAVEHDR& h, std::uint32_t first) {
    // Frames are 4 bytes, 16-bit stereo. The check stops at the first mismatch so a bad header
    // fails once. The count returned covers every recorded frame, so callers can keep their
    // running expectation going.
    EXPECT_EQ(h.dwBytesRecorded % 4, 0u);
    const std::uint32_t frames = h.dwBytesRecorded / 4;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::uint32_t n = FrameNumber(h.lpData + 4 * i);
        if (n != first + i) {
            ADD_FAILURE() << "frame " << i << " holds " << n << ", expected " << first + i;
            break;
        }
    }
    return frames;
}

// Done means the device has returned the header and no longer holds it queued.
bool Done(const WAVEHDR& h) {
    return (h.dwFlags & WHDR_DONE) && !(h.dwFlags & WHDR_INQUEUE);
}

// TearDown resets before it closes because close is refused while headers are still queued. It
// then clears the source and drains the window messages so the next test starts with neither.
class WaveDevice : public ::testing::Test, protected Buffers {
protected:
    void SetUp() override { DrainMessages(); }
    void TearDown() override {
        if (hwi_) {
            waveInReset(hwi_);
            waveInClose(hwi_);
        }
        SetWaveSource(nullptr);
        DrainMessages();
    }

    // The source is set before waveInOpen, because the open takes whichever source is current.
    void Open(std::shared_ptr<WaveSource> source) {
        SetWaveSource(std::move(source));
        const WAVEFORMATEX f = CaptureFormat();
        ASSERT_EQ(waveInOpen(&hwi_, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(TestWindow()), 0,
                             CALLBACK_WINDOW),
                  MMSYSERR_NOERROR);
    }

    // Audio is due only as fast as now_ (in microseconds) advances. A test steps now_ to make
    // frames due: for example, 1000000 makes one second, 11025 frames, due.
    std::shared_ptr<InProcessWaveSource> RealTime() {
        auto source = std::make_shared<InProcessWaveSource>(NumberedFrames, WavePacing::RealTime);
        source->SetClock([this] { return now_.load(); });
        return source;
    }

    TempFiles files_;
    HWAVEIN hwi_ = nullptr;
    std::atomic<std::uint64_t> now_{0}; // the real-time sources' clock, microseconds
};

// 300 round trips through an 8-header ring, checking that the numbering runs on unbroken across
// every header.
TEST_F(WaveDevice, LosslessRingGetsEveryFrameInQueueOrder) {
    Open(std::make_shared<InProcessWaveSource>(NumberedFrames, WavePacing::Lossless));
    auto ring = Ring(8);
    ASSERT_NO_FATAL_FAILURE(QueueAndStart(hwi_, ring));

    std::uint32_t expect = 0;
    int next = 0;
    for (int i = 0; i < 300; ++i) {
        HWAVEIN from = nullptr;
        WAVEHDR* h = NextDone(5000, &from);
        ASSERT_EQ(h, &ring[next]->header) << "message " << i;
        EXPECT_EQ(from, hwi_);
        EXPECT_TRUE(Done(*h));
        ASSERT_EQ(h->dwBytesRecorded, 4096u);
        expect += ExpectConsecutive(*h, expect);
        ASSERT_EQ(waveInUnprepareHeader(hwi_, h, sizeof *h), MMSYSERR_NOERROR);
        EXPECT_EQ(h->dwFlags & (WHDR_DONE | WHDR_PREPARED), WHDR_DONE);
        ASSERT_EQ(Queue(hwi_, *h), MMSYSERR_NOERROR);
        // The device returns headers in the order they were queued, so the expected header wraps
        // around the ring.
        next = (next + 1) % 8;
    }

    // The newest queued header is held back, so the program never sees a full ring.
    ASSERT_EQ(waveInReset(hwi_), MMSYSERR_NOERROR);
    // Reset returns all eight headers, oldest first, each continuing the numbering. Only the
    // held-back newest one is empty.
    for (int k = 0; k < 8; ++k) {
        WAVEHDR* h = NextDone();
        ASSERT_EQ(h, &ring[(next + k) % 8]->header) << "returned " << k;
        EXPECT_TRUE(Done(*h));
        expect += ExpectConsecutive(*h, expect);
        if (k == 7) {
            EXPECT_EQ(h->dwBytesRecorded, 0u);
        }
    }
    // After the eight, no further message arrives within 20 ms.
    EXPECT_EQ(NextDone(20), nullptr);
    EXPECT_EQ(waveInClose(hwi_), MMSYSERR_NOERROR);
    // A handle once closed is no longer valid, so a second close is refused.
    EXPECT_EQ(waveInClose(hwi_), MMSYSERR_INVALHANDLE);
    hwi_ = nullptr;
}

TEST_F(WaveDevice, AudioWithoutAQueuedHeaderIsDropped) {
    auto source = RealTime();
    Open(source);
    ASSERT_EQ(waveInStart(hwi_), MMSYSERR_NOERROR);
    // Position reaching 10240 shows the source was read even though no header was queued.
    now_ = 1000000; // one second comes due with nowhere to go
    ASSERT_TRUE(
        support::WaitUntil([&] { return source->Position() >= 10240; }, std::chrono::seconds(5)));
    EXPECT_EQ(NextDone(20), nullptr);

    Buffer& b = Buf();
    ASSERT_EQ(Queue(hwi_, b.header), MMSYSERR_NOERROR);
    now_ = 2000000;
    WAVEHDR* h = NextDone();
    ASSERT_EQ(h, &b.header);
    ASSERT_EQ(h->dwBytesRecorded, 4096u);
    const std::uint32_t first = FrameNumber(h->lpData);
    // The frames read while nothing was queued are discarded, not kept for the next header, so its
    // first frame is at least 10240.
    EXPECT_GE(first, 10240u);
    ExpectConsecutive(*h, first);
}

// Passes everything on to a source and counts the reads: a read begun means the device has
// delivered what the one before it brought.
class ReadCounter : public WaveSource {
public:
    explicit ReadCounter(std::shared_ptr<WaveSource> inner) : inner_(std::move(inner)) {}
    WaveStatus Open(const WAVEFORMATEX& f) override { return inner_->Open(f); }
    void Close() override { inner_->Close(); }
    WaveStatus Start() override { return inner_->Start(); }
    void Stop() override { inner_->Stop(); }
    // Only Read is counted. reads is atomic because the capture thread increments it while the
    // test thread polls it.
    WaveStatus Read(void* dst, std::size_t frames, std::size_t& got) override {
        ++reads;
        return inner_->Read(dst, frames, got);
    }
    void Wake() override { inner_->Wake(); }
    bool TakeGap() override { return inner_->TakeGap(); }
    bool ReadsNow(std::size_t queued) const override { return inner_->ReadsNow(queued); }

    std::atomic<int> reads{0};

private:
    std::shared_ptr<WaveSource> inner_;
};

// 1500 frames split as 1024 frames for the first header and 476 for the second.
TEST_F(WaveDevice, ResetReturnsQueuedHeadersWithWhatTheyHold) {
    // 1500 frames: the second header gets the file's last 476 and waits for more.
    const std::string path = files_.Path("reset_partial.wav");
    WriteNumberedWav(path, 1500, 11025);
    std::string error;
    auto file = InProcessWaveSource::FromWavFile(path, WavePacing::Lossless, &error);
    ASSERT_TRUE(file) << error;
    auto source = std::make_shared<ReadCounter>(file);
    Open(source);
    Buffer &a = Buf(), &b = Buf(), &c = Buf();
    ASSERT_NO_FATAL_FAILURE(QueueAndStart(hwi_, {&a, &b, &c}));
    ASSERT_EQ(NextDone(), &a.header);
    ExpectConsecutive(a.header, 0);
    // Reads: 1024 frames for a, the last 476 for b, then one that waits for more; once that
    // third has begun, the second is delivered.
    ASSERT_TRUE(support::WaitUntil([&] { return source->reads >= 3; }, std::chrono::seconds(5)));
    // The file source reports Ended once its last frame has been read.
    EXPECT_TRUE(file->Ended());

    // Close is refused while headers are still queued.
    EXPECT_EQ(waveInClose(hwi_), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveInReset(hwi_), MMSYSERR_NOERROR);
    ASSERT_EQ(NextDone(), &b.header);
    EXPECT_TRUE(Done(b.header));
    // Reset returns the partly filled header with exactly the 476 frames (1904 bytes) it holds.
    EXPECT_EQ(b.header.dwBytesRecorded, 476u * 4);
    ExpectConsecutive(b.header, 1024);
    ASSERT_EQ(NextDone(), &c.header);
    EXPECT_TRUE(Done(c.header));
    EXPECT_EQ(c.header.dwBytesRecorded, 0u);

    // Reset again with nothing queued, then the device records anew.
    EXPECT_EQ(waveInReset(hwi_), MMSYSERR_NOERROR);
    EXPECT_EQ(NextDone(20), nullptr);
    EXPECT_EQ(waveInClose(hwi_), MMSYSERR_NOERROR);
    hwi_ = nullptr;
}

// Records which thread does what, and waits in Read until woken.
class CountingSource : public WaveSource {
public:
    WaveStatus Open(const WAVEFORMATEX&) override { return {}; }
    void Close() override {
        closes++;
        closeThread = std::this_thread::get_id();
    }
    WaveStatus Start() override {
        starts++;
        threadId = std::this_thread::get_id();
        return {};
    }
    void Stop() override { stops++; }
    // Blocks until woken. Clearing wake_ after the wait means each Wake releases one Read, and a
    // Wake that comes before a Read is not lost.
    WaveStatus Read(void*, std::size_t, std::size_t& got) override {
        got = 0;
        reads++;
        std::unique_lock<std::mutex> lock(mutex_);
        woken_.wait(lock, [this] { return wake_; });
        wake_ = false;
        return {};
    }
    void Wake() override {
        std::lock_guard<std::mutex> lock(mutex_);
        wake_ = true;
        woken_.notify_all();
    }

    std::atomic<int> starts{0}, stops{0}, reads{0}, closes{0};
    std::thread::id threadId, closeThread;

private:
    std::mutex mutex_;
    std::condition_variable woken_;
    bool wake_ = false;
};

TEST_F(WaveDevice, CloseAfterResetEndsTheCaptureThread) {
    auto source = std::make_shared<CountingSource>();
    Open(source);
    Buffer& b = Buf();
    ASSERT_EQ(Queue(hwi_, b.header), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInStart(hwi_), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInStart(hwi_), MMSYSERR_NOERROR); // already recording
    ASSERT_TRUE(support::WaitUntil([&] { return source->reads > 0; }, std::chrono::seconds(5)));
    EXPECT_EQ(source->starts, 1);
    // Start runs on the device's capture thread, not on the caller's thread.
    EXPECT_NE(source->threadId, std::this_thread::get_id());

    EXPECT_EQ(waveInClose(hwi_), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveInReset(hwi_), MMSYSERR_NOERROR);
    ASSERT_EQ(NextDone(), &b.header);
    ASSERT_EQ(waveInClose(hwi_), MMSYSERR_NOERROR);
    // Close runs after the thread has stopped the source and ended.
    EXPECT_EQ(source->stops, 1);
    EXPECT_EQ(source->closes, 1);
    // After close, a Wake brings no further Read, which shows the capture thread has ended.
    const int reads = source->reads;
    source->Wake();
    EXPECT_EQ(source->reads, reads);
    EXPECT_EQ(waveInStart(hwi_), MMSYSERR_INVALHANDLE);

    // The source is free again.
    const WAVEFORMATEX f = CaptureFormat();
    // The source can be opened again after close. TearDown then closes this handle.
    ASSERT_EQ(waveInOpen(&hwi_, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(TestWindow()), 0,
                         CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
}

TEST_F(WaveDevice, HeaderFlagsAndBadHeaders) {
    Open(std::make_shared<InProcessWaveSource>(NumberedFrames, WavePacing::Lossless));
    // 4099 bytes is not a whole number of 4-byte frames. A zero-byte buffer and a 3-byte buffer
    // hold no frame at all and are refused when queued.
    Buffer &odd = Buf(4099), &zero = Buf(0), &tiny = Buf(3), &spare = Buf();
    std::memset(odd.data.data(), 0x5A, odd.data.size());

    // Adding an unprepared header is refused.
    EXPECT_EQ(waveInAddBuffer(hwi_, &odd.header, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    // The three calls share one signature. Each refuses a null header and a size one byte short.
    for (auto call : {waveInPrepareHeader, waveInUnprepareHeader, waveInAddBuffer}) {
        EXPECT_EQ(call(hwi_, nullptr, sizeof(WAVEHDR)), MMSYSERR_INVALPARAM);
        EXPECT_EQ(call(hwi_, &odd.header, sizeof(WAVEHDR) - 1), MMSYSERR_INVALPARAM);
    }
    ASSERT_EQ(waveInPrepareHeader(hwi_, &odd.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // Preparing a header that is already prepared succeeds and changes nothing.
    EXPECT_EQ(waveInPrepareHeader(hwi_, &odd.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(odd.header.dwFlags, WHDR_PREPARED);
    for (Buffer* b : {&zero, &tiny})
        EXPECT_EQ(Queue(hwi_, b->header), MMSYSERR_INVALPARAM);

    ASSERT_EQ(waveInAddBuffer(hwi_, &odd.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(odd.header.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
    // A header already queued can be neither added again nor unprepared.
    EXPECT_EQ(waveInAddBuffer(hwi_, &odd.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveInUnprepareHeader(hwi_, &odd.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    // spare is queued after odd so that odd is not the newest header, which the lossless source
    // holds back, and so gets delivered.
    ASSERT_EQ(Queue(hwi_, spare.header), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInStart(hwi_), MMSYSERR_NOERROR);

    // Whole frames only: the trailing 3 bytes stay as they were.
    ASSERT_EQ(NextDone(), &odd.header);
    EXPECT_EQ(odd.header.dwBytesRecorded, 4096u);
    ExpectConsecutive(odd.header, 0);
    for (int i = 4096; i < 4099; ++i)
        EXPECT_EQ(odd.data[i], 0x5A);
    // A returned header loses INQUEUE and gains DONE, keeping PREPARED.
    EXPECT_EQ(odd.header.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(waveInUnprepareHeader(hwi_, &odd.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // Unpreparing twice is accepted, and DONE survives both calls.
    EXPECT_EQ(waveInUnprepareHeader(hwi_, &odd.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(odd.header.dwFlags, WHDR_DONE);

    ASSERT_EQ(waveInReset(hwi_), MMSYSERR_NOERROR);
    ASSERT_EQ(NextDone(), &spare.header);
    ASSERT_EQ(waveInClose(hwi_), MMSYSERR_NOERROR);

    // A closed handle, a handle never issued and none at all.
    char text[MAXERRORLENGTH];
    for (HWAVEIN h : {hwi_, reinterpret_cast<HWAVEIN>(std::uintptr_t{12345}), HWAVEIN{}}) {
        EXPECT_EQ(waveInPrepareHeader(h, &odd.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInUnprepareHeader(h, &odd.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInAddBuffer(h, &odd.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInStart(h), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInReset(h), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInClose(h), MMSYSERR_INVALHANDLE);
    }
    EXPECT_EQ(waveInGetErrorTextA(MMSYSERR_INVALHANDLE, text, sizeof text), MMSYSERR_NOERROR);
    EXPECT_STREQ(text, "the wave input handle is not valid");
    hwi_ = nullptr;
}

// The 4 MiB header holds 1<<20 frames. It fills over several reads before it is returned, and the
// next header continues at frame 1<<20.
TEST_F(WaveDevice, HugeBufferFillsOverSeveralReads) {
    Open(std::make_shared<InProcessWaveSource>(NumberedFrames, WavePacing::Lossless));
    Buffer &huge = Buf(1 << 22), &a = Buf(), &b = Buf();
    ASSERT_NO_FATAL_FAILURE(QueueAndStart(hwi_, {&huge, &a, &b}));
    ASSERT_EQ(NextDone(), &huge.header);
    EXPECT_EQ(huge.header.dwBytesRecorded, 1u << 22);
    ExpectConsecutive(huge.header, 0);
    ASSERT_EQ(NextDone(), &a.header);
    ExpectConsecutive(a.header, 1 << 20);
}

// Each case changes one thing from a working open and states the refusal code it expects.
struct OpenCase {
    const char* what;
    UINT device;
    std::function<void(WAVEFORMATEX&)> change;
    DWORD_PTR callback;
    DWORD flags;
    bool noFormat;
    MMRESULT expected;
};

TEST_F(WaveDevice, OpenRefusals) {
    auto source = std::make_shared<InProcessWaveSource>(NumberedFrames, WavePacing::Lossless);
    SetWaveSource(source);
    const DWORD_PTR window = reinterpret_cast<DWORD_PTR>(TestWindow());
    auto same = [](WAVEFORMATEX&) {};
    const OpenCase cases[] = {
        {"device 1", 1, same, window, CALLBACK_WINDOW, false, MMSYSERR_BADDEVICEID},
        {"8 bits", WAVE_MAPPER,
         [](WAVEFORMATEX& f) {
             // This is 8-bit stereo with a matching block align (2 bytes) and byte rate (11025 ×
             // 2), so only the bit depth is wrong.
             f.wBitsPerSample = 8;
             f.nBlockAlign = 2;
             f.nAvgBytesPerSec = 22050;
         },
         window, CALLBACK_WINDOW, false, WAVERR_BADFORMAT},
        {"3 channels", WAVE_MAPPER, [](WAVEFORMATEX& f) { f.nChannels = 3; }, window,
         CALLBACK_WINDOW, false, WAVERR_BADFORMAT},
        {"block align", WAVE_MAPPER, [](WAVEFORMATEX& f) { f.nBlockAlign = 2; }, window,
         CALLBACK_WINDOW, false, WAVERR_BADFORMAT},
        {"not PCM", WAVE_MAPPER, [](WAVEFORMATEX& f) { f.wFormatTag = 3; }, window, CALLBACK_WINDOW,
         false, WAVERR_BADFORMAT},
        {"no rate", WAVE_MAPPER,
         [](WAVEFORMATEX& f) {
             f.nSamplesPerSec = 0;
             f.nAvgBytesPerSec = 0;
         },
         window, CALLBACK_WINDOW, false, WAVERR_BADFORMAT},
        {"no format", WAVE_MAPPER, same, window, CALLBACK_WINDOW, true, MMSYSERR_INVALPARAM},
        {"no window", WAVE_MAPPER, same, 0, CALLBACK_WINDOW, false, MMSYSERR_INVALPARAM},
        {"callback function", WAVE_MAPPER, same, window, CALLBACK_FUNCTION, false,
         MMSYSERR_NOTSUPPORTED},
        {"format query", WAVE_MAPPER, same, window, CALLBACK_WINDOW | WAVE_FORMAT_QUERY, false,
         MMSYSERR_NOTSUPPORTED},
    };
    for (const OpenCase& c : cases) {
        WAVEFORMATEX f = CaptureFormat();
        c.change(f);
        // h starts non-null so the test can see that a refused open writes null into it.
        HWAVEIN h = reinterpret_cast<HWAVEIN>(std::uintptr_t{1});
        EXPECT_EQ(waveInOpen(&h, c.device, c.noFormat ? nullptr : &f, c.callback, 0, c.flags),
                  c.expected)
            << c.what;
        EXPECT_EQ(h, nullptr) << c.what;
    }
    const WAVEFORMATEX f = CaptureFormat();
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &f, window, 0, CALLBACK_WINDOW),
              MMSYSERR_INVALPARAM);

    // One open device per source; mono and device 0 are fine.
    WAVEFORMATEX mono = f;
    // Mono with a matching block align (2 bytes) and byte rate (22050) is accepted.
    mono.nChannels = 1;
    mono.nBlockAlign = 2;
    mono.nAvgBytesPerSec = 22050;
    // Device 0 is accepted as well as WAVE_MAPPER.
    ASSERT_EQ(waveInOpen(&hwi_, 0, &mono, window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    HWAVEIN second = nullptr;
    EXPECT_EQ(waveInOpen(&second, WAVE_MAPPER, &f, window, 0, CALLBACK_WINDOW), MMSYSERR_ALLOCATED);
    char text[MAXERRORLENGTH];
    waveInGetErrorTextA(MMSYSERR_ALLOCATED, text, sizeof text);
    EXPECT_STREQ(text, "the sound input device is busy (the selected source is already open)");

    // The file source takes only its own rate, and says so.
    const std::string path = files_.Path("8000.wav");
    WriteNumberedWav(path, 100, 8000);
    // The file is 8000 Hz while f asks for 11025 Hz, so the refusal's text names the file's rate.
    SetWaveSource(InProcessWaveSource::FromWavFile(path, WavePacing::Lossless));
    EXPECT_EQ(waveInOpen(&second, WAVE_MAPPER, &f, window, 0, CALLBACK_WINDOW), WAVERR_BADFORMAT);
    waveInGetErrorTextA(WAVERR_BADFORMAT, text, sizeof text);
    EXPECT_NE(std::string(text).find("8000 Hz"), std::string::npos) << text;
    // The next refusal of that code without a reason has the code's own text again.
    mono.wBitsPerSample = 8;
    // This refusal carries no reason of its own, so the text goes back to the code's standard
    // wording.
    EXPECT_EQ(waveInOpen(&second, WAVE_MAPPER, &mono, window, 0, CALLBACK_WINDOW),
              WAVERR_BADFORMAT);
    waveInGetErrorTextA(WAVERR_BADFORMAT, text, sizeof text);
    EXPECT_STREQ(text, "the sound input device does not accept this format");
}

TEST_F(WaveDevice, NoWriteIntoBuffersAfterReset) {
    // A clock that races ahead: audio is always due, the thread reads flat out.
    auto source = std::make_shared<InProcessWaveSource>(NumberedFrames, WavePacing::RealTime);
    std::atomic<std::uint64_t> fast{0};
    // Each read of the clock adds 0.1 s, so audio is always due and the capture thread never
    // waits.
    source->SetClock([&] { return fast += 100000; });
    Open(source);
    auto ring = Ring(8);
    ASSERT_NO_FATAL_FAILURE(QueueAndStart(hwi_, ring));
    for (int i = 0; i < 40; ++i) {
        WAVEHDR* h = NextDone();
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(waveInUnprepareHeader(hwi_, h, sizeof *h), MMSYSERR_NOERROR);
        ASSERT_EQ(Queue(hwi_, *h), MMSYSERR_NOERROR);
    }
    // As the program's handler does on overload: reset from the message loop, then record on
    // with nothing queued.
    ASSERT_EQ(waveInReset(hwi_), MMSYSERR_NOERROR);
    // Reset marks every header done before the test has read any message.
    for (Buffer* b : ring)
        EXPECT_TRUE(Done(b->header));
    ASSERT_EQ(waveInStart(hwi_), MMSYSERR_NOERROR);
    for (Buffer* b : ring)
        std::memset(b->data.data(), 0xA5, b->data.size());
    const std::uint64_t at = source->Position();
    // This waits until the capture thread has read a further 200000 frames with no header queued.
    ASSERT_TRUE(support::WaitUntil([&] { return source->Position() > at + 200000; },
                                   std::chrono::seconds(5)));
    for (Buffer* b : ring)
        for (unsigned char byte : b->data)
            ASSERT_EQ(byte, 0xA5);
    int returned = 0;
    // The eight messages from the reset are still waiting in the message loop. No header produces
    // a second message.
    while (NextDone(20))
        ++returned;
    EXPECT_EQ(returned, 8);
    ASSERT_EQ(waveInClose(hwi_), MMSYSERR_NOERROR);
    hwi_ = nullptr;
}

TEST_F(WaveDevice, VanishedDeviceStopsDelivering) {
    auto source = RealTime();
    Open(source);
    auto ring = Ring(4);
    ASSERT_NO_FATAL_FAILURE(QueueAndStart(hwi_, ring));
    // 0.1 s (1102 frames) becomes due, which is enough to fill one header.
    now_ = 100000;
    WAVEHDR* h = NextDone();
    ASSERT_EQ(h, &ring[0]->header);
    // The header is left unprepared so it can be queued again after the device vanishes.
    ASSERT_EQ(waveInUnprepareHeader(hwi_, h, sizeof *h), MMSYSERR_NOERROR);

    source->Vanish("No such device");
    // The device notices the lost source on its own thread, so the test polls until start reports
    // NODRIVER.
    ASSERT_TRUE(support::WaitUntil([&] { return waveInStart(hwi_) == MMSYSERR_NODRIVER; },
                                   std::chrono::seconds(5)));
    // Ten seconds of audio are now due, yet nothing is delivered.
    now_ = 10000000;
    EXPECT_EQ(NextDone(50), nullptr);
    EXPECT_EQ(Queue(hwi_, *h), MMSYSERR_NODRIVER);
    char text[MAXERRORLENGTH];
    waveInGetErrorTextA(MMSYSERR_NODRIVER, text, sizeof text);
    // The error text carries the reason given to Vanish.
    EXPECT_STREQ(text, "the sound input device was unplugged while recording (No such device)");

    // Reset still works after the loss and returns the three headers still queued.
    ASSERT_EQ(waveInReset(hwi_), MMSYSERR_NOERROR);
    for (int k = 1; k < 4; ++k)
        ASSERT_EQ(NextDone(), &ring[k]->header);
    EXPECT_EQ(waveInClose(hwi_), MMSYSERR_NOERROR);
    hwi_ = nullptr;
}

TEST_F(WaveDevice, AGapEndsTheHeaderAndReturnsTheRingSoNothingIsJoined) {
    auto source = RealTime();
    Open(source);
    // Reads take at most 16384 frames, so the huge header is part-filled when the gap comes.
    Buffer &huge = Buf(1 << 22), &a = Buf(), &b = Buf();
    ASSERT_NO_FATAL_FAILURE(QueueAndStart(hwi_, {&huge, &a, &b}));
    // The +1 makes 16384 frames due: 1486078 µs × 11025 Hz gives 16384.0099, which truncates to
    // 16384.
    now_ = 16384 * 1000000ull / 11025 + 1;
    ASSERT_TRUE(
        support::WaitUntil([&] { return source->Position() >= 16384; }, std::chrono::seconds(5)));
    source->Skip(5000); // as a card after an overrun or a suspend

    ASSERT_EQ(NextDone(), &huge.header);
    // The huge header ends at the gap with 16384 frames (65536 bytes).
    EXPECT_EQ(huge.header.dwBytesRecorded, 16384u * 4);
    ExpectConsecutive(huge.header, 0);
    // The headers behind it come back empty, so audio from before the gap is never joined to audio
    // from after it.
    for (Buffer* x : {&a, &b}) {
        ASSERT_EQ(NextDone(), &x->header);
        EXPECT_TRUE(Done(x->header));
        EXPECT_EQ(x->header.dwBytesRecorded, 0u);
    }
    // What comes after the gap goes into the headers queued again.
    ASSERT_EQ(waveInUnprepareHeader(hwi_, &a.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(Queue(hwi_, a.header), MMSYSERR_NOERROR);
    now_ = now_ + 100000;
    ASSERT_EQ(NextDone(), &a.header);
    // The first frame after the gap is 16384 + 5000, frame 21384.
    ExpectConsecutive(a.header, 16384 + 5000);
}

TEST_F(WaveDevice, AGapReturnsEvenTheHeaderALosslessSourceHoldsBack) {
    auto source = std::make_shared<InProcessWaveSource>(NumberedFrames, WavePacing::Lossless);
    Open(source);
    auto ring = Ring(4);
    ASSERT_NO_FATAL_FAILURE(QueueAndStart(hwi_, ring));
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(NextDone(), &ring[k]->header);
    // Three headers have been delivered, and the lossless source holds the fourth back.
    EXPECT_EQ(NextDone(20), nullptr); // the newest stays queued and empty
    source->Skip(1000);
    WAVEHDR& first = ring[0]->header;
    ASSERT_EQ(waveInUnprepareHeader(hwi_, &first, sizeof first), MMSYSERR_NOERROR);
    ASSERT_EQ(Queue(hwi_, first), MMSYSERR_NOERROR);
    // The program finds the header it queued last done: the sign of lost audio.
    for (int k : {3, 0}) {
        ASSERT_EQ(NextDone(), &ring[k]->header);
        EXPECT_EQ(ring[k]->header.dwBytesRecorded, 0u);
        EXPECT_EQ(HeaderFlags(ring[k]->header) & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    }
    for (int k : {3, 0}) {
        ASSERT_EQ(waveInUnprepareHeader(hwi_, &ring[k]->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(Queue(hwi_, ring[k]->header), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(NextDone(), &ring[3]->header);
    // Three headers carried 3072 frames and the skip dropped 1000, so this one starts at frame
    // 4072.
    ExpectConsecutive(ring[3]->header, 3 * 1024 + 1000);
}

class WaveStall : public WaveDevice, public ::testing::WithParamInterface<bool> {};

TEST_P(WaveStall, StalledSourceThenResume) {
    const bool dropStalled = GetParam();
    auto source = RealTime();
    Open(source);
    auto ring = Ring(4);
    ASSERT_NO_FATAL_FAILURE(QueueAndStart(hwi_, ring));
    // This also shows that, unlike the lossless pacing, the real-time source does not hold back
    // the newest header.
    now_ = 100000; // 1102 frames due: one header's worth
    WAVEHDR* h = NextDone();
    ASSERT_EQ(h, &ring[0]->header);
    ExpectConsecutive(*h, 0);
    ASSERT_EQ(waveInUnprepareHeader(hwi_, h, sizeof *h), MMSYSERR_NOERROR);
    ASSERT_EQ(Queue(hwi_, *h), MMSYSERR_NOERROR);

    // While stalled, the source delivers nothing even though 5 s more come due.
    source->Stall();
    now_ = 5100000;
    EXPECT_EQ(NextDone(50), nullptr);
    // The parameter chooses between dropping the stalled audio and delivering it late.
    source->Resume(dropStalled);
    if (dropStalled) {
        // The stalled five seconds are gone; delivery goes on at the pace of the clock.
        now_ = 5200000;
        h = NextDone();
        ASSERT_EQ(h, &ring[1]->header);
        // The stall covered 5 s, which is 55125 frames, so delivery resumes at frame 56149.
        ExpectConsecutive(*h, 1024 + 55125);
    } else {
        // The held-back audio comes at once and fills the whole ring, in order.
        std::uint32_t expect = 1024;
        // The 55125 held frames far exceed four headers of 1024 frames. All four fill at once, in
        // queue order: ring[1], ring[2], ring[3], then ring[0].
        for (int k = 1; k <= 4; ++k) {
            h = NextDone();
            ASSERT_EQ(h, &ring[k % 4]->header);
            expect += ExpectConsecutive(*h, expect);
        }
    }
}

// The suite runs once with false and once with true.
INSTANTIATE_TEST_SUITE_P(DropOrLate, WaveStall, ::testing::Bool());

} // namespace
