// A soak: many synthesized hours through the whole per-buffer handler as fast as it goes, with
// four waterfalls open. Memory stays flat, the detect log window keeps 200 lines, midnight and the
// wrap of the 32-bit millisecond counter pass without a stumble.
//
// What resident memory still gains after the first hour is bounded and all of it is in place by
// hour 26: the detect log window fills to its 200 lines (7 hours); its text document keeps removed
// lines' text until about 96 kB of it is unused, then compacts; and from 23.5 hours the waterfalls
// are full and scroll, and the C library, having freed the first mapped 470 kB copy of a plot,
// serves the later ones from its heap, which keeps that half megabyte from then on.
//
// CI runs eight hours; the full form is
//     QT_QPA_PLATFORM=offscreen IONARVO_SOAK_HOURS=48 build/tests/whole/test_whole_soak
// and, for leaks, under valgrind (three hours go well past midnight; the suppressions hold the one
// block fontconfig itself loses at start-up):
//     QT_QPA_PLATFORM=offscreen IONARVO_SOAK_HOURS=3 valgrind --leak-check=full
//         --errors-for-leak-kinds=definite --error-exitcode=1
//         --suppressions=tests/whole/valgrind.supp build/tests/whole/test_whole_soak
#include "ChDetU.h"
#include "ChStatsU.h"
#include "ChWFDlgU.h"
#include "ChirpDPU.h"
#include "ChirpGPSU.h"
#include "whole_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace whole {
namespace {

class Soak : public WholeProgram {};

TEST_F(Soak, DaysThroughTheHandlerKeepMemoryFlat) {
    const char* env = std::getenv("IONARVO_SOAK_HOURS");
    const double hours = env ? std::atof(env) : 8.0;
    ASSERT_GT(hours, 0.4);
    runLimitMs = static_cast<int>(hours * 10 * 60 * 1000); // far beyond a slow machine's pace

    synth::Scene s;
    s.SampleRateHz = 11025;
    s.StartS = 22 * 3600 + 30 * 60; // the first midnight comes after 1.5 h
    s.DialKHz = 0;
    s.NoiseRms = 0.05;
    s.Sounders = {{300, 45500, 0.15, {{3.2, 1}}},
                  {300, 190250, 0.12, {{2.0, 1}, {5.0, 0.3}}},
                  {600, 123250, 0.2, {{5.1, 1}}}};
    s.Timing.Kind = synth::TimingKind::Pps;
    s.Timing.HighPassHz = 10;
    UseLoop(s, 600);
    StoreGpsSettings(0, 0, "SOAK");
    // The millisecond counter wraps at 32 bits 20 minutes into the run.
    tick = 0xFFFFFFFFu - 20 * 60 * 1000;
    const std::uint32_t tickBase = tick;

    // By then the waterfalls scroll (see above).
    constexpr double kSettledH = 26;
    long startKb = 0, settledKb = 0, endKb = 0;
    int rowsAtStart = 0;
    const fs::path logFile = dir / "soak.txt";
    const int result = RunProgram([&] {
        dialogs->AnswerSave(logFile.string());
        DetectForm->LogToFileItem->Click();
        const char* wf[4][4] = {{"45.5", "300", "20", "1"},
                                {"190.25", "300", "100", "1"},
                                {"123.25", "600", "150", "0"},
                                {"45.5", "300", "400", "0"}};
        for (auto& w : wf) {
            ChirpForm->Waterfall1->Click();
            WFDlg->CTBox->SetText(w[0]);
            WFDlg->PeriodBox->SetText(w[1]);
            WFDlg->RangeBox->SetText(w[2]);
            WFDlg->ResGroup->SetItemIndex(w[3][0] - '0');
            WFDlg->NewOKBtn->Click();
        }
        ASSERT_EQ(WFDlg->WFList->Items()->Count(), 4);
        // The handled audio decides the counter, as the harness keeps it in step.
        afterBuffer = [&] {
            tick = tickBase +
                   static_cast<std::uint32_t>(static_cast<double>(audioFrames) * 1000.0 / 11025.0);
        };
        ASSERT_TRUE(Play(3600)); // everything found and warmed up
        rowsAtStart = TheChirpData.StatCount();
        startKb = ResidentKb();
        const double settledH = std::min(hours, kSettledH);
        ASSERT_TRUE(Play((settledH - 1) * 3600));
        settledKb = ResidentKb();
        ASSERT_TRUE(Play((hours - settledH) * 3600));
        endKb = ResidentKb();
        ChirpForm->Exit1->Click();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(dialogs->Messages().empty()) << dialogs->LastMessage();
    std::printf("soak: %.1f h, resident memory %ld kB after the first hour, %ld kB after %.0f h, "
                "%ld kB at the end\n",
                hours, startKb, settledKb, std::min(hours, kSettledH), endKb);
    // Flat: what a run needs is in place after its first hour, apart from the bounded gains above.
    EXPECT_LT(endKb - startKb, 1280);
    // And once they are in, nothing more, however many days follow.
    if (hours >= kSettledH + 12) {
        EXPECT_LT(endKb - settledKb, 256);
    }

    // Three sounders, three rows, however many midnights passed; the lock held throughout.
    EXPECT_EQ(rowsAtStart, 3);
    EXPECT_EQ(TheChirpData.StatCount(), 3);
    const std::vector<std::string> file = SplitCrlf(Slurp(logFile));
    // The window keeps the newest 200 lines (with the one written before logging began).
    EXPECT_EQ(DetectForm->DetectBox->Lines()->Count(),
              std::min<int>(200, static_cast<int>(file.size()) - 3 + 1));
    EXPECT_EQ(std::count(file.begin(), file.end(), "Timing now locked"), 1);
    EXPECT_EQ(std::count(file.begin(), file.end(), "Warning: Timing out of lock!"), 1);
    EXPECT_EQ(std::count(file.begin(), file.end(), "Warning: Some audio data were lost!"), 0);
    // Every sweep after the first pair was named, before and after each midnight.
    int matched = 0, afterMidnight = 0, unmatchedLate = 0;
    bool seenMatch = false;
    for (const std::string& l : file) {
        DetectionLine d;
        if (!ParseDetection(l, d)) continue;
        if (d.Matched) {
            seenMatch = true;
            ++matched;
            if (d.H == 0) ++afterMidnight;
        } else if (seenMatch && d.LevelDb > 40) {
            ++unmatchedLate; // a strong sweep that found no row
        }
    }
    const double sweeps = hours * 3600 * (2.0 / 300 + 1.0 / 600);
    EXPECT_GT(matched, sweeps - 6);
    EXPECT_GT(afterMidnight, 20);
    EXPECT_EQ(unmatchedLate, 0);
    ChirpStatEntry e{};
    TheChirpData.GetStat(0, e);
    EXPECT_GT(e.Count, hours * 12 - 3);
}

} // namespace
} // namespace whole
