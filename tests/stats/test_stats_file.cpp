// The statistics file: its header and rows, the save dialog, clearing and saving again, and
// files that cannot be written.
#include "ChirpSPU.h"
#include "stats_fixture.h"
#include "support/separator.h"
#include "support/unprivileged.h"

#include <clocale>
#include <locale>
#include <string>

namespace stats {
namespace {

const std::string kHeaderAtStart = "Chirp Beacons  Statistics\r\n"
                                   "Start (computer clock UTC): 09/03/2024 06:05:04\r\n"
                                   "End (computer clock UTC): 09/03/2024 06:05:04\r\n"
                                   "End (GPS clock UTC): 00:00:00\r\n"
                                   "Frequency 0.0000000 kHz\r\n";

// The file's fifth line.
std::string FrequencyLine(const std::string& file) {
    std::size_t at = 0;
    for (int line = 0; line < 4; ++line)
        at = file.find("\r\n", at) + 2;
    return file.substr(at, file.find("\r\n", at) - at);
}

TEST_F(StatsTest, SavesHeaderAndOneBlankRowBeforeAnyRow) {
    const fs::path file = dir / "empty.txt";
    form->SaveTable(file.string());
    EXPECT_EQ(Slurp(file), kHeaderAtStart + "        \r\n");
}

TEST_F(StatsTest, SavedFileMatchesFixture) {
    TheChirpData.SetStationID("Palvenor  Rx site 7"); // full length, blanks inside
    TheChirpSP.SetRxFreq(10100.123456);
    TheChirpSP.SetHours(12);
    TheChirpSP.SetMinutes(34);
    TheChirpSP.SetSeconds(56);
    HearThreeSounders();
    SetComputerClock(2024, 3, 9, 7, 8, 9);

    const fs::path file = dir / "table.txt";
    form->SaveTable(file.string());
    EXPECT_EQ(Slurp(file), Slurp(fs::path(IONARVO_TEST_DATA) / "stats" / "saved_table.txt"));
}

// The rows are the grid's texts as shown, not fresh values from the detection data.
TEST_F(StatsTest, RowsAreTheShownTexts) {
    const support::ScopedSeparator comma(',');
    HearThreeSounders();
    form->StatsGrid->SetCells(4, 2, "");
    form->StatsGrid->SetCells(0, 3, "x y");
    const fs::path file = dir / "shown.txt";
    form->SaveTable(file.string());
    const std::string text = Slurp(file);
    EXPECT_NE(text.find("\r\n300  200,00175  11:23  11:38  4\r\n"
                        "600  50,00000  11:21  11:31  \r\n"
                        "x y  620,00000  11:25  11:40  2\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(StatsTest, FrequencyAlwaysWithAPoint) {
    const struct {
        double khz;
        const char* text;
    } cases[] = {
        {7000, "7000.0000"},    {14100.5, "14100.500"},    {10100.123456, "10100.123"},
        {0, "0.0000000"},       {3500, "3500.0000"},       {99999999, "99999999."},
        {1e8, "1.0000000e+08"}, {0.0001, "0.00010000000"}, {0.00001234, "1.2340000e-05"},
        {-12.5, "-12.500000"},
    };
    const support::ScopedSeparator comma(',');
    // Also with a program-wide C++ locale that writes a comma and groups thousands. Putting the
    // C++ one back sets the C library's, which is put back after it.
    const std::string cBefore = std::setlocale(LC_ALL, nullptr);
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new Comma));
    for (const auto& c : cases) {
        TheChirpSP.SetRxFreq(c.khz);
        const fs::path file = dir / "freq.txt";
        form->SaveTable(file.string());
        EXPECT_EQ(FrequencyLine(Slurp(file)), std::string("Frequency ") + c.text + " kHz");
    }
    std::locale::global(before);
    std::setlocale(LC_ALL, cBefore.c_str());
}

TEST_F(StatsTest, SaveAsClearAndSaveAgain) {
    HearThreeSounders();

    // Cancelled: nothing happens.
    form->SaveAsItem->Click();
    ASSERT_EQ(dialogs->History().size(), 1u);
    const TSaveRequest& asked = dialogs->History()[0].save;
    EXPECT_EQ(asked.Title, "Save Statistics Table As");
    EXPECT_EQ(asked.Filter, "Text files (*.txt)|*.txt");
    EXPECT_EQ(asked.DefaultExt, "txt");
    EXPECT_TRUE(fs::is_empty(dir));

    // A name without an extension gets ".txt".
    dialogs->AnswerSave((dir / "stats").string());
    form->SaveAsItem->Click();
    const fs::path file = dir / "stats.txt";
    const std::string first = Slurp(file);
    EXPECT_EQ(first.rfind("Chirp Beacons  Statistics\r\n"
                          "Start (computer clock UTC): 09/03/2024 06:05:04\r\n",
                          0),
              0u);
    EXPECT_NE(first.find("900  620.00000  11:25  11:40  2\r\n"), std::string::npos);
    EXPECT_EQ(form->StatsGrid->RowCount(), 4); // saving leaves the table as it is

    // Cleared later, then saved over the first file after the question.
    SetComputerClock(2024, 3, 9, 8, 9, 10);
    form->ClearTable1->Click();
    SetComputerClock(2024, 3, 9, 8, 30, 0);
    dialogs->AnswerSave(file.string());
    dialogs->AnswerMessage(mrYes);
    form->SaveAsItem->Click();
    ASSERT_EQ(dialogs->Messages().size(), 1u);
    EXPECT_EQ(Slurp(file), "Chirp Beacons  Statistics\r\n"
                           "Start (computer clock UTC): 09/03/2024 08:09:10\r\n"
                           "End (computer clock UTC): 09/03/2024 08:30:00\r\n"
                           "End (GPS clock UTC): 00:00:00\r\n"
                           "Frequency 0.0000000 kHz\r\n"
                           "        \r\n");
}

// A file that cannot be made or written: nothing reported, nothing left, the table as it was.
TEST_F(StatsTest, UnwritableFileIsSilentlySkipped) {
    HearThreeSounders();
    std::vector<std::vector<std::string>> before;
    for (int r = 0; r < form->StatsGrid->RowCount(); ++r)
        before.push_back(Row(r));

    fs::create_directory(dir / "folder");
    const fs::path targets[] = {dir / "folder", dir / "missing" / "stats.txt", "/dev/full"};
    for (const fs::path& target : targets)
        form->SaveTable(target.string());
    EXPECT_TRUE(dialogs->History().empty());
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_FALSE(fs::exists(dir / "missing"));

    // A read-only file stays as it was (checked as an ordinary user: the superuser may write it
    // regardless).
    const fs::path locked = dir / "locked.txt";
    Spit(locked, "keep");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read);
    {
        const support::Unprivileged user;
        if (user.Active()) form->SaveTable(locked.string());
    }
    EXPECT_EQ(Slurp(locked), "keep");
    EXPECT_TRUE(dialogs->History().empty());

    std::vector<std::vector<std::string>> after;
    for (int r = 0; r < form->StatsGrid->RowCount(); ++r)
        after.push_back(Row(r));
    EXPECT_EQ(after, before);
    EXPECT_EQ(TheChirpData.StatCount(), 3);

    // The user can save again afterwards.
    form->SaveTable((dir / "again.txt").string());
    EXPECT_NE(Slurp(dir / "again.txt").find("600  50.00000"), std::string::npos);
}

} // namespace
} // namespace stats
