/*
 * Builds the receiver's main window in code and runs its life cycle. FormCreate sets up the shared
 * processing objects and reads the settings, then opens the sound input. FormShow starts capture.
 * After each buffer, UpdateDisplay empties the detection queue that TheChirpSP filled into log
 * lines, feeds the waterfall and refreshes the meters and clock. The spin boxes and the frequency
 * box write back into TheChirpSP. FormClose releases the sound input and the GPS port, then saves
 * the settings.
 */
#include "ChirpsU.h"

#include "ChAboutU.h"
#include "ChConfigU.h"
#include "ChDetU.h"
#include "ChParamU.h"
#include "ChPerDlgU.h"
#include "ChStatsU.h"
#include "ChUtilU.h"
#include "ChWFDlgU.h"
#include "ChirpDPU.h"
#include "ChirpGPSU.h"

#include <cmath>
#include <memory>

// Global handle to the main window; it stays null until something assigns it.
TChirpForm* ChirpForm = nullptr;

namespace {

// Length of a day in milliseconds, used to wrap detection times that fall before midnight.
constexpr double MsPerDay = 86400000.0;

// The form owns every control built here, so they are destroyed with it; the parent decides where
// the control is drawn.
TLabel* MakeLabel(TChirpForm* form, TWinControl* parent, int left, int top,
                  const AnsiString& caption) {
    auto* label = new TLabel(form);
    label->SetParent(parent);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetCaption(caption);
    return label;
}

// Headings and "-" separators are given no handler, so clicking them does nothing.
TMenuItem* MakeItem(TChirpForm* form, TMenuItem* parent, const AnsiString& caption,
                    std::function<void(TObject*)> onClick = {}) {
    auto* item = new TMenuItem(form);
    item->SetCaption(caption);
    item->OnClick = std::move(onClick);
    parent->Add(item);
    return item;
}

// The 0..64 range matches UpdateDisplay's scaling: 1 dB a step for the signal, and level times 64
// for timing.
TCGauge* MakeGauge(TChirpForm* form, TWinControl* parent, int left, int top, TColor colour) {
    auto* gauge = new TCGauge(form);
    gauge->SetParent(parent);
    gauge->SetBounds(left, top, 110, 14);
    gauge->SetMinValue(0);
    gauge->SetMaxValue(64);
    gauge->SetForeColor(colour);
    gauge->SetShowText(false);
    return gauge;
}

// White means no clip; UpdateDisplay turns it red.
TShape* MakeClipLight(TChirpForm* form, TWinControl* parent, int left, int top) {
    auto* light = new TShape(form);
    light->SetParent(parent);
    light->SetShape(stCircle);
    light->SetBounds(left, top, 10, 10);
    light->Brush()->SetColor(clWhite);
    return light;
}

// The editor is read-only, so a user changes the value only with the arrows. All three boxes sit
// on the same row, at top 58.
TCSpinEdit* MakeClockBox(TChirpForm* form, TWinControl* parent, int left, int maxValue) {
    auto* box = new TCSpinEdit(form);
    box->SetParent(parent);
    box->SetBounds(left, 58, 48, 26);
    box->SetMinValue(0);
    box->SetMaxValue(maxValue);
    box->SetEditorEnabled(false);
    box->Font()->SetSize(11);
    box->Font()->SetStyle(TFontStyles{fsBold});
    return box;
}

} // namespace

// All controls and event hooks exist once construction returns, before any handler can run.
TChirpForm::TChirpForm(TComponent* Owner) : TForm(Owner) {
    BuildForm();
}

// The detection queue is empty whenever no buffer is being handled, so no record is left.
TChirpForm::~TChirpForm() = default;

