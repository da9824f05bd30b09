// The ALSA path, without a sound card: the test process gets its own ALSA configuration, in
// which "default" captures from a file (the file plugin's infile over a null device).
#include "support/files.h"
#include "support/scoped_env.h"
#include "wave_test_util.h"
#include "wavesource.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace wavetest;

namespace {

class WaveAlsa : public ::testing::Test, protected Buffers {
protected:
    void SetUp() override {
        SetWaveSource(nullptr);
        DrainMessages();
    }
    void TearDown() override {
        if (hwi_) {
            waveInReset(hwi_);
            waveInClose(hwi_);
        }
        DrainMessages();
    }

    // ALSA reads the configuration on the next open (it notices a changed file list).
    void UseConfig(const std::string& name, const std::string& text) {
        const std::string path = files_.Path(name);
        support::Spit(path, text);
        config_.reset();
        config_.emplace("ALSA_CONFIG_PATH", path);
    }

    // Raw S16_LE stereo numbered frames.
    std::string WriteRaw(const std::string& name, std::uint32_t frames) {
        std::vector<std::int16_t> samples(frames * 2);
        NumberedFrames(0, samples.data(), frames, 2);
        std::string path = files_.Path(name);
        support::Spit(
            path, std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2));
        return path;
    }

    std::string FileCapture(const std::string& infile, const std::string& plugSlave) {
        return "pcm.!default {\n  type plug\n  slave " + plugSlave +
               "\n}\n"
               "pcm.filecap {\n  type file\n  slave.pcm \"nullcap\"\n  file \"/dev/null\"\n"
               "  infile \"" +
               infile + "\"\n  format \"raw\"\n}\npcm.nullcap {\n  type null\n}\n";
    }

    MMRESULT Open() {
        const WAVEFORMATEX f = CaptureFormat();
        return waveInOpen(&hwi_, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(TestWindow()), 0,
                          CALLBACK_WINDOW);
    }

    TempFiles files_;
    HWAVEIN hwi_ = nullptr;
    std::optional<support::ScopedEnv> config_; // put back before the file it names goes
};

TEST_F(WaveAlsa, DefaultDeviceDeliversTheCapturedBytes) {
    const std::string in = WriteRaw("alsa_in.raw", 64 * 1024);
    UseConfig("alsa_file.conf", FileCapture(in, "{ pcm \"filecap\" }"));
    ASSERT_EQ(Open(), MMSYSERR_NOERROR);
    auto ring = Ring(4);
    ASSERT_NO_FATAL_FAILURE(QueueAndStart(hwi_, ring));
    for (int k = 0; k < 4; ++k) {
        WAVEHDR* h = NextDone();
        ASSERT_EQ(h, &ring[k]->header);
        ASSERT_EQ(h->dwBytesRecorded, 4096u);
        for (std::uint32_t i = 0; i < 1024; ++i)
            ASSERT_EQ(FrameNumber(h->lpData + 4 * i), k * 1024u + i) << "header " << k;
    }
    ASSERT_EQ(waveInReset(hwi_), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(hwi_), MMSYSERR_NOERROR);
    hwi_ = nullptr;
}

TEST_F(WaveAlsa, CardAt48kHzStillDelivers11025HzStereo) {
    // The card runs at 48 kHz with a ramp rising half a step per frame on the left, falling on
    // the right; resampled to 11025 Hz it rises 48000 / 11025 times as fast.
    const std::string path = files_.Path("alsa_48k.raw");
    {
        std::vector<std::int16_t> samples(48000 * 2);
        for (std::size_t i = 0; i < samples.size(); i += 2) {
            samples[i] = static_cast<std::int16_t>(i / 4);
            samples[i + 1] = static_cast<std::int16_t>(-static_cast<int>(i / 4));
        }
        support::Spit(
            path, std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2));
    }
    UseConfig(
        "alsa_48k.conf",
        FileCapture(path, "{ pcm \"filecap\"\n  rate 48000\n  format S16_LE\n  channels 2 }"));
    ASSERT_EQ(Open(), MMSYSERR_NOERROR);
    Buffer& b = Buf();
    ASSERT_EQ(Queue(hwi_, b.header), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInStart(hwi_), MMSYSERR_NOERROR);
    ASSERT_EQ(NextDone(), &b.header);
    ASSERT_EQ(b.header.dwBytesRecorded, 4096u);
    const auto* s = reinterpret_cast<const std::int16_t*>(b.header.lpData);
    // Past the resampler's start-up (its first frames are silent) the ramp rises
    // 48000 / 11025 times as fast as at the card.
    const double slope = 0.5 * 48000 / 11025;
    for (int i = 128; i < 1024; ++i) {
        ASSERT_NEAR(s[2 * i] - s[2 * 128], slope * (i - 128), 2) << "frame " << i;
        ASSERT_NEAR(s[2 * i + 1], -s[2 * i], 1) << "frame " << i;
    }
}

TEST_F(WaveAlsa, NoDefaultDeviceReportsALSAsReason) {
    UseConfig("alsa_none.conf", "pcm.nullcap {\n  type null\n}\n");
    EXPECT_EQ(Open(), MMSYSERR_NODRIVER);
    EXPECT_EQ(hwi_, nullptr);
    char text[MAXERRORLENGTH];
    waveInGetErrorTextA(MMSYSERR_NODRIVER, text, sizeof text);
    const std::string t = text;
    EXPECT_EQ(t.rfind("no sound input device (", 0), 0u) << t;
    EXPECT_GT(t.size(), std::string("no sound input device ()").size()) << t;
}

} // namespace
