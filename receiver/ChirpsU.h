// The receiver's main window: start-up of the processing objects, sound capture into a ring of
// 64 buffers, the per-buffer display update, the settings in the registry and shutdown.
#pragma once

#include "ChirpSPU.h"
#include "mmsystem.h"
#include "vcl.h"

#include <cstdint>

// One capture buffer: its wave header, whose lpData always points at Data.
struct WaveBuffer {
    WAVEHDR Header;
    char Data[4096]; // 1024 stereo frames of two signed 16-bit samples, left first (92.9 ms)
};

class TChirpForm : public TForm {
public:
    explicit TChirpForm(TComponent* Owner);
    ~TChirpForm() override;

    // Routes MM_WIM_DATA to MMWimData, everything else to the form.
    void Dispatch(void* Message) override;

    TPanel* StatusPanel = nullptr;
    TLabel* RateCaption = nullptr;
    TLabel* RateLabel = nullptr; // sample-rate estimate, Hz
    TLabel* PECaption = nullptr;
    TLabel* PELabel = nullptr; // timing phase error, ms
    TLabel* EdgesCaption = nullptr;
    TLabel* EdgesLabel = nullptr; // timing edges accepted
    TLabel* LockLabel = nullptr;  // enabled while the clock is locked
    TLabel* GPSValLbl = nullptr;  // GPS validity; enabled while the timing source is GPS
    TLabel* LevelCaption = nullptr;
    TCGauge* SMeter = nullptr; // signal level, 1 dB a step, 0..64
    TLabel* LeftLabel = nullptr;
    TLabel* RightLabel = nullptr;
    TCGauge* TimeSMeter = nullptr; // timing-channel level, 0..64
    TShape* LClipLt = nullptr;     // red after a clipped left sample
    TShape* RClipLt = nullptr;     // red after a clipped right sample
    TLabel* UTCLbl = nullptr;
    TLabel* HoursLabel = nullptr;
    TLabel* MinsLabel = nullptr;
    TLabel* SecsLabel = nullptr;
    TCSpinEdit* HourBox = nullptr; // the clock's hours, 0..23
    TCSpinEdit* MinBox = nullptr;  // minutes, 0..59
    TCSpinEdit* SecBox = nullptr;  // seconds, 0..59
    TLabel* FreqLabel = nullptr;
    TEdit* FreqBox = nullptr; // dial frequency, kHz
    TGroupBox* DebugGroup = nullptr;
    TLabel* AvgPELbl = nullptr; // lock counter
    TLabel* SPTLbl = nullptr;   // processing time, % of a buffer
    TLabel* BufsLbl = nullptr;  // most filled buffers seen at once
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* File1 = nullptr;
    TMenuItem* Exit1 = nullptr;
    TMenuItem* Setup1 = nullptr;
    TMenuItem* Timingsource1 = nullptr;
    TMenuItem* SounderPeriods1 = nullptr;
    TMenuItem* Parameters1 = nullptr;
    TMenuItem* N3 = nullptr;
    TMenuItem* CleanRegistry1 = nullptr;
    TMenuItem* Window1 = nullptr;
    TMenuItem* DetectLog1 = nullptr;
    TMenuItem* Statistics1 = nullptr;
    TMenuItem* Waterfall1 = nullptr;
    TMenuItem* Help1 = nullptr;
    TMenuItem* Contents1 = nullptr;
    TMenuItem* N2 = nullptr;
    TMenuItem* N1 = nullptr;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormPaint(TObject* Sender);
    void HourBoxChange(TObject* Sender);
    void MinBoxChange(TObject* Sender);
    void SecBoxChange(TObject* Sender);
    void FreqBoxKeyPress(TObject* Sender, char& Key);
    void Exit1Click(TObject* Sender);
    void Timingsource1Click(TObject* Sender);
    void SounderPeriods1Click(TObject* Sender);
    void Parameters1Click(TObject* Sender);
    void CleanRegistry1Click(TObject* Sender);
    void DetectLog1Click(TObject* Sender);
    void Statistics1Click(TObject* Sender);
    void Waterfall1Click(TObject* Sender);
    void Contents1Click(TObject* Sender);
    void N1Click(TObject* Sender);

    // Starts recording and queues the whole ring; false (reported) when the start failed.
    bool StartCapture();
    // Hands ring buffer idx (0..63) to the device.
    void QueueBuffer(std::int32_t idx);
    // The per-buffer handler; Msg.LParam is the returned buffer's header.
    void MMWimData(TMessage& Msg);
    // The display update after a buffer; count: waterfall points written, 0..512.
    void UpdateDisplay(int count);

    void ReadSettings();
    void WriteSettings();
    // True when every "1.0" key that existed was deleted.
    bool DeleteRegistryKeys();

    HWAVEIN hWaveIn = nullptr;         // the open wave-input device
    WaveBuffer Buffers[64] = {};       // the capture ring
    std::int32_t NextBuffer = 0;       // ring index expected back next, 0..63
    bool AudioOpen = false;            // the device is open
    bool Stopped = false;              // a returned buffer is not queued again
    ChirpPoint WaterfallOut[512] = {}; // one buffer's waterfall points
    ChirpDetectQueue DetectQueue;      // detections of the buffer being handled; empty between
    AnsiString GPSPort;                // port opened at start-up for the GPS receiver
    bool WasLocked = false;            // lock state seen by the previous display update
    bool KeepSettings = false;         // false after Clean Registry: nothing is written at close

private:
    void BuildForm();
    void OpenAudio();
    void CloseAudio();
    void TakeOverOlderVersion(TRegistry& reg);
};

extern TChirpForm* ChirpForm;

// State of the capture loop, kept for the program's lifetime (a restart does not reset it).
extern float SPTime;                // processing time per buffer, % of 92 ms, smoothed
extern std::int32_t LossCount;      // loss events up, clean buffers down, 0..7
extern std::int32_t LossMarker;     // ring index of the last buffer before a gap; -1: none
extern std::int32_t MaxDoneBuffers; // most filled buffers seen in the ring at once
