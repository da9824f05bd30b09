// The statistics window in a whole run: the nine windows made as at start-up, a GPS pulse per
// second on the right channel with its NMEA sentences through a pseudo-terminal, and two sounders
// on the left: a 300-s one whose second sweep is not heard, and a 600-s one. The window is opened
// from the main window's menu, follows the rows as they are made, updated and merged, saves the
// table and clears it.
#include "ChStatsU.h"
#include "ChirpDPU.h"
#include "ChirpSPU.h"
#include "gps_run.h"
#include "receiver_harness.h"
#include "registry.h"
#include "synth.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace rx {
namespace {

constexpr double kAlphaS = 45.5;   // chirptime of the 300-s sounder, s
constexpr double kBravoS = 123.25; // chirptime of the 600-s sounder, s
// The 300-s sounder's sweeps heard: the one of 12:00:45.5, then from 12:10:45.5 on, so its first
// row is one of 600 s, folded into a 300-s row at the sweep of 12:15:45.5.
constexpr double kAlphaFirstSweepS = 12 * 3600 + 45.5;
constexpr double kAlphaResumesS = 12 * 3600 + 10 * 60 + 45.5;

synth::Scene RunScene() {
    synth::Scene s = GpsRunScene();
    synth::Sounder alpha;
    alpha.PeriodS = 300;
    alpha.ChirpTimeMs = kAlphaS * 1000;
    alpha.FromS = kAlphaFirstSweepS - 1;
    alpha.ToS = kAlphaFirstSweepS + 1;
    synth::Sounder alphaAgain = alpha;
    alphaAgain.FromS = kAlphaResumesS - 1;
    alphaAgain.ToS = 1e300;
    synth::Sounder bravo;
    bravo.PeriodS = 600;
    bravo.ChirpTimeMs = kBravoS * 1000;
    s.Sounders = {alpha, alphaAgain, bravo};
    return s;
}

class StatsRun : public GpsRunTest {
protected:
    void SetUp() override {
        ReceiverTest::SetUp();
        {
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKey("\\Software\\Palvenor\\Ionarvo\\1.0", true));
            reg.WriteString("Station Name", "G4XYZ Rx 2");
        }
        StartRun(RunScene());
        ChirpForm->Show();
    }

    static std::vector<std::string> Row(int row) {
        std::vector<std::string> cells;
        for (int c = 0; c < 5; ++c)
            cells.push_back(StatsForm->StatsGrid->Cells(c, row));
        return cells;
    }
    // A row's cells with the measured chirptime checked apart: within 5 ms of seconds.
    static void ExpectRow(int row, const std::vector<std::string>& cells, double seconds) {
        std::vector<std::string> shown = Row(row);
        EXPECT_NEAR(std::stod(shown[1]), seconds, 0.005) << "row " << row;
        EXPECT_EQ(shown[1].size(), shown[1].find('.') + 6) << shown[1]; // five decimals
        shown[1].assign(1, '*');
        EXPECT_EQ(shown, cells) << "row " << row;
    }
    static std::function<bool()> CountIs(int row, const char* count) {
        return [row, count] {
            return StatsForm->StatsGrid->RowCount() > row &&
                   StatsForm->StatsGrid->Cells(4, row) == count;
        };
    }
};

TEST_F(StatsRun, FollowsTheDetectionsSavesAndClears) {
    ChirpForm->Statistics1->Click();
    EXPECT_TRUE(StatsForm->Visible());
    TStringGrid* g = StatsForm->StatsGrid;
    constexpr double kEnd = 12 * 3600 + 30 * 60;

    // 12:12:25: the 300-s sounder heard 600 s after the first sweep makes a 600-s row.
    ASSERT_TRUE(RunUntil(kEnd, CountIs(1, "2")));
    EXPECT_EQ(g->RowCount(), 2);
    ExpectRow(1, {"600", "*", "12:02", "12:12", "2"}, kAlphaS);

    // 12:13:43: the 600-s sounder's second sweep appends its row below.
    ASSERT_TRUE(RunUntil(kEnd, CountIs(2, "2")));
    EXPECT_EQ(g->RowCount(), 3);
    ExpectRow(1, {"600", "*", "12:02", "12:12", "2"}, kAlphaS);
    ExpectRow(2, {"600", "*", "12:03", "12:13", "2"}, kBravoS);

    // 12:17:25: a sweep 300 s after the last one folds the 600-s row into a new 300-s row at the
    // end; the other row moves up.
    ASSERT_TRUE(RunUntil(kEnd, CountIs(2, "3")));
    EXPECT_EQ(g->RowCount(), 3);
    EXPECT_EQ(TheChirpData.StatCount(), 2);
    ExpectRow(1, {"600", "*", "12:03", "12:13", "2"}, kBravoS);
    ExpectRow(2, {"300", "*", "12:02", "12:17", "3"}, kAlphaS);

    // 12:22:25: the 300-s row is updated in place.
    ASSERT_TRUE(RunUntil(kEnd, CountIs(2, "4")));
    ExpectRow(1, {"600", "*", "12:03", "12:13", "2"}, kBravoS);
    ExpectRow(2, {"300", "*", "12:02", "12:22", "4"}, kAlphaS);

    // Saved through the menu: the header and the rows as shown.
    const fs::path file = dir / "stats.txt";
    dialogs->AnswerSave(file.string());
    StatsForm->SaveAsItem->Click();
    char gpsClock[16];
    std::snprintf(gpsClock, sizeof gpsClock, "%02d:%02d:%02d", TheChirpSP.GetHours(),
                  TheChirpSP.GetMinutes(), TheChirpSP.GetSeconds());
    EXPECT_EQ(std::string(gpsClock).substr(0, 5), "12:22");
    auto rowLine = [](int row) {
        const auto cells = Row(row);
        return cells[0] + "  " + cells[1] + "  " + cells[2] + "  " + cells[3] + "  " + cells[4] +
               "\r\n";
    };
    EXPECT_EQ(Slurp(file), "Chirp Beacons G4XYZ Rx 2 Statistics\r\n"
                           "Start (computer clock UTC): 17/03/2024 09:05:07\r\n"
                           "End (computer clock UTC): 17/03/2024 09:05:07\r\n"
                           "End (GPS clock UTC): " +
                               std::string(gpsClock) +
                               "\r\n"
                               "Frequency 10000.000 kHz\r\n" +
                               rowLine(1) + rowLine(2));

    // Cleared: the table starts again, and the history heard before the clear still counts.
    StatsForm->ClearTable1->Click();
    EXPECT_EQ(g->RowCount(), 2);
    EXPECT_EQ(Row(1), (std::vector<std::string>(5, "")));
    ASSERT_TRUE(RunUntil(kEnd, CountIs(1, "2")));
    EXPECT_EQ(g->RowCount(), 2);
    ExpectRow(1, {"600", "*", "12:13", "12:23", "2"}, kBravoS);
    EXPECT_TRUE(dialogs->Messages().empty()) << dialogs->LastMessage();
}

} // namespace
} // namespace rx
