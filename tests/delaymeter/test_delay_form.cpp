// The delay meter's window on the offscreen platform, fed by the in-process sound source.
#include "held_delay_form.h"
#include "scripted_dialog_host.h"
#include "wavefailing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>

using namespace LagmeterU;

namespace {

// Hands the held buffers to the window one at a time.
class SteppedDelayForm : public lagtest::HeldDelayForm {
public:
    using lagtest::HeldDelayForm::HeldDelayForm;

    // Handles the next buffer the device returns; false when none came within waitMs.
    bool Step(int waitMs = 2000) {
        TMessage m;
        if (!TakeHeld(m, waitMs)) return false;
        // Past the holding override, straight to the window's own handler.
        TDelayForm::Dispatch(&m); // NOLINT(bugprone-parent-virtual-call)
        ++Handled;
        return true;
    }

    bool StepUntil(const std::function<bool()>& done, int maxBuffers = 400) {
        for (int i = 0; i < maxBuffers && !done(); ++i)
            if (!Step()) return false;
        return done();
    }

    // Steps until a trigger has come, then on until the sweep is past every visible column.
    bool StepThroughNextSweep() {
        const int start = Handled;
        const bool triggered = StepUntil([&] {
            return Handled > start && SamplesSinceTrigger < (Handled - start) * BufferFrames;
        });
        return triggered && StepUntil([] { return SweepColumn > 100; });
    }

    int Handled = 0;
};

// Passes a source through and tells when one of its reads has failed: the moment the device
// knows its card is gone.
class WatchedSource : public WaveSource {
public:
    explicit WatchedSource(std::shared_ptr<WaveSource> inner) : inner_(std::move(inner)) {}
    WaveStatus Open(const WAVEFORMATEX& format) override { return inner_->Open(format); }
    void Close() override { inner_->Close(); }
    WaveStatus Start() override { return inner_->Start(); }
    void Stop() override { inner_->Stop(); }
    WaveStatus Read(void* dst, std::size_t frames, std::size_t& got) override {
        WaveStatus status = inner_->Read(dst, frames, got);
        if (!status.ok()) failed_ = true;
        return status;
    }
    void Wake() override { inner_->Wake(); }
    bool TakeGap() override { return inner_->TakeGap(); }
    bool ReadsNow(std::size_t queued) const override { return inner_->ReadsNow(queued); }
    bool Failed() const { return failed_; }

private:
    std::shared_ptr<WaveSource> inner_;
    std::atomic<bool> failed_{false};
};

class DelayFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::testing::EnsureApplication();
        PrevRight = 0;
        SweepColumn = 0;
        PeakColumn = 0;
        PeakEnv = 0;
    }

    void TearDown() override { lagtest::CloseHeldForm(form); }

    void OpenWith(std::shared_ptr<WaveSource> source) {
        form = lagtest::OpenHeldForm<SteppedDelayForm>(std::move(source));
    }

    // The in-process source playing the test signal, lossless.
    void MakeSource(const lagtest::LagSignal::Settings& settings) {
        signal = std::make_shared<lagtest::LagSignal>(settings);
        source = lagtest::LagSource(signal);
    }

    void OpenWith(const lagtest::LagSignal::Settings& settings) {
        MakeSource(settings);
        OpenWith(source);
    }

    // Frames the window has processed.
    long Processed() const { return static_cast<long>(form->Handled) * 1024; }

    // Topmost pixel of the black trace in column x of the plot, or -1.
    int TraceTop(int x) {
        TCanvas* c = form->Canvas();
        for (int y = 0; y < form->ClientHeight(); ++y)
            if (c->Pixels(x, y) == clBlack) return y;
        return -1;
    }
    bool PeakShownAt(int x) {
        const int top = TraceTop(x);
        return top >= 0 && top < form->ClientHeight() - 30;
    }

    double DelayShown() const {
        const AnsiString text = form->DelayLbl->Caption();
        EXPECT_EQ(text.substr(0, 7), "Delay: ");
        return StrToFloat(text.SubString(8, 20));
    }

    vcl::testing::ScriptedDialogHost dialogs;
    std::shared_ptr<lagtest::LagSignal> signal;
    std::shared_ptr<InProcessWaveSource> source;
    SteppedDelayForm* form = nullptr;
};

