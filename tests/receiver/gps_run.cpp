#include "gps_run.h"

#include "posting.h"
#include "registry.h"

#include <cmath>

namespace rx {

synth::Scene GpsRunScene() {
    synth::Scene s;
    s.SampleRateHz = 11025;
    s.StartS = kGpsRunStartS;
    s.DialKHz = 10000;
    s.NoiseRms = 0.01;
    s.Timing.Kind = synth::TimingKind::Pps;
    s.Timing.Amplitude = 0.5;
    s.Timing.PulseMs = 100;
    return s;
}

void GpsRunTest::StartRun(const synth::Scene& scene) {
    // Watched before the GPS receiver takes the port, to see what waits in its input.
    ASSERT_TRUE(gps_.Watch());
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Palvenor\\Ionarvo\\1.0", true));
        reg.WriteInteger("Time Ref", 1);
        reg.WriteString("GPS Port", gps_.SlavePath().c_str());
        reg.WriteFloat("Rx Freq", scene.DialKHz);
    }
    startS_ = scene.StartS;
    nextSentence_ = static_cast<long>(std::floor(startS_)) + 1;
    generator_ = std::make_unique<synth::Generator>(scene);
    UseSignal(
        [this](std::uint64_t first, std::int16_t* out, std::size_t frames, unsigned) {
            EXPECT_EQ(first, static_cast<std::uint64_t>(generator_->FramesDone()));
            generator_->Next(out, static_cast<int>(frames));
        },
        WavePacing::Lossless);
    CreateForms();
    SetMessagePoster({}); // the run hands the buffers over itself
}

void GpsRunTest::TearDown() {
    vcl::InstallMessageDelivery();
    ReceiverTest::TearDown();
}

// The terminal passes written bytes on in the background while the run goes through many
// seconds of audio in a millisecond: each sentence is waited for until the port can read it, so
// that it arrives in the buffer it belongs to.
void GpsRunTest::SendRMC(long s) {
    const int day = static_cast<int>(s % 86400);
    for (const std::string& talker : talkers_)
        ASSERT_TRUE(gps_.SendReadable(Rmc(day / 3600, day / 60 % 60, day % 60, 'A', "", talker)))
            << "the " << talker << " sentence never reached the port";
}

bool GpsRunTest::RunUntil(double untilS, const std::function<bool()>& done) {
    while (startS_ + static_cast<double>(buffers_ * 1024) / 11025 < untilS) {
        HWND hwnd = nullptr;
        TMessage msg;
        if (!GetPostedMessage(hwnd, msg, 5000)) {
            ADD_FAILURE() << "no buffer came back from the sound input";
            return false;
        }
        ChirpForm->Dispatch(&msg);
        ++buffers_;
        const double frames = static_cast<double>(buffers_ * 1024);
        tick = 1000 + static_cast<std::uint32_t>(frames * 1000 / 11025);
        while (nextSentence_ + 0.3 <= startS_ + frames / 11025)
            SendRMC(nextSentence_++);
        if (done()) return true;
    }
    return false;
}

} // namespace rx
