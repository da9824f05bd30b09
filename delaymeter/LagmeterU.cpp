/*
 * Builds the delay meter's window and runs its capture loop. The constructor makes every control
 * in code and binds the handlers, and FormCreate opens wave input with window callbacks, queues
 * all 32 buffers and starts recording. Each MM_WIM_DATA message reaches MMWimData through
 * Dispatch. It filters the whole buffer's left channel, steps the trigger and peak search frame by
 * frame, draws each frame, updates captions and lights, then requeues the buffer. The measurement
 * state lives in the inherited LagMeasure members and the LagmeterU globals, and both persist
 * between buffers.
 */
#include "LagmeterU.h"

#include "ShowWaveError.h"

#include <algorithm>
#include <cmath>

TDelayForm* DelayForm = nullptr;

namespace {
// The owner frees the label with itself, and the parent shows it at left/top in the parent's
// client coordinates.
TLabel* MakeLabel(TComponent* owner, TWinControl* parent, int left, int top,
                  const AnsiString& caption) {
    TLabel* label = new TLabel(owner);
    label->SetParent(parent);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetCaption(caption);
    return label;
}

// A 13-pixel circle whose brush MMWimData turns red or white after each buffer.
TShape* MakeLight(TComponent* owner, TWinControl* parent, int left, int top) {
    TShape* light = new TShape(owner);
    light->SetParent(parent);
    light->SetShape(stCircle);
    light->SetBounds(left, top, 13, 13);
    return light;
}
} // namespace

TDelayForm::TDelayForm(TComponent* Owner) : TForm(Owner) {
    SetCaption("Lagmeter - Receiver Delay Measurement");
    SetPosition(poScreenCenter);
    SetColor(clWhite);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);

    ControlPanel = new TPanel(this);
    ControlPanel->SetAlign(alTop);
    ControlPanel->SetHeight(49);
    ControlPanel->SetBevelInner(bvLowered);

    StartButton = new TButton(this);
    StartButton->SetParent(ControlPanel);
    StartButton->SetBounds(8, 4, 75, 25);
    StartButton->SetCaption("Start");
    StartButton->OnClick = [this](TObject* s) { StartButtonClick(s); };

    LGainChkBox = new TCheckBox(this);
    LGainChkBox->SetParent(ControlPanel);
    LGainChkBox->SetBounds(8, 29, 113, 17);
    LGainChkBox->SetCaption("Show gain control");
    LGainChkBox->OnClick = [this](TObject* s) { LGainChkBoxClick(s); };

    PulsesLbl = MakeLabel(this, ControlPanel, 116, 4, "0 pulses");
    PulsesLbl->Font()->SetHeight(-19);
    DelayLbl = MakeLabel(this, ControlPanel, 236, 4, "Delay:");
    DelayLbl->Font()->SetHeight(-19);
    LClipLbl = MakeLabel(this, ControlPanel, 148, 31, "Left audio level warning");
    LClipLt = MakeLight(this, ControlPanel, 264, 32);
    SigLbl = MakeLabel(this, ControlPanel, 400, 4, "Trigger signal level");

    // The 0 to 100 range matches MMWimData's TrigPeak * MaxValue; for example, a held trigger peak
    // of 0.5 shows as 50.
    LevelGauge = new TCGauge(this);
    LevelGauge->SetParent(ControlPanel);
    LevelGauge->SetBounds(384, 20, 100, 20);
    LevelGauge->SetKind(gkHorizontalBar);
    LevelGauge->SetShowText(false);
    LevelGauge->SetForeColor(clAqua);
    LevelGauge->SetMinValue(0);
    LevelGauge->SetMaxValue(100);

    RClipLt = MakeLight(this, ControlPanel, 488, 24);

    GainPanel = new TPanel(this);
    GainPanel->SetAlign(alRight);
    GainPanel->SetWidth(45);
    GainPanel->SetVisible(false);

    LGainLbl = MakeLabel(this, GainPanel, 8, 24, "Left");
    LGainLbl2 = MakeLabel(this, GainPanel, 8, 36, "Gain");
    MinLbl = MakeLabel(this, GainPanel, 8, 64, "0 dB");
    MaxLbl = MakeLabel(this, GainPanel, 8, 224, "20 dB");

    // PlotFrame reads the position p as a gain of 10^(p/10) on the envelope, so 10 gives ×10 and
    // 20 gives ×100.
    LGainBar = new TTrackBar(this);
    LGainBar->SetParent(GainPanel);
    LGainBar->SetOrientation(trVertical);
    LGainBar->SetBounds(1, 76, 40, 150);
    LGainBar->SetMin(0);
    LGainBar->SetMax(20);
    LGainBar->SetPosition(0);
    LGainBar->SetFrequency(1);
    LGainBar->SetTickMarks(tmBottomRight);

    MainMenu1 = new TMainMenu(this);
    File1 = new TMenuItem(MainMenu1);
    File1->SetCaption("&File");
    Exit1 = new TMenuItem(MainMenu1);
    Exit1->SetCaption("E&xit");
    Exit1->OnClick = [this](TObject* s) { Exit1Click(s); };
    File1->Add(Exit1);
    Help1 = new TMenuItem(MainMenu1);
    Help1->SetCaption("&Help");
    Help1->OnClick = [this](TObject* s) { Help1Click(s); };
    About1 = new TMenuItem(MainMenu1);
    About1->SetCaption("&About...");
    About1->OnClick = [this](TObject* s) { About1Click(s); };
    MainMenu1->Items()->Add(File1);
    MainMenu1->Items()->Add(Help1);
    MainMenu1->Items()->Add(About1);
    SetMenu(MainMenu1);
    // After the menu: the size holds the menu bar, the client area lies below it.
    SetWidth(519);
    SetHeight(467);

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnPaint = [this](TObject* s) { FormPaint(s); };
}

