// The delay meter's buffer handler: one 1024-frame buffer of reference pulses and a delayed,
// band-limited copy through TDelayForm::MMWimData, on the offscreen platform.
#include "held_delay_form.h"
#include "scripted_dialog_host.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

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
    const double audioSeconds =
        static_cast<double>(state.iterations()) * TDelayForm::BufferFrames / LagMeasure::FrameRate;
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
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
