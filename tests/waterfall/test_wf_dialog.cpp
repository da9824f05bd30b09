// The waterfall control dialog: its boxes, its checks, the list of running waterfalls, and the
// feeding of every listed window.
#include "ChWFDlgU.h"
#include "wf_fixture.h"
#include "wf_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The dialog is made and shown for each test and destroyed in TearDown, together with the
// waterfall windows it owns. dialogs, from wf::Fixture, records every message shown.
class WaterfallDialog : public wf::Fixture {
protected:
    void SetUp() override {
        wf::Fixture::SetUp();
        dlg = std::make_unique<TWFDlg>(nullptr);
        dlg->Show();
    }
    void TearDown() override { dlg.reset(); }

    // Types into the boxes and presses OK as the user would.
    void New(const char* chirptime, const char* period, const char* range, int resolution) {
        // Shows the dialog again when needed, since a successful OK hides it. resolution is the
        // ResGroup index: 0 for 1 ms/pixel and 1 for 0.25 ms/pixel.
        if (!dlg->Visible()) dlg->Show();
        dlg->CTBox->SetText(chirptime);
        dlg->PeriodBox->SetText(period);
        dlg->RangeBox->SetText(range);
        dlg->ResGroup->SetItemIndex(resolution);
        dlg->NewOKBtn->Click();
    }
    // Each list entry carries its window as the item's object, so list index i is window i.
    TWFForm* Window(int i) const { return static_cast<TWFForm*>(dlg->WFList->Items()->Objects(i)); }
    int Listed() const { return dlg->WFList->Items()->Count(); }
    // Sets the index and then calls the click handler itself; this handler is what enables the
    // Close button.
    void Select(int i) {
        dlg->WFList->SetItemIndex(i);
        dlg->WFListClick(dlg->WFList);
    }

    std::unique_ptr<TWFDlg> dlg;
};

// Checks the starting value of every box, and that Close is disabled while nothing is selected.
TEST_F(WaterfallDialog, FormAndDefaults) {
    EXPECT_EQ(dlg->Caption(), "Waterfall Control");
    EXPECT_EQ(dlg->CTBox->Text(), "0");
    EXPECT_EQ(dlg->PeriodBox->Text(), "300");
    EXPECT_EQ(dlg->RangeBox->Text(), "150");
    EXPECT_EQ(dlg->ResGroup->ItemIndex(), 0);
    EXPECT_EQ(dlg->ResGroup->Items()->Strings(0), "1 ms/pixel");
    EXPECT_EQ(dlg->ResGroup->Items()->Strings(1), "0.25 ms/pixel");
    EXPECT_FALSE(dlg->CloseBtn->Enabled());

    // Opening it again sets the boxes back and keeps the list.
    New("12.345", "600", "50", 1);
    ASSERT_EQ(Listed(), 1);
    // Making a waterfall hides the dialog.
    EXPECT_FALSE(dlg->Visible());
    dlg->Show();
    dlg->CTBox->SetText("7");
    dlg->PeriodBox->SetText("900");
    dlg->RangeBox->SetText("20");
    dlg->ResGroup->SetItemIndex(1);
    Select(0);
    EXPECT_TRUE(dlg->CloseBtn->Enabled());
    // Cancel hides the dialog. Showing it again sets every box back and clears the selection,
    // while the list keeps its window and no message has been shown.
    dlg->CancelBtnClick(dlg->CancelBtn);
    EXPECT_FALSE(dlg->Visible());
    dlg->Show();
    EXPECT_EQ(dlg->CTBox->Text(), "0");
    EXPECT_EQ(dlg->PeriodBox->Text(), "300");
    EXPECT_EQ(dlg->RangeBox->Text(), "150");
    EXPECT_EQ(dlg->ResGroup->ItemIndex(), 0);
    EXPECT_FALSE(dlg->CloseBtn->Enabled());
    EXPECT_EQ(Listed(), 1);
    EXPECT_TRUE(dialogs->Messages().empty());
}