void TChirpForm::BuildForm() {
    SetCaption("Ionarvo");
    SetBorderStyle(bsSingle);
    // Single border with only the system menu and minimize icons, so the fixed 500x110 layout
    // cannot be resized.
    SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize});
    SetColor(clWhite);
    Font()->SetName("MS Sans Serif");
    Font()->SetSize(8);

    MainMenu1 = new TMainMenu(this);
    TMenuItem* bar = MainMenu1->Items();
    File1 = MakeItem(this, bar, "&File");
    Exit1 = MakeItem(this, File1, "E&xit", [this](TObject* s) { Exit1Click(s); });
    Setup1 = MakeItem(this, bar, "&Setup");
    Timingsource1 =
        MakeItem(this, Setup1, "&Timing Source...", [this](TObject* s) { Timingsource1Click(s); });
    SounderPeriods1 = MakeItem(this, Setup1, "Sounder &Periods...",
                               [this](TObject* s) { SounderPeriods1Click(s); });
    Parameters1 =
        MakeItem(this, Setup1, "P&arameters...", [this](TObject* s) { Parameters1Click(s); });
    N3 = MakeItem(this, Setup1, "-");
    CleanRegistry1 =
        MakeItem(this, Setup1, "&Clean Registry", [this](TObject* s) { CleanRegistry1Click(s); });
    Window1 = MakeItem(this, bar, "&Window");
    DetectLog1 = MakeItem(this, Window1, "&Detect Log", [this](TObject* s) { DetectLog1Click(s); });
    Statistics1 =
        MakeItem(this, Window1, "&Statistics", [this](TObject* s) { Statistics1Click(s); });
    Waterfall1 =
        MakeItem(this, Window1, "&Waterfall...", [this](TObject* s) { Waterfall1Click(s); });
    Help1 = MakeItem(this, bar, "&Help");
    Contents1 = MakeItem(this, Help1, "&Contents", [this](TObject* s) { Contents1Click(s); });
    N2 = MakeItem(this, Help1, "-");
    N1 = MakeItem(this, Help1, "&About...", [this](TObject* s) { N1Click(s); });
    SetMenu(MainMenu1);

    SetClientWidth(500);
    SetClientHeight(110);

    StatusPanel = new TPanel(this);
    StatusPanel->SetBounds(0, 0, 500, 110);
    StatusPanel->SetBevelOuter(bvNone);
    StatusPanel->SetParentColor(true);
    TWinControl* p = StatusPanel;

    // Left: the clock's timing state and the dial frequency.
    RateCaption = MakeLabel(this, p, 8, 8, "Sample rate (Hz):");
    RateLabel = MakeLabel(this, p, 134, 8, "11025.000");
    PECaption = MakeLabel(this, p, 8, 24, "Timing phase error (ms):");
    PELabel = MakeLabel(this, p, 134, 24, "0.00");
    EdgesCaption = MakeLabel(this, p, 8, 40, "Timing edges:");
    // The edge count stays hidden but UpdateDisplay still writes it each buffer.
    EdgesCaption->SetVisible(false);
    EdgesLabel = MakeLabel(this, p, 134, 40, "0");
    EdgesLabel->SetVisible(false);
    LockLabel = MakeLabel(this, p, 8, 42, "LOCK");
    LockLabel->Font()->SetColor(clLime);
    LockLabel->Font()->SetStyle(TFontStyles{fsBold});
    // Shown greyed until UpdateDisplay reports a lock.
    LockLabel->SetEnabled(false);
    GPSValLbl = MakeLabel(this, p, 70, 42, "GPS Invalid");
    GPSValLbl->Font()->SetColor(clRed);
    GPSValLbl->Font()->SetStyle(TFontStyles{fsBold});
    GPSValLbl->SetEnabled(false);
    FreqLabel = MakeLabel(this, p, 8, 64, "Frequency (kHz)");
    FreqBox = new TEdit(this);
    FreqBox->SetParent(p);
    FreqBox->SetBounds(8, 80, 110, 22);
    FreqBox->SetText("0");
    // Enter in this box applies the typed frequency; see FreqBoxKeyPress.
    FreqBox->OnKeyPress = [this](TObject* s, char& key) { FreqBoxKeyPress(s, key); };

    // Middle: the two channel levels with their clip lights.
    LevelCaption = MakeLabel(this, p, 196, 8, "Signal level");
    LeftLabel = MakeLabel(this, p, 182, 27, "L");
    LeftLabel->Font()->SetStyle(TFontStyles{fsBold});
    SMeter = MakeGauge(this, p, 196, 27, clFuchsia);
    LClipLt = MakeClipLight(this, p, 312, 29);
    RightLabel = MakeLabel(this, p, 182, 47, "R");
    RightLabel->Font()->SetStyle(TFontStyles{fsBold});
    TimeSMeter = MakeGauge(this, p, 196, 47, clAqua);
    RClipLt = MakeClipLight(this, p, 312, 49);

    // Right: the receiver's clock.
    UTCLbl = MakeLabel(this, p, 338, 6, "UTC");
    UTCLbl->Font()->SetSize(12);
    UTCLbl->Font()->SetStyle(TFontStyles{fsBold});
    HoursLabel = MakeLabel(this, p, 338, 40, "Hours");
    MinsLabel = MakeLabel(this, p, 392, 40, "Minutes");
    SecsLabel = MakeLabel(this, p, 446, 40, "Seconds");
    HourBox = MakeClockBox(this, p, 338, 23);
    HourBox->OnChange = [this](TObject* s) { HourBoxChange(s); };
    MinBox = MakeClockBox(this, p, 392, 59);
    MinBox->OnChange = [this](TObject* s) { MinBoxChange(s); };
    SecBox = MakeClockBox(this, p, 446, 59);
    SecBox->OnChange = [this](TObject* s) { SecBoxChange(s); };

    DebugGroup = new TGroupBox(this);
    DebugGroup->SetParent(p);
    DebugGroup->SetBounds(182, 64, 146, 44);
    DebugGroup->SetCaption("Debug info. Please ignore!");
    // Hidden; of its labels, UpdateDisplay fills only AvgPELbl, with the lock count.
    DebugGroup->SetVisible(false);
    AvgPELbl = MakeLabel(this, DebugGroup, 8, 20, "0");
    SPTLbl = MakeLabel(this, DebugGroup, 56, 20, "0");
    BufsLbl = MakeLabel(this, DebugGroup, 104, 20, "0");

    // Form events are hooked last, after every control they touch exists.
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& action) { FormClose(s, action); };
    OnPaint = [this](TObject* s) { FormPaint(s); };
}

