// What the waterfall tests run against: a synthesized stream of waterfall points (0.25 ms apart,
// times of day) from a sounder with a chosen delay profile, a look at a window's state, and
// reading pixels of its picture.
#pragma once

#include "ChirpWFU.h"

#include <cstdint>
#include <functional>
#include <vector>

// Reads the state of a waterfall window.
struct WFFormProbe {
    static int Rows(const TWFForm& f) { return f.Rows; }
    static int PlotLeft(const TWFForm& f) { return f.PlotLeft; }
    static int Column(const TWFForm& f) { return f.Column; }
    static int SamplePos(const TWFForm& f) { return f.SamplePos; }
    static double WindowStart(const TWFForm& f) { return f.WindowStart; }
    static double SweepTime(const TWFForm& f) { return f.SweepTime; }
    static int LastHour(const TWFForm& f) { return f.LastHour; }
};

namespace wf {

constexpr double kDayMs = 86400000.0;
constexpr double kHourMs = 3600000.0;
constexpr int kBlock = 512; // records per captured buffer, at most

using Sink = std::function<void(const ChirpPoint*, int)>;

// One echo of a sweep: its delay after the chirptime (ms), its level (dB, 0 = black) and its
// spread (ms; 0 puts the whole echo into the one record at that delay).
struct Echo {
    double delayMs = 0;
    double levelDb = 0;
    double spreadMs = 0;
};

// A sounder as the stream shows it: every period it brings the echoes of its sweep number k
// (counted from the day the stream started); between them the stream lies at floorDb.
struct Sounder {
    int periodS = 300;
    double chirptimeMs = 0;
    std::function<std::vector<Echo>(long long sweep)> profile;
    double floorDb = -90;
    bool noisy = false; // the floor as noise power (exponentially distributed), not constant
};

// Times in a stream run on past midnight as "absolute" ms since the first midnight; the records
// carry them folded into the day, as the signal processor's clock gives them.
class Stream {
public:
    explicit Stream(Sounder s);

    // Every record from fromMs up to (not including) toMs, in blocks of 512.
    void Run(double fromMs, double toMs, const Sink& sink) const;
    // Only the stretches from beforeMs ahead of each sweep start to afterMs after it: all a
    // waiting waterfall of that sounder looks at, for runs of many hours.
    void RunSweeps(double fromMs, double toMs, double beforeMs, double afterMs,
                   const Sink& sink) const;

    float PowerAt(std::int64_t slot) const;
    // Absolute time of the start of sweep k.
    double SweepStart(long long k) const;

private:
    Sounder sounder_;
    double floorPower_;
};

// A stream whose record s (slot s, at s x 0.25 ms of the day) has the level of grey step
// s mod 256: LevelToColour gives the grey 255 - (s mod 256), so a picture tells which records
// were stored.
float StepPower(std::int64_t slot);
void RunSteps(double fromMs, double toMs, const Sink& sink);

// The picture's pixel at (x, y): its red value (the picture is grey), -1 outside.
int Grey(TWFForm& form, int x, int y);
// A column of the plot, top to bottom.
std::vector<int> ColumnGreys(TWFForm& form, int x);
// Whether any pixel in [x0, x1) x [y0, y1) is darker than mid grey.
bool AnyDark(TWFForm& form, int x0, int y0, int x1, int y1);
// The text height and width in the font of a new bitmap's canvas, as the window measures.
int TextHeight(const AnsiString& text);
int TextWidth(const AnsiString& text);

} // namespace wf
