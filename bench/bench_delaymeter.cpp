// The delay meter's buffer handler: one 1024-frame buffer of reference pulses and a delayed,
// band-limited copy through TDelayForm::MMWimData, on the offscreen platform. Beside it the
// envelope filter alone on a buffer, a buffer at once against the plain ordered loop.
#include "LagMeasure.h"
#include "held_delay_form.h"
#include "scripted_dialog_host.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kFrames = TDelayForm::BufferFrames;

// A buffer of noise on both channels.
const std::vector<std::int16_t>& Noise() {
    static const std::vector<std::int16_t> frames = [] {
        std::mt19937 rng(3);
        std::uniform_int_distribution<int> sample(-8000, 8000);
        std::vector<std::int16_t> f(2 * kFrames);
        for (std::int16_t& v : f)
            v = static_cast<std::int16_t>(sample(rng));
        return f;
    }();
    return frames;
}

void SetRealTime(benchmark::State& state) {
    const double audioSeconds =
        static_cast<double>(state.iterations()) * kFrames / LagMeasure::FrameRate;
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

void BM_LagFilter_Buffer(benchmark::State& state) {
    const std::vector<std::int16_t>& frames = Noise();
    LagMeasure m;
    m.BuildFilterTables();
    std::vector<float> envelopes(kFrames);
    for (auto _ : state) {
        m.FilterLeft(frames.data(), kFrames, envelopes.data());
        benchmark::DoNotOptimize(envelopes.data());
    }
    SetRealTime(state);
}
BENCHMARK(BM_LagFilter_Buffer);

// The filter as written: the ring indexed modulo 37, one output per frame.
void BM_PlainEnvelope(benchmark::State& state) {
    const std::vector<std::int16_t>& frames = Noise();
    LagMeasure m;
    m.BuildFilterTables();
    float ring[LagMeasure::Taps] = {};
    int pos = 0;
    std::vector<float> envelopes(kFrames);
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            ring[pos] = static_cast<float>(frames[2 * i]) / 32768.0f;
            pos = (pos + 1) % LagMeasure::Taps;
            float re = 0, im = 0;
            for (int k = 0; k < LagMeasure::Taps; ++k) {
                re += ring[(pos + k) % LagMeasure::Taps] * m.FilterCos[k];
                im += ring[(pos + k) % LagMeasure::Taps] * m.FilterSin[k];
            }
            envelopes[i] = std::sqrt(re * re + im * im);
        }
        benchmark::DoNotOptimize(envelopes.data());
    }
    SetRealTime(state);
}
BENCHMARK(BM_PlainEnvelope);

void BM_DelayForm_Buffer(benchmark::State& state) {
    vcl::testing::EnsureApplication();
    vcl::testing::ScriptedDialogHost dialogs;
    lagtest::LagSignal::Settings settings; // one pulse a second, as a pulse generator gives
    auto* form = lagtest::OpenHeldForm<lagtest::HeldDelayForm>(
        lagtest::LagSource(std::make_shared<lagtest::LagSignal>(settings)));

    for (auto _ : state) {
        state.PauseTiming();
        TMessage m;
        if (!form->TakeHeld(m)) {
            state.SkipWithError("no buffer came back");
            break;
        }
        state.ResumeTiming();
        form->MMWimData(m);
    }
    SetRealTime(state);
    if (!dialogs.Messages().empty()) state.SkipWithError(dialogs.LastMessage().c_str());

    lagtest::CloseHeldForm(form);
}
BENCHMARK(BM_DelayForm_Buffer);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