void TDelayForm::FormCreate(TObject*) {
    const WAVEFORMATEX format = StereoCaptureFormat();
    // With CALLBACK_WINDOW the device reports each filled buffer as an MM_WIM_DATA message to this
    // window, which Dispatch hands to MMWimData. On failure nothing is queued or started.
    const MMRESULT opened = waveInOpen(&hWaveIn, WAVE_MAPPER, &format,
                                       reinterpret_cast<DWORD_PTR>(Handle()), 0, CALLBACK_WINDOW);
    if (opened != MMSYSERR_NOERROR) {
        ShowWaveError("waveInOpen: ", opened);
        return;
    }

    // The LagmeterU globals are not reset here, so sweep and peak state carry over from program
    // start.
    SamplesSinceTrigger = 0;
    // All buffers go in before waveInStart, in index order; NextBuffer 0 then names the first one
    // back.
    for (int i = 0; i < BufferCount; ++i)
        QueueBuffer(i);
    NextBuffer = 0;
    TrigPeak = 0;
    RingPos = 0;

    // Built before recording starts, so no returned buffer is filtered with all-zero tables.
    BuildFilterTables();

    Running = false;
    Closing = false;

    const MMRESULT started = waveInStart(hWaveIn);
    if (started != MMSYSERR_NOERROR) ShowWaveError("waveInStart: ", started);
}

// Flags are cleared before preparing the header again. If preparing fails, the buffer is not
// added, and the ring runs with one buffer fewer.
void TDelayForm::QueueBuffer(int index) {
    WAVEHDR& header = Headers[index];
    header.lpData = reinterpret_cast<LPSTR>(Buffers[index]);
    header.dwBufferLength = BufferBytes;
    header.dwFlags = 0;
    const MMRESULT prepared = waveInPrepareHeader(hWaveIn, &header, sizeof(WAVEHDR));
    if (prepared != MMSYSERR_NOERROR) {
        ShowWaveError("waveInPrepareHeader: ", prepared);
        return;
    }
    const MMRESULT added = waveInAddBuffer(hWaveIn, &header, sizeof(WAVEHDR));
    if (added != MMSYSERR_NOERROR) ShowWaveError("waveInAddBuffer: ", added);
}

// MM_WIM_DATA is taken here before the base dispatch; every other message goes on unchanged.
void TDelayForm::Dispatch(void* Message) {
    auto* message = static_cast<TMessage*>(Message);
    if (message->Msg == MM_WIM_DATA)
        MMWimData(*message);
    else
        TForm::Dispatch(Message);
}

void TDelayForm::MMWimData(TMessage& Message) {
    if (Closing) return;

    // Buffers come back in the order they were queued, so the ring position names the data.
    const int cur = NextBuffer;
    NextBuffer = (cur + 1) % BufferCount;

    // LParam carries the header of the buffer the device returned.
    auto* returned = reinterpret_cast<WAVEHDR*>(Message.LParam);
    const MMRESULT unprepared = waveInUnprepareHeader(hWaveIn, returned, sizeof(WAVEHDR));
    if (unprepared != MMSYSERR_NOERROR) {
        ShowWaveError("waveInUnprepareHeader: ", unprepared);
        return;
    }

    // The buffer queued last already filled: the device ran out of buffers, or lost sound
    // below it, after prev's frames.
    const int prev = (cur + BufferCount - 1) % BufferCount;
    if (HeaderFlags(Headers[prev]) & WHDR_DONE) GapMarker = prev;

    bool leftClip = false;
    bool rightClip = false;
    const int clientHeight = ClientHeight();
    const int plotHeight = clientHeight - ControlPanel->Height();
    TCanvas* canvas = Canvas();

    // A full buffer holds 1024 frames; one that ends at a gap holds fewer.
    const int count =
        static_cast<int>(std::min<DWORD>(Headers[cur].dwBytesRecorded, BufferBytes) / 4);
    const auto* frames = reinterpret_cast<const std::int16_t*>(Buffers[cur]);
    // The filter needs only the left channel: the whole buffer's envelopes at once.
    float envelopes[BufferFrames];
    // This must come before the per-frame loop, since it advances the ring that
    // FrameStepAfterFilter's envelopes were taken from.
    FilterLeft(frames, count, envelopes);
    for (int i = 0; i < count; ++i) {
        // Read on each frame so a resize during the buffer changes both the peak search and the
        // drawing limit.
        const int clientWidth = ClientWidth();
        const LagFrame f =
            FrameStepAfterFilter(frames[2 * i], frames[2 * i + 1], envelopes[i], clientWidth);
        PlotFrame(canvas, f, clientWidth, clientHeight, plotHeight);
        // The clip lights show whether any frame in this buffer clipped.
        leftClip = leftClip || f.LeftClip;
        rightClip = rightClip || f.RightClip;
        // The captions change only when a sweep reaches column 60 with measuring on.
        if (f.Measured) {
            PulsesLbl->SetCaption(PulsesText());
            DelayLbl->SetCaption(DelayText());
        }
    }

    // The last frames before a gap: the sweep under way is left unmeasured and undrawn, and the
    // hold-off starts again as at start-up, so no measurement joins sound from both sides.
    if (cur == GapMarker) {
        // At CountLimit the column never equals MeasureEnd, and PlotFrame draws nothing past the
        // edge. With SamplesSinceTrigger at 0, the next trigger needs 5512 more frames.
        LagmeterU::SweepColumn = CountLimit;
        SamplesSinceTrigger = 0;
        GapMarker = -1;
    }

    // The trigger peak is scaled onto the gauge's 0 to 100 range.
    LevelGauge->SetProgress(static_cast<int>(TrigPeak * LevelGauge->MaxValue()));
    RClipLt->Brush()->SetColor(rightClip ? clRed : clWhite);
    LClipLt->Brush()->SetColor(leftClip ? clRed : clWhite);

    // Requeued only after its frames have been read, because the device writes into the same
    // memory.
    QueueBuffer(cur);
}

