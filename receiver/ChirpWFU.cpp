#include "ChirpWFU.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

constexpr int PictureWidth = 300;
constexpr int SecondsPerColumn = 300;
constexpr double MsPerDay = 86400000.0;
constexpr double MsPerHour = 3600000.0;
// The stream's records lie 0.25 ms apart: a window this wide either side takes exactly one.
constexpr double HalfSlotMs = 0.125;

// A time of day brought into [0, 86,400,000), whatever it was.
double WrapDay(double ms) {
    if (!std::isfinite(ms)) return 0;
    ms = std::fmod(ms, MsPerDay);
    if (ms < 0) ms += MsPerDay;
    if (ms >= MsPerDay) ms = 0; // a tiny negative value rounds up to a whole day
    return ms;
}

int HourOf(double ms) {
    const int hour = static_cast<int>(ms / MsPerHour);
    return hour < 0 ? 0 : (hour > 23 ? 23 : hour);
}

void VerticalLine(TCanvas* c, int x, int fromY, int toY, TColor colour) {
    for (int y = fromY; y <= toY; ++y)
        c->SetPixels(x, y, colour);
}

void HorizontalLine(TCanvas* c, int fromX, int toX, int y, TColor colour) {
    for (int x = fromX; x <= toX; ++x)
        c->SetPixels(x, y, colour);
}

TLabel* MakeLabel(TWFForm* form, TPanel* panel, int left, int top, const AnsiString& text) {
    TLabel* label = new TLabel(form);
    label->SetParent(panel);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetCaption(text);
    return label;
}

} // namespace

TWFForm::TWFForm(TComponent* Owner) : TForm(Owner) {
    SetCaption("Ionarvo - Waterfall");
    SetBorderStyle(bsSingle);
    SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize});
    SetPosition(poScreenCenter);
    SetClientWidth(PictureWidth);
    SetClientHeight(200);

    WFMenu = new TMainMenu(this);
    FileItem = new TMenuItem(this);
    FileItem->SetCaption("&File");
    SaveAsItem = new TMenuItem(this);
    SaveAsItem->SetCaption("Save &As...");
    SaveAsItem->OnClick = [this](TObject* s) { SaveAsItemClick(s); };
    FileItem->Add(SaveAsItem);
    WFMenu->Items()->Add(FileItem);
    SetMenu(WFMenu);

    Waterfall = new TImage(this);
    Waterfall->SetBounds(0, 0, PictureWidth, 105);
    Waterfall->SetAutoSize(true);
    Waterfall->OnMouseMove = [this](TObject* s, TShiftState shift, int x, int y) {
        WaterfallMouseMove(s, shift, x, y);
    };

    StatusPanel = new TPanel(this);
    StatusPanel->SetAlign(alBottom);
    StatusPanel->SetHeight(35);
    DelayLbl = MakeLabel(this, StatusPanel, 4, 4, "Delay (ms):");
    TimeLbl = MakeLabel(this, StatusPanel, 60, 4, "0");
    LevCapLbl = MakeLabel(this, StatusPanel, 4, 20, "Level (dB):");
    LevLbl = MakeLabel(this, StatusPanel, 60, 20, "0");
    CTCapLbl = MakeLabel(this, StatusPanel, 144, 4, "Chirptime (s):");
    CTLbl = MakeLabel(this, StatusPanel, 208, 4, "0");
    PerCapLbl = MakeLabel(this, StatusPanel, 144, 20, "Period (s):");
    PerLbl = MakeLabel(this, StatusPanel, 196, 20, "0");

    SaveDlg = new TSaveDialog(this);
    SaveDlg->SetDefaultExt("bmp");
    SaveDlg->SetFilter("Bitmap Files (*.bmp)|*.bmp");
    SaveDlg->SetOptions(TOpenOptions{ofOverwritePrompt, ofHideReadOnly, ofPathMustExist});
}

// SweepBuf goes with its owner; the controls and the picture go with the form.
TWFForm::~TWFForm() = default;