// Cases run in order, and the list grows only on success. All three texts are converted before any
// check: chirptime as a float, then period and range as integers. After conversion, a bad range is
// reported before a bad period, and a bad period before a bad chirptime. Range runs from 10 to 400
// ms at 1 ms/pixel and 10 to 100 at 0.25. Chirptime must be at least 0 and below the period.
TEST_F(WaterfallDialog, ChecksInTheirOrder) {
    const struct {
        const char *chirptime, *period, *range;
        int resolution;
        const char* message; // nullptr: the waterfall is made
    } cases[] = {
        {"0", "300", "10", 0, nullptr},
        {"0", "300", "9", 0, "Range cannot be less than 10 ms!"},
        {"0", "300", "9", 1, "Range cannot be less than 10 ms!"},
        {"0", "300", "100", 1, nullptr},
        {"0", "300", "101", 1, "Range cannot exceed 100 ms in 0.25 ms/pixel mode!"},
        {"0", "300", "400", 0, nullptr},
        {"0", "300", "401", 0, "Range cannot exceed 400 ms in 1 ms/pixel mode!"},
        {"0", "0", "5", 0, "Range cannot be less than 10 ms!"},
        {"0", "0", "150", 0, "Period must be greater than zero!"},
        {"0", "-5", "150", 0, "Period must be greater than zero!"},
        {"-5", "0", "150", 0, "Period must be greater than zero!"},
        {"0", "86401", "150", 0, nullptr}, // no upper bound: the window copes with any period
        {"0", "2147483647", "150", 0, nullptr},
        {"300", "300", "150", 0, "Chirptime must be positive and less than Period!"},
        {"-0.001", "300", "150", 0, "Chirptime must be positive and less than Period!"},
        {"299.9995", "300", "150", 0, nullptr},
        {"abc", "x", "5", 0, "'abc' is not a valid floating point value"},
        {"", "300", "150", 0, "'' is not a valid floating point value"},
        {"1", "30o", "5", 0, "'30o' is not a valid integer value"},
        {"1", "300", "1.5", 0, "'1.5' is not a valid integer value"},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chirptime << " / " << c.period << " / " << c.range
                                        << " res " << c.resolution);
        // Cleared for each case so that every failure is checked as exactly one message.
        dialogs->Clear();
        New(c.chirptime, c.period, c.range, c.resolution);
        if (c.message) {
            EXPECT_EQ(dialogs->Messages(), std::vector<AnsiString>{c.message});
            EXPECT_TRUE(dlg->Visible()); // left open with the user's values
            EXPECT_EQ(dlg->RangeBox->Text(), c.range);
        } else {
            EXPECT_TRUE(dialogs->Messages().empty());
            EXPECT_FALSE(dlg->Visible());
            ++made;
        }
        // made counts the successes so far, and the list length must match it after every case.
        EXPECT_EQ(Listed(), made);
    }
}

TEST_F(WaterfallDialog, NewWaterfallIsOwnedListedShownAndSetUp) {
    // The same text twice gives two separate windows, each owned by the dialog, shown, and titled
    // with its list text.
    New("12.345", "300", "25", 1);
    New("12.345", "300", "25", 1); // the same sounder twice: two windows
    ASSERT_EQ(Listed(), 2);
    EXPECT_NE(Window(0), Window(1));
    for (int i = 0; i < 2; ++i) {
        TWFForm* w = Window(i);
        EXPECT_EQ(dlg->WFList->Items()->Strings(i), "300/12.345");
        EXPECT_EQ(w->Owner(), dlg.get());
        EXPECT_TRUE(w->Visible());
        EXPECT_EQ(w->Caption(), "Ionarvo - Waterfall: 300/12.345");
        // 110 rows for 25 ms at 0.25 ms/pixel and 160 for 150 ms at 1 ms/pixel; both equal the
        // range divided by the resolution, plus 10.
        EXPECT_EQ(WFFormProbe::Rows(*w), 110); // 0.25 ms/pixel, 25 ms
        EXPECT_NEAR(WFFormProbe::WindowStart(*w), 12342.5, 1e-6);
    }
    New("7", "600", "150", 0);
    // The list text is the period, a slash, then the chirptime with three decimals, so "7" becomes
    // 7.000.
    EXPECT_EQ(dlg->WFList->Items()->Strings(2), "600/7.000");
    EXPECT_EQ(WFFormProbe::Rows(*Window(2)), 160);
}

TEST_F(WaterfallDialog, CloseAndDoubleClickNeedASelection) {
    New("10", "300", "150", 0);
    New("20", "300", "150", 0);
    TWFForm* first = Window(0);
    TWFForm* second = Window(1);
    // Closing a waterfall window only hides it; it stays on the list.
    second->Close(); // its close box: hidden, still listed
    EXPECT_FALSE(second->Visible());
    ASSERT_EQ(Listed(), 2);

    // With no selection, double-click and Close do nothing.
    dlg->WFListDblClick(dlg->WFList);
    dlg->CloseBtnClick(dlg->CloseBtn);
    EXPECT_EQ(Listed(), 2);
    EXPECT_FALSE(second->Visible());

    Select(1);
    dlg->WFListDblClick(dlg->WFList);
    EXPECT_TRUE(second->Visible());

    // Counted before closing, to check that the closed window is freed and not just taken off the
    // list.
    const int owned = dlg->ComponentCount();
    Select(0);
    EXPECT_TRUE(dlg->CloseBtn->Enabled());
    dlg->CloseBtnClick(dlg->CloseBtn);
    ASSERT_EQ(Listed(), 1);
    EXPECT_EQ(Window(0), second);
    // Closing removes the selected entry, clears the selection and disables Close again. From here
    // on, first is only compared as a pointer.
    EXPECT_EQ(dlg->WFList->ItemIndex(), -1);
    EXPECT_FALSE(dlg->CloseBtn->Enabled());
    // A window off the list can never come back: it is gone at once.
    EXPECT_EQ(dlg->ComponentCount(), owned - 1);
    for (int i = 0; i < dlg->ComponentCount(); ++i)
        EXPECT_NE(dlg->Components(i), static_cast<TComponent*>(first));
}

