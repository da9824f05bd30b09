// The delay meter's buffer handler: one 1024-frame buffer of reference pulses and a delayed,
// band-limited copy through TDelayForm::MMWimData, on the offscreen platform.
#include "LagmeterU.h"
#include "form_render.h"
#include "lag_signal.h"
#include "scripted_dialog_host.h"
#include "waveinprocess.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <memory>

namespace {

// Keeps the returned buffers so that the benchmark hands them to the handler itself.
class HeldDelayForm : public TDelayForm {
public:
    using TDelayForm::TDelayForm;
    void Dispatch(void* Message) override {
        auto* m = static_cast<TMessage*>(Message);
        if (m->Msg == MM_WIM_DATA && Hold)
            Held.push_back(*m);
        else
            TDelayForm::Dispatch(Message);
    }
    bool Hold = true;
    std::deque<TMessage> Held;
};

void BM_DelayForm_Buffer(benchmark::State& state) {
    vcl::testing::EnsureApplication();
    vcl::testing::ScriptedDialogHost dialogs;
    lagtest::LagSignal::Settings settings; // one pulse a second, as a pulse generator gives
    auto signal = std::make_shared<lagtest::LagSignal>(settings);
    SetWaveSource(std::make_shared<InProcessWaveSource>(
        [signal](std::uint64_t first, std::int16_t* out, std::size_t frames, unsigned) {
            signal->Fill(first, out, frames);
        },
        WavePacing::Lossless));
    auto* form = new HeldDelayForm(Application);
    DelayForm = form;
    form->AfterConstruction();
    form->Show();

    for (auto _ : state) {
        state.PauseTiming();
        if (!vcl::testing::PumpUntil([&] { return !form->Held.empty(); })) {
            state.SkipWithError("no buffer came back");
            break;
        }
        TMessage m = form->Held.front();
        form->Held.pop_front();
        state.ResumeTiming();
        form->MMWimData(m);
    }
    const double audioSeconds =
        static_cast<double>(state.iterations()) * TDelayForm::BufferFrames / LagMeasure::FrameRate;
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    if (!dialogs.Messages().empty()) state.SkipWithError(dialogs.LastMessage().c_str());

    form->Hold = false;
    form->Close();
    vcl::testing::PumpUntil([] { return false; }, 50);
    delete form;
    DelayForm = nullptr;
    SetWaveSource(nullptr);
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
