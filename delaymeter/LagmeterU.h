// The delay meter's one window: captures stereo sound in a ring of 32 buffers, runs the
// measurement on every frame, plots each sweep's envelope over a grid, and holds the controls.
#pragma once

#include "LagMeasure.h"
#include "mmsystem.h"
#include "vcl.h"

#include <cstdint>

class TDelayForm : public TForm, public LagMeasure {
public:
    static constexpr int BufferCount = 32;
    static constexpr int BufferBytes = 4096; // 1024 stereo frames of two 16-bit samples
    static constexpr int BufferFrames = BufferBytes / 4;

    explicit TDelayForm(TComponent* Owner);

    TPanel* ControlPanel;
    TButton* StartButton;
    TCheckBox* LGainChkBox;
    TLabel* PulsesLbl;
    TLabel* DelayLbl;
    TLabel* LClipLbl;
    TShape* LClipLt;
    TLabel* SigLbl;
    TCGauge* LevelGauge;
    TShape* RClipLt;
    TPanel* GainPanel;
    TLabel* LGainLbl;
    TLabel* LGainLbl2;
    TLabel* MinLbl;
    TLabel* MaxLbl;
    TTrackBar* LGainBar;
    TMainMenu* MainMenu1;
    TMenuItem* File1;
    TMenuItem* Exit1;
    TMenuItem* Help1;
    TMenuItem* About1;

    void FormCreate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormPaint(TObject* Sender);
    void StartButtonClick(TObject* Sender);
    void LGainChkBoxClick(TObject* Sender);
    void Exit1Click(TObject* Sender);
    void Help1Click(TObject* Sender);
    void About1Click(TObject* Sender);

    void Dispatch(void* Message) override;
    void QueueBuffer(int index);
    void MMWimData(TMessage& Message);
    void DrawGrid();

    HWAVEIN hWaveIn{};                                // the wave-input device
    std::uint8_t Buffers[BufferCount][BufferBytes]{}; // capture buffers, frames left first
    WAVEHDR Headers[BufferCount]{};                   // one header per buffer
    int NextBuffer = 0;                               // ring position expected back next, 0 to 31
    bool Closing = false;                             // set by FormClose: returned buffers ignored
    int GapMarker = -1; // ring position of the last buffer filled before a gap in the sound, or -1

private:
    void PlotFrame(TCanvas* canvas, const LagFrame& f, int clientWidth, int clientHeight,
                   int plotHeight);
};

extern TDelayForm* DelayForm;