void TChirpForm::FormCreate(TObject* Sender) {
    (void)Sender;
    // Starting as "locked" means the first update without lock logs the out-of-lock warning, while
    // a locked start logs nothing.
    WasLocked = true;
    // Close writes the settings unless this is cleared.
    KeepSettings = true;
    SetTop(0);
    SetLeft(0);
    // TheChirpSP pushes its detections into DetectQueue, which UpdateDisplay drains after each
    // buffer.
    TheChirpSP.Init(&DetectQueue);
    TheChirpSP.SetRxFreq(0);
    TheChirpData.Init();
    TheChirpDB.Load();
    // Default port; ReadSettings runs afterwards and may replace it.
    GPSPort = "COM1";
    TheChirpGPS.Init(&TheChirpSP);
    // A settings error is reported, and start-up goes on with the values already set.
    try {
        ReadSettings();
    } catch (const Exception& e) {
        ShowMessage("Error reading configuration settings: " + e.Message);
    }
    // The port is opened only when the time reference is 1; a failure is reported and start-up
    // continues.
    if (TheChirpSP.GetTimeRef() == 1 && !TheChirpGPS.Open(GPSPort))
        ShowMessage("Error opening serial port (" + GPSPort + ")");
    // Shows the frequency as it stands after the settings were read.
    FreqBox->SetText(FloatToStr(TheChirpSP.GetRxFreq()));
    // The device is opened here, but recording starts only in FormShow.
    OpenAudio();
}

