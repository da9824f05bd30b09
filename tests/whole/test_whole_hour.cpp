// A synthesized hour through the whole program, timed by a GPS receiver: five sounders, one of
// them with a second path and one so weak that only some sweeps come through, fading, noise, a
// pulse per second on the right channel and a sound card 25 ppm fast. The program logs, draws a
// waterfall, saves its table and picture, closes, and at the next start finds its settings.
#include "ChAboutU.h"
#include "ChConfigU.h"
#include "ChDetU.h"
#include "ChParamU.h"
#include "ChPerDlgU.h"
#include "ChSlowU.h"
#include "ChStatsU.h"
#include "ChWFDlgU.h"
#include "ChirpDPU.h"
#include "ChirpGPSU.h"
#include "ChirpWFU.h"
#include "registry.h"
#include "testing/form_render.h"
#include "whole_harness.h"
#include "whole_scene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace whole {
namespace {

class WholeHour : public WholeProgram {};

struct Bmp {
    bool ok = false;
    int width = 0, height = 0, bits = 0;
    std::string data;
    // Red of pixel (x, y), y counted from the top.
    int Red(int x, int y) const {
        const int stride = (width * 3 + 3) / 4 * 4;
        const std::size_t offset = *reinterpret_cast<const std::uint32_t*>(&data[10]);
        const int row = height - 1 - y;
        return static_cast<unsigned char>(data[offset + row * stride + x * 3 + 2]);
    }
};

Bmp ReadBmp(const fs::path& p) {
    Bmp b;
    b.data = Slurp(p);
    if (b.data.size() < 54 || b.data.compare(0, 2, "BM") != 0) return b;
    std::int32_t w = 0, h = 0;
    std::uint16_t bits = 0;
    std::memcpy(&w, &b.data[18], 4);
    std::memcpy(&h, &b.data[22], 4);
    std::memcpy(&bits, &b.data[28], 2);
    b.width = w;
    b.height = std::abs(h);
    b.bits = bits;
    b.ok = h > 0; // bottom-up rows, as a standard bitmap file has them
    return b;
}

// Every window into dir (name.png), shown as the user sees it.
void RenderAll(const fs::path& dir, TWFForm* waterfall) {
    struct Item {
        TForm* form;
        const char* name;
    };
    const Item items[] = {{ChirpForm, "main_window"},     {DetectForm, "detect_log"},
                          {StatsForm, "statistics"},      {waterfall, "waterfall"},
                          {WFDlg, "waterfall_control"},   {ConfigDlg, "timing_source"},
                          {PeriodDlg, "sounder_periods"}, {ParamForm, "parameters"},
                          {AboutForm, "about"},           {SlowDlg, "overload_warning"}};
    for (const Item& item : items) {
        if (!item.form) continue;
        const bool wasVisible = item.form->Visible();
        if (!wasVisible) item.form->Show(); // its OnShow fills it as for the user
        EXPECT_TRUE(vcl::testing::RenderFormToFile(item.form, (dir / item.name).string() + ".png"))
            << item.name;
        if (!wasVisible) item.form->Hide();
    }
}

TEST_F(WholeHour, GpsTimedHourLogsNamesTabulatesAndDraws) {
    const synth::Scene s = HourScene(synth::TimingKind::Pps);
    ASSERT_TRUE(ScenePassesApart(s)) << "the scene's sweeps overlap";
    StoreGpsSettings(kDialKHz, kRxDelayMs, "TESTSTN");
    UseScene(s, WavePacing::Lossless);

    const fs::path logFile = dir / "detect.txt";
    const fs::path statsFile = dir / "stats.txt";
    const fs::path bmpFile = dir / "waterfall.bmp";
    double lockedAt = -1;
    TWFForm* waterfall = nullptr;
    std::vector<std::string> windowLines;

    const int result = RunProgram([&] {
        ASSERT_TRUE(ChirpForm->Visible());
        // The user starts logging at once.
        dialogs->AnswerSave(logFile.string());
        DetectForm->LogToFileItem->Click();
        ASSERT_TRUE(DetectForm->LogToFileItem->Checked());

        ASSERT_TRUE(Play(120, [] { return TheChirpSP.IsLocked(); }));
        lockedAt = AudioTime() - s.StartS;

        // A waterfall on the sounder with two paths, 0.25 ms a row over 20 ms.
        ChirpForm->Waterfall1->Click();
        WFDlg->CTBox->SetText("100.25");
        WFDlg->PeriodBox->SetText("314");
        WFDlg->RangeBox->SetText("20");
        WFDlg->ResGroup->SetItemIndex(1);
        WFDlg->NewOKBtn->Click();
        ASSERT_EQ(WFDlg->WFList->Items()->Count(), 1);
        waterfall = static_cast<TWFForm*>(WFDlg->WFList->Items()->Objects(0));
        ChirpForm->Statistics1->Click();

        ASSERT_TRUE(Play(kHourS - (AudioTime() - s.StartS)));
        windowLines = LogLines();

        dialogs->AnswerSave(statsFile.string());
        StatsForm->SaveAsItem->Click();
        dialogs->AnswerSave(bmpFile.string());
        waterfall->SaveAsItem->Click();

        RenderAll(fs::path(IONARVO_BUILD_DIR) / "renders" / "whole", waterfall);
        if (const char* docs = std::getenv("IONARVO_SCREENSHOTS")) RenderAll(docs, waterfall);

        DetectForm->LogToFileItem->Click(); // stop logging
        ChirpForm->Exit1->Click();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(dialogs->Messages().empty()) << dialogs->LastMessage();

    // The first start begins from the nominal 11025 Hz: the loop has 25 ppm to take up, which
    // takes it about a minute and a half.
    EXPECT_GT(lockedAt, 0);
    EXPECT_LT(lockedAt, 150);
    std::printf("locked after %.1f s of audio\n", lockedAt);

    // The log file: the three header lines, every line the window showed after logging began,
    // and the closing line.
    const std::vector<std::string> file = SplitCrlf(Slurp(logFile));
    ASSERT_GE(file.size(), 5u);
    EXPECT_EQ(file[0], "Logging started at 17/03/2024 21:40:02 UTC (Computer clock)");
    EXPECT_EQ(file[1], "Receive frequency 5000 kHz");
    EXPECT_EQ(file[2], "Timing is out of lock");
    EXPECT_EQ(file.back(), "Logging stopped at 17/03/2024 21:40:02 UTC (Computer clock)");
    // The window also shows the frequency line written before logging began.
    ASSERT_GE(windowLines.size(), 2u);
    EXPECT_EQ(windowLines[0], "Receive frequency now 5000.000 kHz");
    const std::vector<std::string> body(file.begin() + 3, file.end() - 1);
    EXPECT_EQ(std::vector<std::string>(windowLines.begin() + 1, windowLines.end()), body);
    EXPECT_EQ(file[3], "Warning: Timing out of lock!");
    EXPECT_EQ(std::count(file.begin(), file.end(), "Timing now locked"), 1);
    EXPECT_EQ(std::count(file.begin(), file.end(), "Warning: Some audio data were lost!"), 0);

    // Every sweep heard once the clock was set: exactly one line each (the weak sounder: at
    // most one), the tail naming it once its period is known.
    std::vector<DetectionLine> detections;
    for (const std::string& l : file) {
        DetectionLine d;
        if (ParseDetection(l, d)) detections.push_back(d);
    }
    const double from = s.StartS + 30; // the GPS has set the clock's seconds by then
    const std::vector<synth::Arrival> arrivals = synth::Arrivals(s, from, s.StartS + kHourS - 1);
    std::vector<int> linesPerArrival(arrivals.size(), 0);
    int strays = 0;
    for (const DetectionLine& d : detections) {
        bool found = false;
        for (std::size_t i = 0; i < arrivals.size(); ++i) {
            const double expected = ExpectedSweepOfDayMs(s, arrivals[i]) / 1000.0;
            if (std::fabs(d.SweepS - expected) < 0.005) {
                ++linesPerArrival[i];
                found = true;
                if (d.Matched) {
                    const SounderTruth& t = kTruth[arrivals[i].Sounder];
                    EXPECT_EQ(d.Period, t.period) << d.SweepS;
                    EXPECT_EQ(d.Name, t.name) << d.SweepS;
                }
            }
        }
        if (!found) {
            ++strays;
            EXPECT_FALSE(d.Matched) << "a stray detection was matched: " << d.SweepS;
        }
    }
    int weakHeard = 0, weakMissed = 0;
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        if (arrivals[i].Sounder == kWeak) {
            EXPECT_LE(linesPerArrival[i], 1);
            (linesPerArrival[i] ? weakHeard : weakMissed)++;
        } else {
            EXPECT_EQ(linesPerArrival[i], 1)
                << "sounder " << arrivals[i].Sounder << " sweep at " << arrivals[i].SweepStartS;
        }
    }
    EXPECT_GT(weakHeard, 1);
    EXPECT_GT(weakMissed, 0) << "the weak sounder is not weak";
    // Noise alone crosses the threshold now and then; a handful an hour at most.
    EXPECT_LE(strays, 10);

    // One statistics row per sounder, its chirptime within 0.2 ms of the sweep start plus the
    // stronger path's delay.
    ASSERT_EQ(TheChirpData.StatCount(), 5);
    std::map<int, ChirpStatEntry> rows;
    for (int i = 0; i < TheChirpData.StatCount(); ++i) {
        ChirpStatEntry e{};
        TheChirpData.GetStat(i, e);
        rows[e.Period] = e;
    }
    for (std::size_t k = 0; k < s.Sounders.size(); ++k) {
        const SounderTruth& t = kTruth[k];
        ASSERT_EQ(rows.count(t.period), 1u) << t.period;
        const double expected =
            std::fmod(s.Sounders[k].ChirpTimeMs + StrongDelayMs(s.Sounders[k]), t.period * 1000.0);
        EXPECT_NEAR(rows[t.period].Chirptime, expected, 0.2) << t.period;
        if (static_cast<int>(k) != kWeak) {
            EXPECT_GE(rows[t.period].Count, kHourS / t.period - 2) << t.period;
        }
    }

    // The statistics file: five header lines, then the table as the window shows it.
    const std::vector<std::string> stats = SplitCrlf(Slurp(statsFile));
    ASSERT_EQ(stats.size(), 10u);
    EXPECT_EQ(stats[0], "Chirp Beacons TESTSTN Statistics");
    EXPECT_EQ(stats[1], "Start (computer clock UTC): 17/03/2024 21:40:02");
    EXPECT_EQ(stats[2], "End (computer clock UTC): 17/03/2024 21:40:02");
    EXPECT_EQ(stats[3].rfind("End (GPS clock UTC): 22:40:", 0), 0u) << stats[3];
    EXPECT_EQ(stats[4], "Frequency 5000.0000 kHz");
    for (int r = 1; r <= 5; ++r) {
        std::string expected;
        for (int c = 0; c < 5; ++c)
            expected += StatsForm->StatsGrid->Cells(c, r) + (c < 4 ? "  " : "");
        EXPECT_EQ(stats[4 + r], expected);
    }

    // The waterfall picture: 24 bits, 300 pixels wide, and the sounder's two paths dark in the
    // drawn columns, 3 ms (12 rows) apart, the stronger one darker.
    const Bmp bmp = ReadBmp(bmpFile);
    ASSERT_TRUE(bmp.ok);
    EXPECT_EQ(bmp.bits, 24);
    EXPECT_EQ(bmp.width, 300);
    const int rows20 = 20 * 4 + 10; // fine resolution over 20 ms
    EXPECT_GT(bmp.height, rows20 + 5);
    // Row of delay d ms (relative to the chirptime): a = (d + 2.5) x 4, y = Rows - 1 - a.
    auto rowOf = [&](double d) {
        return rows20 - 1 - static_cast<int>(std::lround((d + 2.5) * 4));
    };
    const double main = s.Sounders[1].Paths[0].DelayMs;
    const double second = s.Sounders[1].Paths[1].DelayMs;
    int darkColumns = 0;
    for (int x = 0; x < 300; ++x) {
        if (bmp.Red(x, rows20) != 0) continue; // no column drawn here (baseline white)
        int darkestMain = 255, darkestSecond = 255, background = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            darkestMain = std::min(darkestMain, bmp.Red(x, rowOf(main) + dy));
            darkestSecond = std::min(darkestSecond, bmp.Red(x, rowOf(second) + dy));
        }
        background = bmp.Red(x, rowOf(15));
        if (darkestMain + 60 < background && darkestSecond + 20 < background &&
            darkestMain < darkestSecond)
            ++darkColumns;
    }
    EXPECT_GE(darkColumns, 8);

    // The settings went to the hives at close: the sample rate measured while locked, per
    // machine.
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey("\\Software\\Palvenor\\Ionarvo\\1.0", false));
        EXPECT_NEAR(reg.ReadFloat("Sample Rate"), s.SampleRateHz, 0.05);
    }

    // The next start finds everything again.
    ResetProcessingObjects();
    DestroyForms();
    synth::Scene later = s;
    later.StartS = s.StartS + kHourS + 30;
    UseScene(later, WavePacing::Lossless);
    dialogs->Clear();
    const int again = RunProgram([&] {
        EXPECT_EQ(ChirpForm->FreqBox->Text(), "5000");
        EXPECT_EQ(TheChirpSP.GetRxFreq(), kDialKHz);
        EXPECT_EQ(TheChirpSP.GetReceiverDelay(), kRxDelayMs);
        EXPECT_EQ(TheChirpSP.GetTimeRef(), 1);
        EXPECT_NEAR(TheChirpSP.GetSampleRate(), s.SampleRateHz, 0.05);
        char station[20];
        TheChirpData.GetStationID(station);
        EXPECT_STREQ(station, "TESTSTN");
        EXPECT_EQ(TheChirpGPS.GetPort(), pty->SlavePath());
        EXPECT_TRUE(ChirpForm->GPSValLbl->Enabled());
        // With the calibrated rate it locks within the first minute.
        EXPECT_TRUE(Play(60, [] { return TheChirpSP.IsLocked(); }));
        EXPECT_TRUE(TheChirpSP.IsLocked());
        EXPECT_EQ(ChirpForm->GPSValLbl->Caption(), "GPS Valid");
        ChirpForm->Exit1->Click();
    });
    EXPECT_EQ(again, 0);
    EXPECT_TRUE(dialogs->Messages().empty()) << dialogs->LastMessage();
}

} // namespace
} // namespace whole
