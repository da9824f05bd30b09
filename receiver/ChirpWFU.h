// A waterfall window: one sounder's sweeps side by side over hours, one column of pixels per
// 300 s, delay upwards, grey level for the correlation power; scrolls left when full.
#pragma once

#include "ChirpSPU.h"
#include "vcl.h"

#include <cstdint>
#include <memory>

class TWFForm : public TForm {
public:
    explicit TWFForm(TComponent* Owner);
    ~TWFForm() override;

    TImage* Waterfall;
    TPanel* StatusPanel;
    TLabel* DelayLbl;
    TLabel* TimeLbl;
    TLabel* LevCapLbl;
    TLabel* LevLbl;
    TLabel* CTCapLbl;
    TLabel* CTLbl;
    TLabel* PerCapLbl;
    TLabel* PerLbl;
    TMainMenu* WFMenu;
    TMenuItem* FileItem;
    TMenuItem* SaveAsItem;
    TSaveDialog* SaveDlg;

    // Called once after construction: chirptime in ms (0 <= chirptimeMs < period), period in s,
    // delay range in ms (10..100 fine, 10..400 coarse), fine = 0.25 ms per row. False after a
    // failure it has already reported.
    bool SetUp(double chirptimeMs, int periodS, int rangeMs, bool fine);
    // One buffer's waterfall block, count records 0.25 ms apart, in stream order.
    void AddSamples(const ChirpPoint* block, int count);
    // Draws the completed sweep as one column per 300 s of period.
    void DrawColumn();
    // Moves the plot (not the delay axis) n pixels left and whitens what it uncovers.
    void ScrollLeft(int n);
    // Grey of a linear power: -63.75 dB and below white, 0 dB and above black, 0.25 dB steps.
    TColor LevelToColour(float power);
    // dB above FloorDB that a grey pixel's red stands for, 0.00 (white) to 63.75 (black).
    float ColourToLevel(std::uint8_t red);

    void WaterfallMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void SaveAsItemClick(TObject* Sender);

private:
    friend struct WFFormProbe; // test access to the state

    // Whether a record at t (ms of day) is the one nearest to WindowStart within the period.
    bool OpensSweep(double t) const;
    void DrawHourMark(int hour);

    double Chirptime = 0;   // sweep start within the period, ms
    double WindowStart = 0; // where a sweep window opens within the period, ms, 0..period
    int Period = 0;         // sounder period, s
    int Column = 0;         // x of the next column to draw, pixels, PlotLeft..300
    int SamplePos = 0;      // samples stored for the current sweep, 0 = waiting, 0..Rows
    bool FineRes = false;   // true: 0.25 ms per row; false: 1 ms per row
    int Range = 0;          // delay range asked for, ms
    int Rows = 0;           // plot rows = samples per sweep
    std::unique_ptr<TColor[]> SweepBuf; // grey of each sample of the current sweep, Rows of them
    double SweepTime = 0;               // time of the first sample of the current sweep, ms of day
    int SecondsOwed = 0;                // completed sweep time not yet drawn as columns, s
    int PlotLeft = 0;                   // x of the leftmost plot column, pixels
    int LastHour = 0;                   // hour of the last drawn column's mark time, 0..23
    float GreyPerDB = 4.0f;             // grey steps per dB
    float FloorDB = -63.75f;            // level drawn white, dB
    int DecimationPhase = 0;            // place in the 1-in-4 decimation (coarse), 0..3
    double PeriodMs = 0;                // Period x 1000, ms (kept in double: no 32-bit overflow)
};