void TChirpForm::FormShow(TObject* Sender) {
    (void)Sender;
    // A failed start is reported inside StartCapture; the frequency line is logged either way.
    StartCapture();
    DetectForm->AddLine("Receive frequency now " +
                        FormatFloat("0.000 kHz", TheChirpSP.GetRxFreq()));
}

void TChirpForm::UpdateDisplay(int count) {
    const bool locked = TheChirpSP.IsLocked();
    if (locked && !WasLocked)
        DetectForm->AddLine("Timing now locked");
    else if (!locked && WasLocked)
        DetectForm->AddLine("Warning: Timing out of lock!");
    // Only transitions are logged, so a steady state adds no line per buffer.
    WasLocked = locked;

    // Records whether any detection arrived, so the statistics table is rebuilt only then.
    bool handled = false;
    while (!DetectQueue.empty()) {
        // The unique_ptr deletes each record at the end of its iteration, even if formatting or
        // logging throws.
        std::unique_ptr<ChirpDetect> detect(DetectQueue.front());
        DetectQueue.pop();
        handled = true;
        const double d = detect->Time;
        // Moves the time back by 10 ms per kHz of dial frequency. For example, at 5000 kHz, d =
        // 20000 becomes w = -30000.
        double w = d - 10.0 * TheChirpSP.GetRxFreq();
        // The negated test also catches NaN. A negative w wraps to the previous day: -30000
        // becomes 86370000, printed as 86370.0000 s.
        if (!(w >= 0)) w += MsPerDay;
        detect->Time = w;
        AnsiString line = FormatFloat("00':'", MsToHours(d)) +
                          FormatFloat("00':'", MsToMinutes(d)) + FormatFloat("00", MsToSeconds(d)) +
                          FormatFloat("  00000.0000", w * 0.001) +
                          FormatFloat("  00.0", 10.0 * std::log10(detect->Peak) + 63.75);
        int period = 0;
        double chirptime = 0;
        // Matching runs only while the clock is locked. It is given the unshifted time d, and it
        // returns the period and chirp time in ms, which are converted to seconds below.
        if (locked && TheChirpData.AddDetection(d, detect.get(), period, chirptime)) {
            // Lookup fills this buffer with the matched name.
            char name[40];
            TheChirpDB.Lookup(period, static_cast<float>(chirptime * 0.001), name);
            line = line + " " + IntToStr(period) + FormatFloat(" 0.0000", chirptime * 0.001) + " " +
                   name;
        }
        DetectForm->AddLine(line);
    }

    // count says how many WaterfallOut points this buffer produced.
    WFDlg->FeedWaterfalls(WaterfallOut, count);

    // A silent channel's level is exactly 0: it shows 0 without a logarithm.
    const float level = TheChirpSP.GetLevel();
    // A level of 1 fills the gauge at 64, and 0.01 gives 44.
    SMeter->SetProgress(level > 0 ? static_cast<int>(10.0 * std::log10(level) + 64) : 0);
    LClipLt->Brush()->SetColor(TheChirpSP.TakeLeftClip() ? clRed : clWhite);
    // A timing level of 1.0 fills the gauge.
    TimeSMeter->SetProgress(static_cast<int>(TheChirpSP.GetTimingLevel() * 64));
    RClipLt->Brush()->SetColor(TheChirpSP.TakeRightClip() ? clRed : clWhite);
    EdgesLabel->SetCaption(IntToStr(TheChirpSP.GetEdgeCount()));
    // A phase error of 0.01 shows as 5.00.
    PELabel->SetCaption(FormatFloat("0.00", TheChirpSP.GetPhaseError() * 500));
    RateLabel->SetCaption(FormatFloat("0000.000", TheChirpSP.GetSampleRate()));
    LockLabel->SetEnabled(locked);
    HourBox->SetValue(TheChirpSP.GetHours());
    MinBox->SetValue(TheChirpSP.GetMinutes());
    SecBox->SetValue(TheChirpSP.GetSeconds());
    if (TheChirpGPS.IsValid()) {
        GPSValLbl->Font()->SetColor(clLime);
        GPSValLbl->SetCaption("GPS Valid");
    } else {
        GPSValLbl->Font()->SetColor(clRed);
        GPSValLbl->SetCaption("GPS Invalid");
    }
    AvgPELbl->SetCaption(IntToStr(TheChirpSP.GetLockCount()));
    if (handled) StatsForm->UpdateTable();
}

