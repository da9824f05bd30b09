// The statistics window's table: its description, how it follows the statistics rows, the cell
// texts, clearing, and a picture of it.
#include "ChirpSPU.h"
#include "stats_fixture.h"
#include "testing/form_render.h"

#include <QFileInfo>
#include <QImage>

namespace stats {
namespace {

using Cells = std::vector<std::string>;
const Cells kEmpty{"", "", "", "", ""};
const Cells kOld{"old", "old", "old", "old", "old"};

TEST_F(StatsTest, StartsWithHeadingsAndOneEmptyRow) {
    EXPECT_EQ(form->Caption(), "Ionarvo - Sounder Statistics");
    EXPECT_EQ(form->Width(), 298);
    EXPECT_EQ(form->Height(), 375);
    EXPECT_EQ(form->Position(), poScreenCenter);
    EXPECT_FALSE(form->Visible());

    TStringGrid* g = form->StatsGrid;
    EXPECT_EQ(g->Align(), alClient);
    ASSERT_EQ(g->ColCount(), 5);
    const int widths[5] = {49, 80, 53, 49, 51};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(g->ColWidths(c), widths[c]) << "column " << c;
    EXPECT_EQ(g->FixedRows(), 1);
    EXPECT_EQ(g->FixedCols(), 0);
    EXPECT_EQ(g->RowCount(), 2);
    EXPECT_EQ(g->DefaultRowHeight(), 18); // 7 less the font height of -11
    EXPECT_EQ(g->Font()->Height(), -11);
    EXPECT_TRUE(g->Font()->Style().Contains(fsBold));
    EXPECT_FALSE(g->Options().Contains(goEditing));
    EXPECT_EQ(Row(0), (Cells{"Period", "Chirptime", "First", "Last", "Count"}));
    EXPECT_EQ(Row(1), kEmpty);

    EXPECT_EQ(form->Menu(), form->StatsMenu);
    ASSERT_EQ(form->StatsMenu->Items()->Count(), 2);
    EXPECT_EQ(form->FileItem->Caption(), "&File");
    EXPECT_EQ(form->SaveAsItem->Caption(), "Save &As");
    EXPECT_EQ(form->Edit1->Caption(), "&Edit");
    EXPECT_EQ(form->ClearTable1->Caption(), "&Clear Table");

    EXPECT_EQ(form->SaveDlg->Title(), "Save Statistics Table As");
    EXPECT_EQ(form->SaveDlg->Filter(), "Text files (*.txt)|*.txt");
    EXPECT_EQ(form->SaveDlg->DefaultExt(), "txt");
    EXPECT_EQ(form->SaveDlg->Options(),
              (TOpenOptions{ofOverwritePrompt, ofHideReadOnly, ofPathMustExist}));
}

// A 300-s sounder X at chirptime 100 s and a 300-s sounder Y at 200 s, heard 10 s after each
// sweep start. X is first heard every 600 s, then 900 s apart, so it gets a 600-s and a 900-s
// row; hearing it 300 s after a heard sweep folds both into one 300-s row.
TEST_F(StatsTest, FollowsDetectionsThroughAppendUpdateAndMerge) {
    TStringGrid* g = form->StatsGrid;

    // A first detection makes no row: nothing changes.
    EXPECT_FALSE(Detect(1'000'000));
    MarkCells();
    form->UpdateTable();
    EXPECT_EQ(g->RowCount(), 2);
    EXPECT_EQ(Row(1), kOld);

    // The first row fills row 1 of the two there are.
    EXPECT_TRUE(Detect(1'600'000)); // X, 600 s on
    form->UpdateTable();
    ASSERT_EQ(g->RowCount(), 2);
    EXPECT_EQ(Row(1), (Cells{"600", "400.00000", "00:16", "00:26", "2"}));

    // Rows are appended below.
    EXPECT_FALSE(Detect(1'700'000)); // Y
    form->UpdateTable();
    EXPECT_TRUE(Detect(2'000'000)); // Y, 300 s on
    EXPECT_TRUE(Detect(2'500'000)); // X, 900 s after 1,600,000
    form->UpdateTable();            // two new rows from one update
    ASSERT_EQ(g->RowCount(), 4);
    EXPECT_EQ(Row(1), (Cells{"600", "400.00000", "00:16", "00:26", "2"}));
    EXPECT_EQ(Row(2), (Cells{"300", "200.00000", "00:28", "00:33", "2"}));
    EXPECT_EQ(Row(3), (Cells{"900", "700.00000", "00:26", "00:41", "2"}));

    // One row changes: only its grid row is written.
    MarkCells();
    EXPECT_TRUE(Detect(2'800'000)); // X, matches the 600-s row
    form->UpdateTable();
    ASSERT_EQ(g->RowCount(), 4);
    EXPECT_EQ(Row(1), (Cells{"600", "400.00000", "00:16", "00:46", "3"}));
    EXPECT_EQ(Row(2), kOld);
    EXPECT_EQ(Row(3), kOld);

    // Nothing changed since: nothing is written, also after a detection that matched nothing.
    MarkCells();
    form->UpdateTable();
    EXPECT_FALSE(Detect(2'950'000));
    form->UpdateTable();
    EXPECT_EQ(Row(1), kOld);

    // The merge: rows move and the table shrinks; every remaining row is written again.
    MarkCells();
    EXPECT_TRUE(Detect(3'100'000)); // X, 300 s after 2,800,000
    form->UpdateTable();
    ASSERT_EQ(TheChirpData.StatCount(), 2);
    ASSERT_EQ(g->RowCount(), 3);
    EXPECT_EQ(Row(1), (Cells{"300", "200.00000", "00:28", "00:33", "2"}));
    EXPECT_EQ(Row(2), (Cells{"300", "100.00000", "00:16", "00:51", "6"}));

    // The merge branch leaves the rows' flags set: the next change writes them once more,
    // with the same texts, and the merge flag was taken once.
    MarkCells();
    EXPECT_TRUE(Detect(3'200'000)); // Y, matches row 0
    form->UpdateTable();
    EXPECT_EQ(Row(1), (Cells{"300", "200.00000", "00:28", "00:53", "3"}));
    EXPECT_EQ(Row(2), (Cells{"300", "100.00000", "00:16", "00:51", "6"}));
    MarkCells();
    EXPECT_TRUE(Detect(3'400'000)); // X
    form->UpdateTable();
    EXPECT_EQ(Row(1), kOld);
    EXPECT_EQ(Row(2), (Cells{"300", "100.00000", "00:16", "00:56", "7"}));
}

TEST_F(StatsTest, CellTexts) {
    struct Case {
        ChirpStatEntry entry;
        Cells cells;
    };
    // Chirptime rounded to five decimals; hours and minutes truncated (the comma: tests/locale).
    const Case cases[] = {
        {{300, 1234.567, 86'399'999.0, 3'723'000.0, 12, false},
         {"300", "1.23457", "23:59", "01:02", "12"}},
        {{1800, 12345.678, 0.0, 59'999.0, 100000, false},
         {"1800", "12.34568", "00:00", "00:00", "100000"}},
        {{720, 0.0, 3'600'000.0, 86'340'000.0, 1, false},
         {"720", "0.00000", "01:00", "23:59", "1"}},
    };
    for (const Case& c : cases) {
        form->ShowEntry(0, &c.entry);
        EXPECT_EQ(Row(1), c.cells) << c.entry.Chirptime;
    }
    // Row index i goes to grid row i + 1; a row past the grid writes nothing.
    form->StatsGrid->SetRowCount(3);
    const ChirpStatEntry e{600, 500.0, 0.0, 0.0, 4, false};
    form->ShowEntry(1, &e);
    EXPECT_EQ(Row(2), (Cells{"600", "0.50000", "00:00", "00:00", "4"}));
    form->ShowEntry(5, &e);
    EXPECT_EQ(form->StatsGrid->RowCount(), 3);
}

TEST_F(StatsTest, ClearTableEmptiesTheTableAndKeepsHistory) {
    for (double t : {1'000'000.0, 1'300'000.0, 1'450'000.0, 1'750'000.0})
        Detect(t);
    form->UpdateTable();
    ASSERT_EQ(form->StatsGrid->RowCount(), 3);

    SetComputerClock(2024, 3, 9, 7, 0, 0);
    form->ClearTable1->Click();
    EXPECT_TRUE(dialogs->History().empty()); // no question asked
    EXPECT_EQ(TheChirpData.StatCount(), 0);
    EXPECT_EQ(form->StatsGrid->RowCount(), 2);
    EXPECT_EQ(Row(0), (Cells{"Period", "Chirptime", "First", "Last", "Count"}));
    EXPECT_EQ(Row(1), kEmpty);
    UTCTimeRec start{};
    TheChirpData.GetStartTime(start);
    EXPECT_EQ(UTCTimeText(start), "09/03/2024 07:00:00");

    // Nothing pending after the clear.
    form->UpdateTable();
    EXPECT_EQ(Row(1), kEmpty);
    // The history stays: a sweep one period after one heard before the clear makes a row.
    EXPECT_TRUE(Detect(2'050'000));
    form->UpdateTable();
    ASSERT_EQ(form->StatsGrid->RowCount(), 2);
    EXPECT_EQ(Row(1), (Cells{"300", "250.00000", "00:29", "00:34", "2"}));
}

TEST_F(StatsTest, RendersWithAFewRows) {
    HearThreeSounders();
    ASSERT_EQ(form->StatsGrid->RowCount(), 4);
    const AnsiString path = vcl::testing::RenderFormToPng(form, "stats_form");
    ASSERT_FALSE(path.empty());
    QImage picture(QString::fromUtf8(path.c_str()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 298);
    EXPECT_FALSE(form->Visible()); // rendering does not show the window
}

} // namespace
} // namespace stats