bool TWFForm::SetUp(double chirptimeMs, int periodS, int rangeMs, bool fine) {
    Period = periodS;
    FineRes = fine;
    Range = rangeMs;
    Chirptime = chirptimeMs;
    PeriodMs = static_cast<double>(Period) * 1000.0;
    CTLbl->SetCaption(FormatFloat("0.00000", Chirptime * 0.001));
    PerLbl->SetCaption(IntToStr(Period));

    if (FineRes) {
        WindowStart = Chirptime - 2.5;
        Rows = Range * 4 + 10;
    } else {
        WindowStart = Chirptime - 10;
        Rows = Range + 10;
    }
    if (WindowStart < 0) WindowStart += PeriodMs;

    // Measured in the font of the picture's canvas, which draws every text below.
    TCanvas* canvas = Waterfall->Picture()->Bitmap()->Canvas();
    canvas->Font()->SetColor(clBlack);
    const int h = std::abs(canvas->TextHeight("0"));
    try {
        TBitmap fresh;
        fresh.SetHandleType(bmDIB);
        fresh.SetPixelFormat(pf24bit);
        fresh.SetSize(PictureWidth, Rows + h + 5);
        Waterfall->Picture()->SetBitmap(&fresh);
        if (Waterfall->Picture()->Width() != PictureWidth ||
            Waterfall->Picture()->Height() != Rows + h + 5)
            throw EInvalidOperation("bitmap size");
    } catch (...) {
        ShowMessage("Error setting up bitmap");
        return false;
    }

    SweepBuf.reset();
    SweepBuf.reset(Rows > 0 ? new (std::nothrow) TColor[Rows] : nullptr);
    if (!SweepBuf) {
        ShowMessage("Error allocating sweep buffer");
        return false;
    }

    SetClientWidth(PictureWidth);
    SetClientHeight(Waterfall->Picture()->Height() + StatusPanel->Height());

    canvas = Waterfall->Picture()->Bitmap()->Canvas();
    canvas->Font()->SetColor(clBlack);
    // The delay labels: 0, 5, 10 ... ms (fine) or 0, 50, 100 ... (coarse) at the rows of those
    // delays, up to the range and while a label's top stays in the picture.
    struct AxisLabel {
        AnsiString text;
        int row;
    };
    std::vector<AxisLabel> labels;
    const int labelStep = FineRes ? 5 : 50;
    const int rowsPerLabel = FineRes ? 20 : 50;
    for (int k = 0;; ++k) {
        const int value = k * labelStep;
        const int row = Rows - 11 - rowsPerLabel * k;
        if (value > Range || row - h / 2 < 0) break;
        labels.push_back({IntToStr(value), row});
    }
    // Room for the range's width and for every label's, so that none starts left of the
    // picture in a font whose digits differ in width.
    int w = canvas->TextWidth(IntToStr(Range));
    for (const AxisLabel& label : labels)
        w = std::max(w, canvas->TextWidth(label.text));

    // The delay axis: line, a minor tick per 1 ms (fine) or 10 ms (coarse), labelled major ticks
    // per 5 ms or 50 ms at the rows of those delays.
    VerticalLine(canvas, w + 6, 0, Rows - 1, clBlack);
    const int minorStep = FineRes ? 4 : 10;
    for (int row = FineRes ? Rows - 3 : Rows - 1; row >= 0; row -= minorStep)
        HorizontalLine(canvas, w + 3, w + 5, row, clBlack);
    for (const AxisLabel& label : labels) {
        canvas->TextOut(w - canvas->TextWidth(label.text), label.row - h / 2, label.text);
        HorizontalLine(canvas, w + 1, w + 5, label.row, clBlack);
    }

    PlotLeft = Column = w + 7;
    SamplePos = 0;
    DecimationPhase = 0;
    SetCaption("Ionarvo - Waterfall: " + IntToStr(Period) + "/" +
               FormatFloat("0.000", Chirptime * 0.001));
    SecondsOwed = 0;
    LastHour = TheChirpSP.GetHours();
    GreyPerDB = 4.0f;
    FloorDB = -63.75f;
    return true;
}

// Compared modulo the period, with the lower end closed: whatever WindowStart is (an odd
// multiple of 0.125 ms, or just below the period's end), exactly one record of every period
// meets it, the one nearest to it.
bool TWFForm::OpensSweep(double t) const {
    double pos = std::fmod(t, PeriodMs);
    if (pos < 0) pos += PeriodMs;
    double d = pos - WindowStart;
    if (d >= PeriodMs / 2)
        d -= PeriodMs;
    else if (d < -PeriodMs / 2)
        d += PeriodMs;
    return d >= -HalfSlotMs && d < HalfSlotMs;
}

void TWFForm::AddSamples(const ChirpPoint* block, int count) {
    if (!block || !SweepBuf) return;
    for (int i = 0; i < count; ++i) {
        const ChirpPoint& r = block[i];
        if (SamplePos == 0) {
            if (!OpensSweep(r.Time)) continue;
            SweepTime = r.Time;
            SweepBuf[0] = LevelToColour(r.Power);
            SamplePos = 1;
            if (!FineRes) DecimationPhase = 0;
        } else {
            DecimationPhase = (DecimationPhase + 1) % 4;
            if (!FineRes && DecimationPhase != 0) continue;
            SweepBuf[SamplePos] = LevelToColour(r.Power);
            if (++SamplePos >= Rows) {
                DrawColumn();
                SamplePos = 0;
            }
        }
    }
}