void TChirpForm::HourBoxChange(TObject* Sender) {
    (void)Sender;
    TheChirpSP.SetHours(HourBox->Value());
}

void TChirpForm::MinBoxChange(TObject* Sender) {
    (void)Sender;
    TheChirpSP.SetMinutes(MinBox->Value());
}

void TChirpForm::SecBoxChange(TObject* Sender) {
    (void)Sender;
    TheChirpSP.SetSeconds(SecBox->Value());
}

void TChirpForm::FreqBoxKeyPress(TObject* Sender, char& Key) {
    (void)Sender;
    // Only Enter (13) acts, and only on edited text, so pressing Enter again without changes does
    // nothing.
    if (Key != 13 || !FreqBox->Modified()) return;
    // A text that is not a number raises here, before anything changes.
    const double f = StrToFloat(FreqBox->Text());
    // The flag is cleared only after a successful parse, so bad text stays marked and the next
    // Enter tries again.
    FreqBox->SetModified(false);
    DetectForm->AddLine("Receive frequency now " + FormatFloat("0.000 kHz", f));
    TheChirpSP.SetRxFreq(f);
}

void TChirpForm::Exit1Click(TObject* Sender) {
    (void)Sender;
    Close();
}

void TChirpForm::Timingsource1Click(TObject* Sender) {
    (void)Sender;
    ConfigDlg->Show();
}

void TChirpForm::SounderPeriods1Click(TObject* Sender) {
    (void)Sender;
    PeriodDlg->Show();
}

void TChirpForm::Parameters1Click(TObject* Sender) {
    (void)Sender;
    ParamForm->Show();
}

void TChirpForm::DetectLog1Click(TObject* Sender) {
    (void)Sender;
    DetectForm->Show();
}

void TChirpForm::Statistics1Click(TObject* Sender) {
    (void)Sender;
    StatsForm->Show();
}

void TChirpForm::Waterfall1Click(TObject* Sender) {
    (void)Sender;
    WFDlg->Show();
}

void TChirpForm::Contents1Click(TObject* Sender) {
    (void)Sender;
    Application->HelpCommand(HELP_FINDER, 0);
}

void TChirpForm::N1Click(TObject* Sender) {
    (void)Sender;
    AboutForm->Show();
}

// The audio is closed first, then the GPS port, then the settings are written. A write error is
// reported and the window still closes, since Action is left unchanged.
void TChirpForm::FormClose(TObject* Sender, TCloseAction& Action) {
    (void)Sender;
    (void)Action;
    CloseAudio();
    TheChirpGPS.Close();
    try {
        WriteSettings();
    } catch (const Exception& e) {
        ShowMessage("Error writing configuration: " + e.Message);
    }
}

void TChirpForm::FormPaint(TObject* Sender) {
    (void)Sender;
    const int h = StatusPanel->Height();
    // The y midway between the panel's bottom and the client bottom; for example, a panel of 110
    // in a client of 130 gives y = 120.
    const int y = h + (ClientHeight() - h) / 2;
    Canvas()->Pen()->SetColor(clBlack);
    Canvas()->MoveTo(0, y);
    Canvas()->LineTo(ClientWidth(), y);
}