TEST_F(WaterfallDialog, HiddenWaterfallKeepsDrawingAndComesBackWithItsSweeps) {
    New("0.05", "300", "10", 1); // window opens at 47.5 ms
    TWFForm* w = Window(0);
    w->Close();
    ASSERT_FALSE(w->Visible());
    // Three sweeps start 300000 apart, one 300 s period in ms, and each lasts 200 ms. Each sweep
    // adds one column even while the window is hidden, and showing the window again keeps those
    // columns.
    for (int k = 0; k < 3; ++k)
        wf::RunSteps(k * 300000.0, k * 300000.0 + 200,
                     [&](const ChirpPoint* b, int n) { dlg->FeedWaterfalls(b, n); });
    EXPECT_EQ(WFFormProbe::Column(*w), WFFormProbe::PlotLeft(*w) + 3);
    Select(0);
    dlg->WFListDblClick(dlg->WFList);
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(WFFormProbe::Column(*w), WFFormProbe::PlotLeft(*w) + 3);
}

// Every listed window gets each whole block; two coarse windows collecting at the same time keep
// their own 1-in-4 phase, a fine one beside them takes every record.
TEST_F(WaterfallDialog, FeedsEveryWindowWithItsOwnDecimation) {
    New("0.05", "300", "20", 0);    // coarse, opens at 40 ms: record 160
    New("0.05075", "300", "20", 0); // coarse, opens at 40.75 ms: record 163
    New("0.05", "300", "20", 1);    // fine, opens at 47.5 ms: record 190
    ASSERT_EQ(Listed(), 3);
    // At four records per ms, the opening times give first records 40*4 = 160, 40.75*4 = 163 and
    // 47.5*4 = 190. The coarse windows take one record in four, and the fine one takes every
    // record.
    const int firstRecord[] = {160, 163, 190};
    const int stride[] = {4, 4, 1};

    wf::RunSteps(0, 200, [&](const ChirpPoint* b, int n) { dlg->FeedWaterfalls(b, n); });
    // A zero count with a null buffer must change nothing.
    dlg->FeedWaterfalls(nullptr, 0); // a buffer without waterfall points
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "window " << i);
        TWFForm* w = Window(i);
        const int rows = WFFormProbe::Rows(*w);
        ASSERT_EQ(WFFormProbe::Column(*w), WFFormProbe::PlotLeft(*w) + 1);
        std::vector<int> expected(rows);
        // The test expects row rows-1-a to hold record first + stride*a, filling from the bottom
        // up, with a grey of 255 minus the record number modulo 256. For example, the first
        // window's bottom row is 255-160 = 95.
        for (int a = 0; a < rows; ++a)
            expected[rows - 1 - a] = 255 - (firstRecord[i] + stride[i] * a) % 256;
        EXPECT_EQ(wf::ColumnGreys(*w, WFFormProbe::PlotLeft(*w)), expected);
    }

    // Taken off the list: the others go on alone.
    Select(1);
    // Removing the middle entry moves the fine window to index 1. One more sweep then gives both
    // remaining windows their second column.
    dlg->CloseBtnClick(dlg->CloseBtn);
    ASSERT_EQ(Listed(), 2);
    wf::RunSteps(300000, 300200, [&](const ChirpPoint* b, int n) { dlg->FeedWaterfalls(b, n); });
    EXPECT_EQ(WFFormProbe::Column(*Window(0)), WFFormProbe::PlotLeft(*Window(0)) + 2);
    EXPECT_EQ(WFFormProbe::Column(*Window(1)), WFFormProbe::PlotLeft(*Window(1)) + 2);
}

TEST_F(WaterfallDialog, FeedingAnEmptyListDoesNothing) {
    // With nothing listed, both a full block and an empty one are ignored, and no message is
    // shown.
    std::vector<ChirpPoint> block(512, ChirpPoint{1.0f, 40.0});
    dlg->FeedWaterfalls(block.data(), 512);
    dlg->FeedWaterfalls(block.data(), 0);
    EXPECT_EQ(Listed(), 0);
    EXPECT_TRUE(dialogs->Messages().empty());
}

} // namespace
