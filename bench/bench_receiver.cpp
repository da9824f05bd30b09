// The signal processor's per-buffer cost beside the plain matched-filter loop, on the same
// synthesized signal: chirps from three sounders with multipath in noise, GPS pulses on the right.
// With the windows built, also the main window's whole per-buffer handler.
#include "ChirpGPSU.h"
#include "ChirpSPU.h"
#include "sp_probe.h"
#include "support/detections.h"
#include "synth.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "ChWFDlgU.h"
#include "ChirpDPU.h"
#include "ChirpsMain.h"
#include "ChirpsU.h"
#include "messages.h"
#include "receiver_forms.h"
#include "registry.h"
#include "support/temp_dir.h"
#include "testing/form_render.h"
#include "testing/scripted_dialog_host.h"
#include "waveinprocess.h"

namespace {

constexpr int kFrames = 1024;     // frames per captured buffer
constexpr double kRate = 11025.0; // nominal frames per second
constexpr int kBuffers = 108;     // about ten seconds of audio

// Ten seconds of a busy band, made once.
const std::vector<short>& Signal() {
    static const std::vector<short> signal = [] {
        synth::Scene scene;
        scene.SampleRateHz = 11025.3;
        scene.DialKHz = 10000;
        scene.NoiseRms = 0.05;
        scene.Sounders = {
            {1, 0, 0.3, {{0, 1}, {2.5, 0.4, 1.0, 0.2, 0.7}}},
            {2, 130, 0.2, {}},
            {3, 470, 0.1, {}},
        };
        scene.Timing.Kind = synth::TimingKind::Pps;
        scene.Timing.HighPassHz = 20;
        synth::Generator gen(scene);
        std::vector<short> s(2 * kFrames * kBuffers);
        gen.Next(s.data(), kFrames * kBuffers);
        return s;
    }();
    return signal;
}

void BM_ChirpSP_Process(benchmark::State& state) {
    const std::vector<short>& signal = Signal();
    ChirpDetectQueue queue;
    TheChirpSP.Init(&queue);
    TheChirpSP.SetRxFreq(10000);
    TheChirpSP.SetTimeRef(1);
    TheChirpGPS.Init(&TheChirpSP);
    TheChirpGPS.ParseRMC("GPRMC,000000,A,3747.0873,S,17518.8938,E,0.69,181.39,311214,,,A*7D\r\n");
    ChirpPoint out[512];
    int b = 0;
    for (auto _ : state) {
        int count = 512;
        TheChirpSP.Process(signal.data() + 2 * kFrames * b, kFrames, out, count);
        benchmark::DoNotOptimize(out);
        support::DrainDetections(queue);
        b = (b + 1) % kBuffers;
    }
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrames / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChirpSP_Process);

void BM_PlainFilter(benchmark::State& state) {
    const std::vector<short>& signal = Signal();
    ChirpDetectQueue queue;
    auto sp = FreshChirpSP();
    sp->Init(&queue);
    const float* refRe = ChirpSPProbe::RefRe(*sp);
    const float* refIm = ChirpSPProbe::RefIm(*sp);
    float ring[298] = {};
    int pos = 0;
    bool toggle = false;
    float power[kFrames / 2];
    int b = 0;
    for (auto _ : state) {
        const short* frames = signal.data() + 2 * kFrames * b;
        int j = 0;
        for (int i = 0; i < kFrames; ++i) {
            ring[pos] = frames[2 * i] / 32768.0f;
            pos = (pos + 1) % 298;
            toggle = !toggle;
            if (toggle) power[j++] = PlainFilter(ring, pos, refRe, refIm);
        }
        benchmark::DoNotOptimize(power);
        b = (b + 1) % kBuffers;
    }
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrames / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainFilter);

// Thirty seconds of a crowded band, looped: sounders every 10, 15 and 30 s, so that detections,
// matching, naming and the statistics table all take part.
const std::vector<short>& BusyBand() {
    static const std::vector<short> signal = [] {
        synth::Scene scene;
        scene.DialKHz = 0; // heard at the sweep start: the loop's times stay periodic
        scene.NoiseRms = 0.05;
        scene.Sounders = {
            {10, 1250, 0.2, {{3.0, 1}, {6.0, 0.3}}},
            {15, 4100, 0.15, {{2.0, 1}}},
            {30, 7700, 0.1, {{4.5, 1}}},
        };
        scene.Timing.Kind = synth::TimingKind::Pps;
        synth::Generator gen(scene);
        std::vector<short> s(2 * 30 * 11025);
        gen.Next(s.data(), 30 * 11025);
        return s;
    }();
    return signal;
}

void BM_Receiver_Buffer(benchmark::State& state) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    vcl::testing::EnsureApplication();
    vcl::testing::ScriptedDialogHost dialogs;
    // Settings in throw-away hives, never the user's.
    const support::TempDir hives("bench-receiver-");
    SetRegistryHivePath(HKEY_CURRENT_USER, (hives.Path() / "user.reg").string());
    SetRegistryHivePath(HKEY_LOCAL_MACHINE, (hives.Path() / "machine.reg").string());
    const std::vector<short>& band = BusyBand();
    const std::size_t loopFrames = band.size() / 2;
    auto source = std::make_shared<InProcessWaveSource>(
        [&band, loopFrames](std::uint64_t first, std::int16_t* out, std::size_t frames, unsigned) {
            for (std::size_t i = 0; i < frames; ++i) {
                const std::size_t f = (first + i) % loopFrames;
                out[2 * i] = band[2 * f];
                out[2 * i + 1] = band[2 * f + 1];
            }
        },
        WavePacing::Lossless);
    SetWaveSource(source);
    SetMessagePoster({}); // the loop below takes the buffers as the message loop would
    CreateChirpsForms();
    for (int p : {10, 15, 30})
        TheChirpData.AddPeriod(p);
    // No timing edges: the clock keeps the lock it is given, so detections are matched.
    TheChirpSP.SetTimeRef(2);
    TheChirpSP.SetLocked(true);
    // Four waterfalls, hidden, two fine and two coarse.
    const char* settings[4][4] = {{"1.25", "10", "20", "1"},
                                  {"4.1", "15", "100", "1"},
                                  {"7.7", "30", "150", "0"},
                                  {"1.25", "10", "400", "0"}};
    for (auto& s : settings) {
        WFDlg->CTBox->SetText(s[0]);
        WFDlg->PeriodBox->SetText(s[1]);
        WFDlg->RangeBox->SetText(s[2]);
        WFDlg->ResGroup->SetItemIndex(s[3][0] - '0');
        WFDlg->NewOKBtn->Click();
    }
    for (int i = 0; i < WFDlg->WFList->Items()->Count(); ++i)
        static_cast<TForm*>(WFDlg->WFList->Items()->Objects(i))->Hide();
    ChirpForm->Show();

    auto handleOne = [] {
        HWND hwnd = nullptr;
        TMessage msg;
        if (!GetPostedMessage(hwnd, msg, 10000)) return false;
        ChirpForm->Dispatch(&msg);
        return true;
    };
    for (int i = 0; i < 400; ++i)
        handleOne(); // a row per sounder before timing starts
    for (auto _ : state) {
        if (!handleOne()) {
            state.SkipWithError("no buffer came");
            break;
        }
    }
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrames / kRate, benchmark::Counter::kIsRate);
    state.counters["rows"] = TheChirpData.StatCount();
    state.counters["waterfalls"] = WFDlg->WFList->Items()->Count();

    DestroyChirpsForms();
    ResetProcessingObjects();
    SetWaveSource(nullptr);
    SetRegistryHivePath(HKEY_CURRENT_USER, "");
    SetRegistryHivePath(HKEY_LOCAL_MACHINE, "");
}
BENCHMARK(BM_Receiver_Buffer)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
