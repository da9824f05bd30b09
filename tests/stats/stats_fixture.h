// What the statistics window's tests run against: a fresh TheChirpData searching 300, 600 and
// 900 s, the receiver's clock, a substituted computer clock, the scripted dialog host, a
// temporary folder for saved files, and the window made as start-up makes it.
#pragma once

#include "ChStatsU.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "systime.h"
#include "testing/scripted_dialog_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stats {

namespace fs = std::filesystem;

using support::Slurp;
using support::Spit;

class StatsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The computer's UTC clock from now on (GetSystemTime, GetUTCTime).
    void SetComputerClock(int year, int month, int day, int hour, int minute, int second);

    // A chirp whose sweep started at sweepStart (ms of day), heard 10 s later (a dial frequency
    // of 1000 kHz), handed to the detection data as the main window does while locked.
    bool Detect(double sweepStart);
    // Sounders of 300, 600 and 900 s heard between 11:20 and 11:40, then the table updated: rows
    // {300, 200.00175 s, 11:23, 11:38, 4}, {600, 50 s, 11:21, 11:31, 2}, {900, 620 s, 11:25,
    // 11:40, 2}.
    void HearThreeSounders();

    // The five cell texts of a grid row.
    std::vector<std::string> Row(int row) const;
    // Marks every cell of the data rows, so a test sees which ones a call rewrites.
    void MarkCells();

    std::optional<support::TempDir> temp;
    fs::path dir;
    TStatsForm* form = nullptr;
    std::unique_ptr<vcl::testing::ScriptedDialogHost> dialogs;
    SYSTEMTIME computerClock{};
};

} // namespace stats