TEST_F(DelayFormTest, FormDescription) {
    lagtest::LagSignal::Settings s;
    OpenWith(s);
    EXPECT_EQ(form->Caption(), "Lagmeter - Receiver Delay Measurement");
    EXPECT_EQ(form->Width(), 519);
    EXPECT_EQ(form->Height(), 467);
    EXPECT_EQ(form->Color(), clWhite);
    EXPECT_EQ(form->ControlPanel->Align(), alTop);
    EXPECT_EQ(form->ControlPanel->Height(), 49);
    EXPECT_EQ(form->ControlPanel->Width(), form->ClientWidth());
    EXPECT_EQ(form->StartButton->Caption(), "Start");
    EXPECT_EQ(form->StartButton->Parent(), form->ControlPanel);
    EXPECT_EQ(form->PulsesLbl->Caption(), "0 pulses");
    EXPECT_EQ(form->DelayLbl->Caption(), "Delay:");
    EXPECT_EQ(form->PulsesLbl->Font()->Height(), -19);
    EXPECT_EQ(form->LevelGauge->Left(), 384);
    EXPECT_EQ(form->LevelGauge->MaxValue(), 100);
    EXPECT_EQ(form->RClipLt->Shape(), stCircle);
    EXPECT_FALSE(form->LGainChkBox->Checked());
    EXPECT_FALSE(form->GainPanel->Visible());
    EXPECT_EQ(form->GainPanel->Align(), alRight);
    EXPECT_EQ(form->LGainBar->Orientation(), trVertical);
    EXPECT_EQ(form->LGainBar->Max(), 20);
    EXPECT_EQ(form->LGainBar->Position(), 0);
    TMenuItem* bar = form->MainMenu1->Items();
    ASSERT_EQ(bar->Count(), 3);
    EXPECT_EQ(bar->Items(0)->Caption(), "&File");
    EXPECT_EQ(bar->Items(0)->Items(0)->Caption(), "E&xit");
    EXPECT_EQ(bar->Items(1)->Caption(), "&Help");
    EXPECT_EQ(bar->Items(1)->Count(), 0); // acts from the menu bar
    EXPECT_EQ(bar->Items(2)->Caption(), "&About...");
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(DelayFormTest, ShowsTheSynthesizedDelayAndStartStopRestartsTheCount) {
    lagtest::LagSignal::Settings s;
    s.PeriodFrames = 6000;
    OpenWith(s);
    const double expected = signal->TotalDelay() * 1000.0 / 11025;

    // Not measuring: sweeps are drawn but not counted.
    ASSERT_TRUE(form->StepUntil([&] { return Processed() > 20000; }));
    EXPECT_EQ(form->PulseCount, 0);
    EXPECT_EQ(form->PulsesLbl->Caption(), "0 pulses");

    form->StartButton->Click();
    EXPECT_EQ(form->StartButton->Caption(), "Stop!");
    ASSERT_TRUE(form->StepUntil([&] { return form->PulseCount >= 8; }));
    EXPECT_EQ(form->PulsesLbl->Caption(), IntToStr(form->PulseCount) + " pulses");
    EXPECT_NEAR(DelayShown(), expected, 1000.0 / 11025);
    vcl::testing::RenderFormToPng(form, "lagmeter_sweeps");

    // Stop keeps count, sum and texts; nothing more is measured.
    form->StartButton->Click();
    EXPECT_EQ(form->StartButton->Caption(), "Start");
    const int count = form->PulseCount;
    const AnsiString pulses = form->PulsesLbl->Caption();
    const AnsiString delay = form->DelayLbl->Caption();
    const long stoppedAt = Processed();
    ASSERT_TRUE(form->StepUntil([&] { return Processed() > stoppedAt + 20000; }));
    EXPECT_EQ(form->PulseCount, count);
    EXPECT_EQ(form->PulsesLbl->Caption(), pulses);

    // Start zeroes count and sum; the texts stay until the next sweep is measured.
    form->StartButton->Click();
    EXPECT_EQ(form->PulseCount, 0);
    EXPECT_EQ(form->DelaySum, 0.0f);
    EXPECT_EQ(form->PulsesLbl->Caption(), pulses);
    EXPECT_EQ(form->DelayLbl->Caption(), delay);
    ASSERT_TRUE(form->StepUntil([&] { return form->PulseCount >= 1; }));
    EXPECT_EQ(form->PulseCount, 1);
    EXPECT_EQ(form->PulsesLbl->Caption(), "1 pulses");
    EXPECT_NEAR(DelayShown(), expected, 1000.0 / 11025);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(DelayFormTest, GainScalesThePlotBy1And10And100) {
    lagtest::LagSignal::Settings s;
    s.PeriodFrames = 6000;
    s.LeftLevel = 0.004;
    s.NoiseLevel = 0;
    OpenWith(s);
    struct Case {
        int position;
        double gain;
    };
    for (const Case c : {Case{0, 1}, Case{10, 10}, Case{20, 100}}) {
        SCOPED_TRACE(c.position);
        // Set while the gain panel is hidden: the gain applies all the same.
        form->LGainChkBox->SetChecked(true);
        form->LGainBar->SetPosition(c.position);
        form->LGainChkBox->SetChecked(false);
        EXPECT_FALSE(form->GainPanel->Visible());
        ASSERT_TRUE(form->StepThroughNextSweep());
        const int h = form->ClientHeight();
        const int p = h - form->ControlPanel->Height();
        const int x = 10 * PeakColumn - 180;
        ASSERT_GT(PeakColumn, 18);
        const int y = static_cast<int>((h - 1) - c.gain * p * PeakEnv);
        ASSERT_GT(y, form->ControlPanel->Height());
        EXPECT_EQ(TraceTop(x), y);
    }
    form->LGainChkBox->SetChecked(true);
    EXPECT_TRUE(form->GainPanel->Visible());
    EXPECT_EQ(form->LGainBar->Position(), 20);
    vcl::testing::RenderFormToPng(form, "lagmeter_gain");
}

TEST_F(DelayFormTest, SweepsStandAloneWhileOffAndPileUpWhileMeasuring) {
    lagtest::LagSignal::Settings s;
    s.PeriodFrames = 6000;
    s.DelayFrames = 0;     // peak at column 28, x = 100
    s.AltDelayFrames = 20; // every second pulse: column 48, x = 300
    OpenWith(s);
    for (int sweep = 0; sweep < 4; ++sweep) {
        ASSERT_TRUE(form->StepThroughNextSweep());
        EXPECT_NE(PeakShownAt(100), PeakShownAt(300)) << "sweep " << sweep;
    }

    form->StartButton->Click();
    EXPECT_FALSE(PeakShownAt(100));
    EXPECT_FALSE(PeakShownAt(300));
    for (int sweep = 0; sweep < 2; ++sweep)
        ASSERT_TRUE(form->StepThroughNextSweep());
    EXPECT_TRUE(PeakShownAt(100));
    EXPECT_TRUE(PeakShownAt(300));
    EXPECT_NEAR(DelayShown(), 20 * 1000.0 / 11025, 1000.0 / 11025);

    // A repaint by the system brings back only the grid: red every 10 pixels from x = 10.
    form->Invalidate();
    form->Update();
    EXPECT_EQ(TraceTop(100), -1);
    EXPECT_EQ(TraceTop(300), -1);
    TCanvas* c = form->Canvas();
    const int y = form->ClientHeight() - 5;
    EXPECT_EQ(c->Pixels(0, y), clWhite);
    EXPECT_EQ(c->Pixels(10, y), clRed);
    EXPECT_EQ(c->Pixels(15, y), clWhite);
    EXPECT_EQ(c->Pixels(500, 0), clRed);
    EXPECT_EQ(c->Pixels(form->ClientWidth() - 1, y), clWhite); // 510 is beyond the last column
}

TEST_F(DelayFormTest, NarrowWindowCutsOffTheSearch) {
    lagtest::LagSignal::Settings s;
    s.PeriodFrames = 6000;
    s.DelayFrames = 20; // peak column 48 lies at x = 300
    s.NoiseLevel = 0;
    OpenWith(s);
    form->SetClientWidth(300);
    ASSERT_EQ(form->ClientWidth(), 300);
    ASSERT_TRUE(form->StepUntil([&] { return Processed() > 6100; }));
    form->StartButton->Click();
    ASSERT_TRUE(form->StepUntil([&] { return form->PulseCount >= 1; }));
    EXPECT_EQ(PeakColumn, 47);
    EXPECT_EQ(form->DelayLbl->Caption(), "Delay: 2.63");
}

TEST_F(DelayFormTest, LevelGaugeAndClipLights) {
    lagtest::LagSignal::Settings s;
    s.PeriodFrames = 6000;
    s.RefLevel = 1.0;   // 32767: clips
    s.LeftLevel = 0.05; // does not
    OpenWith(s);
    // The buffer that holds a reference pulse.
    ASSERT_TRUE(form->StepUntil(
        [&] { return form->Handled > 0 && form->SamplesSinceTrigger < form->BufferFrames; }));
    EXPECT_EQ(form->RClipLt->Brush()->Color(), clRed);
    EXPECT_EQ(form->LClipLt->Brush()->Color(), clWhite);
    EXPECT_EQ(form->LevelGauge->Progress(), static_cast<int>(form->TrigPeak * 100));
    EXPECT_GE(form->LevelGauge->Progress(), 98);
    ASSERT_TRUE(form->Step());
    EXPECT_EQ(form->RClipLt->Brush()->Color(), clWhite); // a buffer without the pulse
}

struct FailCase {
    const char* name;
    bool failOpen;
    const char* prefix;
};

TEST_F(DelayFormTest, DeviceThatFailsGivesOneMessageAndTheWindowStillWorks) {
    for (const FailCase c : {FailCase{"no device", true, "waveInOpen: "},
                             FailCase{"start refused", false, "waveInStart: "}}) {
        SCOPED_TRACE(c.name);
        const WaveStatus bad{MMSYSERR_NODRIVER, "no sound card here"};
        OpenWith(std::make_shared<FailingWaveSource>(c.failOpen ? bad : WaveStatus{},
                                                     c.failOpen ? WaveStatus{} : bad));
        ASSERT_EQ(dialogs.Messages().size(), 1u);
        EXPECT_EQ(dialogs.LastMessage().substr(0, strlen(c.prefix)), c.prefix);
        EXPECT_NE(dialogs.LastMessage().find("no sound card here"), std::string::npos);
        if (c.failOpen) {
            EXPECT_EQ(form->FilterCos[18], 0.0f);
        }
        EXPECT_FALSE(form->Step(200));
        form->StartButton->Click();
        EXPECT_EQ(form->StartButton->Caption(), "Stop!");
        form->StartButton->Click();
        EXPECT_EQ(form->StartButton->Caption(), "Start");
        EXPECT_EQ(form->Canvas()->Pixels(10, form->ClientHeight() - 5), clRed);
        TearDown();
        form = nullptr;
        EXPECT_EQ(dialogs.Messages().size(), 1u); // closing adds nothing
        dialogs.Clear();
    }
}

TEST_F(DelayFormTest, BusyDeviceIsReported) {
    lagtest::LagSignal::Settings s;
    signal = std::make_shared<lagtest::LagSignal>(s);
    auto src = std::make_shared<InProcessWaveSource>(
        [](std::uint64_t, std::int16_t* out, std::size_t frames, unsigned channels) {
            std::fill(out, out + frames * channels, 0);
        },
        WavePacing::Lossless);
    SetWaveSource(src);
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 11025, 44100, 4, 16, 0};
    HWAVEIN other{};
    ASSERT_EQ(waveInOpen(&other, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    OpenWith(src);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.LastMessage().substr(0, 12), "waveInOpen: ");
    waveInClose(other);
}

TEST_F(DelayFormTest, VanishingDeviceReportsEachLostBufferAndTheWindowGoesOn) {
    MakeSource({});
    auto watched = std::make_shared<WatchedSource>(source);
    OpenWith(watched);
    // The device fills every buffer but the newest, then waits for one to come back.
    ASSERT_TRUE(
        vcl::testing::PumpUntil([&] { return form->Held.size() == TDelayForm::BufferCount - 1; }));
    source->Vanish("card unplugged");
    // The device learns of it at its next read, which the first buffer queued again allows.
    ASSERT_TRUE(form->Step());
    ASSERT_TRUE(vcl::testing::PumpUntil([&] { return watched->Failed(); }));
    EXPECT_TRUE(dialogs.Messages().empty());

    // The buffers already filled still come; none can be queued again, and each says so.
    int reported = 0;
    while (form->Step(200)) {
        ++reported;
        ASSERT_EQ(dialogs.Messages().size(), static_cast<size_t>(reported));
        EXPECT_EQ(dialogs.LastMessage().substr(0, 17), "waveInAddBuffer: ");
        EXPECT_NE(dialogs.LastMessage().find("card unplugged"), std::string::npos);
    }
    EXPECT_EQ(reported, TDelayForm::BufferCount - 2);
    EXPECT_GT(form->Handled, 0);
    form->StartButton->Click();
    EXPECT_EQ(form->StartButton->Caption(), "Stop!");
    form->Invalidate();
    form->Update();
    EXPECT_EQ(form->Canvas()->Pixels(10, form->ClientHeight() - 5), clRed);
    TearDown();
    form = nullptr;
    EXPECT_EQ(dialogs.Messages().size(), static_cast<size_t>(reported)); // closing adds nothing
}

TEST_F(DelayFormTest, ASweepCutByAGapInTheSoundIsNotMeasured) {
    lagtest::LagSignal::Settings s;
    s.PeriodFrames = 6000;
    // The device fills 31 buffers and holds the newest back, so the gap comes at frame 31744:
    // the fourth pulse is 30 frames before it, its sweep still under way.
    s.FirstPulse = 31714 - 3 * 6000;
    OpenWith(s);
    const double expected = signal->TotalDelay() * 1000.0 / 11025;
    ASSERT_TRUE(
        vcl::testing::PumpUntil([&] { return form->Held.size() == TDelayForm::BufferCount - 1; }));
    source->Skip(3000);
    ASSERT_TRUE(form->Step()); // the start-up sweep, unmeasured
    form->StartButton->Click();
    // Queued again, buffer 0 meets the gap: it comes back empty with the newest one.
    ASSERT_TRUE(
        vcl::testing::PumpUntil([&] { return form->Held.size() == TDelayForm::BufferCount; }));
    // Up to the gap, and the two buffers returned empty there.
    ASSERT_TRUE(form->StepUntil([&] { return form->Handled == 33; }));
    EXPECT_EQ(form->PulseCount, 3);
    EXPECT_GE(SweepColumn, LagMeasure::MeasureEnd); // the cut sweep is over
    // The sound after the gap starts mid-period; the next pulse within the hold-off is passed
    // over, the ones after it are measured as before.
    ASSERT_TRUE(form->StepUntil([&] { return form->PulseCount >= 5; }));
    EXPECT_EQ(form->PulseCount, 5);
    EXPECT_NEAR(DelayShown(), expected, 1000.0 / 11025);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(DelayFormTest, AboutHelpAndExit) {
    lagtest::LagSignal::Settings s;
    OpenWith(s);
    form->About1->Click();
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].message.Text, "Lagmeter Version 1.00\n7 July 2001");
    EXPECT_EQ(dialogs.History()[0].message.Type, mtInformation);
    EXPECT_EQ(dialogs.History()[0].message.Buttons, TMsgDlgButtons{mbOK});

    // The page as the build lays it out beside the program.
    Application->SetHelpFile(IONARVO_BUILD_DIR "/delaymeter/Lgmhelp.hlp");
    form->Help1->Click();
    ASSERT_EQ(dialogs.History().size(), 2u);
    EXPECT_EQ(dialogs.History()[1].kind, vcl::testing::ScriptedDialogHost::Shown::Document);
    EXPECT_EQ(dialogs.History()[1].document, IONARVO_BUILD_DIR "/delaymeter/help/Lgmhelp.html");

    form->Hold = false;
    form->Exit1->Click();
    EXPECT_TRUE(form->Closing);
    EXPECT_FALSE(form->Visible());
    vcl::testing::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(dialogs.History().size(), 2u);
}

} // namespace
