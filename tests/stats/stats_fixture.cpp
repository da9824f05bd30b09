/*
 * Sets up each statistics test in a fixed order: the application, a temporary folder, the scripted
 * dialog host, and a computer clock read from computerClock. Then come a fresh TheChirpSP and
 * TheChirpData searching three periods, and only then the form, which reads them. TearDown deletes
 * the form first, then drops the dialog host and the clock hook, resets both globals and removes
 * the folder last. Detect feeds TheChirpData directly, and Row and MarkCells work on the grid's
 * first five columns.
 */
#include "stats_fixture.h"

#include "ChirpSPU.h"
#include "testing/form_render.h"

namespace stats {

void StatsTest::SetUp() {
    vcl::testing::EnsureApplication();
    temp.emplace("ionarvo-stats-");
    dir = temp->Path();
    dialogs = std::make_unique<vcl::testing::ScriptedDialogHost>();
    SetComputerClock(2024, 3, 9, 6, 5, 4);
    // The source reads computerClock through this on every call, so later SetComputerClock calls
    // move the time the form sees.
    SetSystemTimeSource([this](SYSTEMTIME* st) { *st = computerClock; });

    TheChirpSP = ChirpSP{};
    TheChirpData = ChirpData{};
    TheChirpData.Init();
    for (int p : {300, 600, 900})
        TheChirpData.AddPeriod(p);

    form = new TStatsForm(Application);
    // Code that reaches the window through the global StatsForm finds this one.
    StatsForm = form;
    form->AfterConstruction();
}

void StatsTest::TearDown() {
    delete form;
    StatsForm = nullptr;
    dialogs.reset();
    // The clock hook captures this fixture, so it is removed before the fixture goes.
    SetSystemTimeSource({});
    TheChirpData = ChirpData{};
    TheChirpSP = ChirpSP{};
    temp.reset();
}

void StatsTest::SetComputerClock(int year, int month, int day, int hour, int minute, int second) {
    // SYSTEMTIME field order: year, month, day of week (0), day, hour, minute, second,
    // milliseconds (0).
    computerClock = SYSTEMTIME{static_cast<WORD>(year),
                               static_cast<WORD>(month),
                               0,
                               static_cast<WORD>(day),
                               static_cast<WORD>(hour),
                               static_cast<WORD>(minute),
                               static_cast<WORD>(second),
                               0};
}

bool StatsTest::Detect(double sweepStart) {
    ChirpDetect detect{sweepStart, 0.01f};
    // Period and chirp time are filled in by AddDetection and not used.
    int period = 0;
    double chirptime = 0;
    return TheChirpData.AddDetection(sweepStart + 10000, &detect, period, chirptime);
}

void StatsTest::HearThreeSounders() {
    for (double t : {40'850'000.0, 41'000'000.0, 41'120'000.0, 41'300'004.0, 41'450'000.0,
                     41'600'001.0, 41'900'002.0, 42'020'000.0})
        Detect(t);
    form->UpdateTable();
}

std::vector<std::string> StatsTest::Row(int row) const {
    std::vector<std::string> cells;
    for (int c = 0; c < 5; ++c)
        cells.push_back(form->StatsGrid->Cells(c, row));
    return cells;
}

void StatsTest::MarkCells() {
    for (int r = 1; r < form->StatsGrid->RowCount(); ++r)
        for (int c = 0; c < 5; ++c)
            form->StatsGrid->SetCells(c, r, "old");
}

} // namespace stats