void TDelayForm::PlotFrame(TCanvas* canvas, const LagFrame& f, int clientWidth, int clientHeight,
                           int plotHeight) {
    // Column 18 (delay 0) lands at x 0, and each column is 10 pixels. Column 0 is drawn even
    // though its x of -180 is off the window, because it starts the trace.
    const int x = 10 * f.Column - 180;
    if (f.Column != 0 && x >= clientWidth) return; // past the right edge: nothing drawn

    const double gain = std::pow(10.0, LGainBar->Position() / 10.0);
    // Held well inside 32 bits: only a window millions of pixels high could reach the bound.
    const double rise = std::clamp(gain * plotHeight * f.Envelope, -1e9, 1e9);
    const int y = static_cast<int>((clientHeight - 1) - rise);

    if (f.Column == 0) {
        // Measuring off: each sweep stands alone on a fresh grid.
        if (!Running) Repaint();
        // Starts the line off-screen at the left, so the first visible segment runs in from the
        // edge.
        canvas->MoveTo(-180, y);
    } else {
        canvas->LineTo(x, y);
    }
}

// Red vertical lines every 10 pixels, one per frame column. The pen's colour is restored
// afterwards so traces keep their own.
void TDelayForm::DrawGrid() {
    TCanvas* canvas = Canvas();
    const TColor remembered = canvas->Pen()->Color();
    canvas->Pen()->SetColor(clRed);
    const int width = ClientWidth();
    const int height = ClientHeight();
    for (int x = 10; x < width; x += 10) {
        canvas->MoveTo(x, 0);
        canvas->LineTo(x, height - 1);
    }
    canvas->Pen()->SetColor(remembered);
}

void TDelayForm::FormPaint(TObject*) {
    DrawGrid();
}

// Starting clears old traces and resets the count and the sum. Stopping keeps them, so the
// captions hold the last mean.
void TDelayForm::StartButtonClick(TObject*) {
    if (!Running) {
        Running = true;
        StartButton->SetCaption("Stop!");
        Repaint();
        PulseCount = 0;
        DelaySum = 0;
    } else {
        Running = false;
        StartButton->SetCaption("Start");
    }
}

void TDelayForm::LGainChkBoxClick(TObject*) {
    GainPanel->SetVisible(LGainChkBox->Checked());
}

void TDelayForm::Exit1Click(TObject*) {
    Close();
}

void TDelayForm::Help1Click(TObject*) {
    Application->HelpCommand(HELP_FINDER, 0);
}

void TDelayForm::About1Click(TObject*) {
    MessageDlg("Lagmeter Version 1.00\n7 July 2001", mtInformation, TMsgDlgButtons{mbOK}, 0);
}

// Resetting the device marks pending buffers done. Closing makes any MM_WIM_DATA that arrives
// later return at once, and only headers flagged done are unprepared here before the device is
// closed.
void TDelayForm::FormClose(TObject*, TCloseAction&) {
    waveInReset(hWaveIn);
    Closing = true;
    for (int i = 0; i < BufferCount; ++i) {
        if ((HeaderFlags(Headers[i]) & WHDR_DONE) == 0) continue;
        const MMRESULT unprepared = waveInUnprepareHeader(hWaveIn, &Headers[i], sizeof(WAVEHDR));
        if (unprepared != MMSYSERR_NOERROR) ShowWaveError("waveInUnprepareHeader: ", unprepared);
    }
    waveInClose(hWaveIn);
}