void TWFForm::DrawColumn() {
    SecondsOwed += Period;
    // The time at which the start of the sweep window was heard: the stream's frequency
    // correction undone.
    double m = WrapDay(SweepTime + 10.0 * TheChirpSP.GetRxFreq());

    // A sweep owing more than two plot widths of columns would only scroll its own first
    // columns away again; those are passed over (their hours still count), so that no period
    // can keep the window drawing for long.
    const long long owed =
        (static_cast<long long>(SecondsOwed) + SecondsPerColumn - 1) / SecondsPerColumn;
    const long long limit = 2LL * PictureWidth;
    if (owed > limit) {
        const long long skip = owed - limit;
        LastHour = HourOf(WrapDay(m + static_cast<double>(skip - 1) * 300000.0));
        m = WrapDay(m + static_cast<double>(skip) * 300000.0);
        SecondsOwed -= static_cast<int>(skip * SecondsPerColumn);
    }

    TCanvas* canvas = Waterfall->Picture()->Bitmap()->Canvas();
    while (SecondsOwed > 0) {
        if (Column >= PictureWidth) ScrollLeft(Column - PictureWidth + 1);
        const int hour = HourOf(m);
        if (hour != LastHour) DrawHourMark(hour);
        LastHour = hour;

        canvas->SetPixels(Column, Rows, clBlack);
        for (int i = 0; i < Rows; ++i)
            canvas->SetPixels(Column, Rows - 1 - i, SweepBuf[i]);

        ++Column;
        SecondsOwed -= SecondsPerColumn;
        m = WrapDay(m + 300000.0);
    }
}

// A short tick for every hour, a long one with the hour written under it every third hour.
// The room a label needs is made before its tick is drawn, so the scroll cannot wipe the tick.
void TWFForm::DrawHourMark(int hour) {
    TCanvas* canvas = Waterfall->Picture()->Bitmap()->Canvas();
    if (hour % 3 != 0) {
        VerticalLine(canvas, Column, Rows + 1, Rows + 3, clBlack);
        return;
    }
    const AnsiString text = IntToStr(hour);
    const int half = canvas->TextWidth(text) / 2;
    const bool labelled = half < Column - PlotLeft;
    if (labelled) {
        const int room = PictureWidth - Column;
        if (room < half + 1) ScrollLeft(half + 1 - room);
    }
    VerticalLine(canvas, Column, Rows + 1, Rows + 5, clBlack);
    if (labelled) canvas->TextOut(Column - half, Rows + 7, text);
}

void TWFForm::ScrollLeft(int n) {
    if (n <= 0) return;
    TCanvas* canvas = Waterfall->Picture()->Bitmap()->Canvas();
    const int height = Waterfall->Picture()->Height();
    if (PlotLeft + n < PictureWidth)
        canvas->CopyRect(Rect(PlotLeft, 0, PictureWidth - n, height), canvas,
                         Rect(PlotLeft + n, 0, PictureWidth, height));
    Column -= n;
    if (Column < PlotLeft) Column = PlotLeft;
    const TColor brush = canvas->Brush()->Color();
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(Rect(Column, 0, PictureWidth, height));
    canvas->Brush()->SetColor(brush);
}

TColor TWFForm::LevelToColour(float power) {
    const float level = 10.0f * std::log10(power);
    const float g = (level - FloorDB) * GreyPerDB + 0.5f;
    int v = 0;
    if (!(g > -1.0f)) // weaker than the floor, a power of 0, or no number at all
        v = 255;
    else if (g >= 256.0f)
        v = 0;
    else
        v = 255 - static_cast<int>(g); // truncated toward zero
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    return RGB(v, v, v);
}

float TWFForm::ColourToLevel(std::uint8_t red) {
    return static_cast<float>(255 - red) / GreyPerDB;
}

void TWFForm::WaterfallMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
    (void)Sender;
    (void)Shift;
    const int a = Rows - 1 - Y;
    if (a < 0 || a >= Rows || X < PlotLeft || X >= Waterfall->Picture()->Width()) {
        TimeLbl->SetCaption("");
        LevLbl->SetCaption("");
        return;
    }
    TimeLbl->SetCaption(FineRes ? FloatToStr(a * 0.25 - 2.5) : IntToStr(a - 10));
    const TColor pixel = Waterfall->Picture()->Bitmap()->Canvas()->Pixels(X, Y);
    LevLbl->SetCaption(FormatFloat("0.00", ColourToLevel(static_cast<std::uint8_t>(pixel & 0xFF))));
}

// A write failure is left to the application's exception display; the window goes on.
void TWFForm::SaveAsItemClick(TObject* Sender) {
    (void)Sender;
    if (!SaveDlg->Execute()) return;
    Waterfall->Picture()->Bitmap()->SaveToFile(SaveDlg->FileName());
}
