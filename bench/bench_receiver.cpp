// The signal processor's per-buffer cost beside the plain matched-filter loop, on the same
// synthesized signal: chirps from three sounders with multipath in noise, GPS pulses on the right.
#include "ChirpGPSU.h"
#include "ChirpSPU.h"
#include "sp_probe.h"
#include "synth.h"

#include <benchmark/benchmark.h>

#include <vector>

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
        while (!queue.empty()) {
            delete queue.front();
            queue.pop();
        }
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

} // namespace

BENCHMARK_MAIN();
