// Waterfalls fed with a synthesized stream: columns in place over hours and across midnight,
// hour marks, scrolling once full, periods other than 300 s, and streams that misbehave.
#include "wf_fixture.h"
#include "wf_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kMinuteMs = 60000.0;

class WaterfallStream : public wf::Fixture {
protected:
    void TearDown() override {
        TheChirpSP.SetRxFreq(0);
        EXPECT_TRUE(dialogs->Messages().empty());
    }

    // Feeds the form and checks after every block that no column lies outside the plot.
    wf::Sink Feed(TWFForm& form) {
        return [&form](const ChirpPoint* b, int n) {
            form.AddSamples(b, n);
            const int column = WFFormProbe::Column(form);
            ASSERT_GE(column, WFFormProbe::PlotLeft(form));
            ASSERT_LE(column, 300);
        };
    }
};

// The sounder of most tests: a strong echo whose delay walks through the range, and a weaker
// one 3 ms later.
int EchoDelay(long long k) {
    return static_cast<int>((k * 7) % 141);
}
std::vector<wf::Echo> WalkingEchoes(long long k) {
    return {{static_cast<double>(EchoDelay(k)), 0.0}, {EchoDelay(k) + 3.0, -30.0}};
}

// The plot column (top to bottom) that sweep k of WalkingEchoes draws at range 150, coarse.
std::vector<int> ExpectedColumn(long long k, int rows) {
    std::vector<int> col(rows, 255);
    col[rows - 1 - (EchoDelay(k) + 10)] = 0;
    col[rows - 1 - (EchoDelay(k) + 13)] = 120;
    return col;
}

int HourOf(double absMs) {
    return static_cast<int>(std::fmod(absMs, wf::kDayMs) / wf::kHourMs);
}

// Checks the marks under column x for a mark of the given hour (or none: hour < 0).
void ExpectHourMark(TWFForm& form, int x, int hour) {
    const int rows = WFFormProbe::Rows(form);
    const int height = form.Waterfall->Picture()->Height();
    SCOPED_TRACE(testing::Message() << "column " << x << " hour " << hour);
    EXPECT_EQ(wf::Grey(form, x, rows), 0); // baseline
    const int tickEnd = hour < 0 ? rows : (hour % 3 == 0 ? rows + 5 : rows + 3);
    for (int y = rows + 1; y <= rows + 5; ++y)
        EXPECT_EQ(wf::Grey(form, x, y), y <= tickEnd ? 0 : 255);
    if (hour >= 0 && hour % 3 == 0) {
        const int half = wf::TextWidth(IntToStr(hour)) / 2;
        if (x - half >= WFFormProbe::PlotLeft(form)) {
            EXPECT_TRUE(wf::AnyDark(form, x - half, rows + 7, x + half + 1, height));
        }
    }
}

TEST_F(WaterfallStream, FollowsA300sSounderForHoursAcrossMidnight) {
    TheChirpSP.SetHours(22);
    TheChirpSP.SetRxFreq(7.0); // the marks are 70 ms after the stream's sweep-window times
    const double chirptime = 123456;
    auto form = Make(chirptime, 300, 150, false);
    const int rows = WFFormProbe::Rows(*form);
    const int left = WFFormProbe::PlotLeft(*form);

    wf::Stream stream({300, chirptime, WalkingEchoes});
    const double from = 22 * wf::kHourMs + 5 * kMinuteMs;
    const double to = wf::kDayMs + 2 * wf::kHourMs + 20 * kMinuteMs;
    stream.Run(from, to, Feed(*form)); // every record, 4 h 15 min of them

    // The sweeps whose windows (10 ms before the chirptime, 160 records of 1 ms) lie inside.
    std::vector<long long> sweeps;
    for (long long k = 0; stream.SweepStart(k) - 10 + 159 < to; ++k)
        if (stream.SweepStart(k) - 10 >= from) sweeps.push_back(k);
    ASSERT_EQ(sweeps.size(), 51u);
    ASSERT_EQ(WFFormProbe::Column(*form), left + static_cast<int>(sweeps.size()));

    int lastHour = 22;
    for (size_t i = 0; i < sweeps.size(); ++i) {
        const int x = left + static_cast<int>(i);
        EXPECT_EQ(wf::ColumnGreys(*form, x), ExpectedColumn(sweeps[i], rows)) << "column " << x;
        const int hour = HourOf(stream.SweepStart(sweeps[i]) - 10 + 70);
        ExpectHourMark(*form, x, hour != lastHour ? hour : -1);
        lastHour = hour;
    }
    EXPECT_EQ(lastHour, 2);
    EXPECT_FALSE(wf::AnyDark(*form, WFFormProbe::Column(*form), 0, 300, rows + 6));
}

TEST_F(WaterfallStream, ScrollsLeftOnceFullKeepingAxisAndMarks) {
    TheChirpSP.SetHours(5);
    const double chirptime = 40000;
    auto form = Make(chirptime, 300, 150, false);
    const int rows = WFFormProbe::Rows(*form);
    const int left = WFFormProbe::PlotLeft(*form);
    const int height = form->Waterfall->Picture()->Height();
    std::vector<std::vector<int>> axis;
    for (int x = 0; x < left; ++x) {
        std::vector<int> col;
        for (int y = 0; y < height; ++y)
            col.push_back(wf::Grey(*form, x, y));
        axis.push_back(col);
    }

    wf::Stream stream({300, chirptime, WalkingEchoes});
    const double from = 5 * wf::kHourMs + kMinuteMs;
    const double to = from + 26 * wf::kHourMs; // past the next midnight and round to 07:01
    stream.RunSweeps(from, to, 20, 200, Feed(*form));

    std::vector<long long> sweeps;
    for (long long k = 0; stream.SweepStart(k) - 10 + 159 < to; ++k)
        if (stream.SweepStart(k) - 10 >= from) sweeps.push_back(k);
    ASSERT_GT(sweeps.size(), static_cast<size_t>(300 - left)); // more than the plot holds

    // Which hour mark each sweep's column got.
    std::vector<int> marks;
    int lastHour = 5;
    for (long long k : sweeps) {
        const int hour = HourOf(stream.SweepStart(k) - 10);
        marks.push_back(hour != lastHour ? hour : -1);
        lastHour = hour;
    }

    // Newest at the right: the column left of Column holds the last sweep, and so on back to
    // the plot's left edge, with nothing lost between them.
    const int column = WFFormProbe::Column(*form);
    EXPECT_GT(column, 290);
    int threeHourMarks = 0;
    for (int x = column - 1, i = static_cast<int>(sweeps.size()) - 1; x >= left; --x, --i) {
        EXPECT_EQ(wf::ColumnGreys(*form, x), ExpectedColumn(sweeps[i], rows)) << "column " << x;
        ExpectHourMark(*form, x, marks[i]);
        if (marks[i] >= 0 && marks[i] % 3 == 0) ++threeHourMarks;
    }
    EXPECT_GE(threeHourMarks, 6); // their long ticks survive the scroll that makes label room
    EXPECT_FALSE(wf::AnyDark(*form, column, 0, 300, rows + 6));
    for (int x = 0; x < left; ++x) {
        std::vector<int> col;
        for (int y = 0; y < height; ++y)
            col.push_back(wf::Grey(*form, x, y));
        EXPECT_EQ(col, axis[x]) << "axis column " << x;
    }
}

// One column per 300 s of period, whatever the period.
TEST_F(WaterfallStream, ColumnsPerSweepFollowThePeriod) {
    const struct {
        int period;
        std::vector<int> columnsPerSweep;
    } cases[] = {
        {300, {1, 1, 1, 1, 1, 1}}, {600, {2, 2, 2, 2, 2, 2}},  {450, {2, 1, 2, 1, 2, 1}},
        {200, {1, 1, 0, 1, 1, 0}}, {1800, {6, 6, 6, 6, 6, 6}}, {301, {2, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "period " << c.period);
        auto form = Make(100000, c.period, 150, false);
        wf::Stream stream({c.period, 100000, WalkingEchoes});
        std::vector<int> added;
        for (long long k = 1; k <= 6; ++k) {
            const int before = WFFormProbe::Column(*form);
            const double start = stream.SweepStart(k);
            stream.Run(start - 50, start + 300, Feed(*form));
            added.push_back(WFFormProbe::Column(*form) - before);
        }
        EXPECT_EQ(added, c.columnsPerSweep);
    }
}

// A 600 s sweep draws two equal columns whose marks are five minutes apart.
TEST_F(WaterfallStream, LongerPeriodColumnsAreEqualAndMarkedFiveMinutesApart) {
    TheChirpSP.SetHours(2);
    const double chirptime = 330000; // 5.5 min into each 10 min period
    auto form = Make(chirptime, 600, 150, false);
    const int left = WFFormProbe::PlotLeft(*form);
    wf::Stream stream({600, chirptime, WalkingEchoes});
    const double start = stream.SweepStart(17); // 02:55:30
    ASSERT_EQ(HourOf(start), 2);
    stream.Run(start - 50, start + 300, Feed(*form));
    ASSERT_EQ(WFFormProbe::Column(*form), left + 2);
    EXPECT_EQ(wf::ColumnGreys(*form, left), wf::ColumnGreys(*form, left + 1));
    ExpectHourMark(*form, left, -1);
    ExpectHourMark(*form, left + 1, 3); // 03:00:29.99
}

TEST_F(WaterfallStream, HourMarkOfTheFirstColumnAndAtTheHour) {
    const struct {
        const char* what;
        int hoursAtSetUp;
        double chirptime; // coarse: the window opens 10 ms earlier
        int mark;         // -1: none
    } cases[] = {
        // With 5 kHz the mark is 50 ms after the window's stream time: 03:00:00.000 exactly.
        {"at 03:00:00.000", 2, 299960, 3},
        {"just before the hour", 2, 299959.75, -1},
        {"same hour as the clock at set-up", 3, 299960, -1},
        {"other hour than the clock", 21, 299959.75, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TheChirpSP.SetHours(c.hoursAtSetUp);
        TheChirpSP.SetRxFreq(5.0);
        auto form = Make(c.chirptime, 300, 150, false);
        wf::Stream stream({300, c.chirptime, WalkingEchoes});
        const double start = stream.SweepStart(35); // the window opens near 02:59:59.95
        stream.Run(start - 50, start + 300, Feed(*form));
        ASSERT_EQ(WFFormProbe::Column(*form), WFFormProbe::PlotLeft(*form) + 1);
        EXPECT_DOUBLE_EQ(WFFormProbe::SweepTime(*form), start - 10);
        ExpectHourMark(*form, WFFormProbe::PlotLeft(*form), c.mark);
    }
}

// Very long periods end their drawing; streams that jump about draw no pixel outside the picture
// and keep going.
TEST_F(WaterfallStream, LongPeriodsAndJumpingStreamsStayInBounds) {
    {
        SCOPED_TRACE("a day");
        auto form = Make(3600000, 86400, 150, false);
        wf::Stream stream({86400, 3600000, WalkingEchoes});
        stream.RunSweeps(0, 2 * wf::kDayMs, 20, 200, Feed(*form));
        EXPECT_EQ(WFFormProbe::Column(*form), 300); // 2 x 288 columns: full and scrolled
        EXPECT_EQ(wf::ColumnGreys(*form, 299), ExpectedColumn(1, WFFormProbe::Rows(*form)));
    }
    // Beyond a day, up to the largest period the control dialog lets through: one sweep owes
    // thousands to millions of columns, yet draws a bounded number and ends full.
    for (const int period : {2000000, 2147483647}) {
        SCOPED_TRACE(testing::Message() << "period " << period);
        auto form = Make(1000, period, 150, false);
        wf::Stream stream({period, 1000, WalkingEchoes});
        stream.Run(0, 1500, Feed(*form));
        // Full: the last column stands at the right edge, or a few pixels before it when the
        // room for an hour label under it was made by a scroll.
        const int column = WFFormProbe::Column(*form);
        EXPECT_GE(column, 300 - wf::TextWidth("21") / 2 - 1);
        EXPECT_EQ(wf::ColumnGreys(*form, column - 1), ExpectedColumn(0, WFFormProbe::Rows(*form)));
        EXPECT_EQ(form->Waterfall->Picture()->Width(), 300);
    }
    {
        SCOPED_TRACE("times jumping back, past midnight and in empty blocks");
        auto form = Make(299995, 300, 100, true); // window opens at 299,992.5 ms
        const int left = WFFormProbe::PlotLeft(*form);
        std::vector<ChirpPoint> block;
        // A sweep begins just before midnight, runs on through a jump back of an hour...
        for (double t = wf::kDayMs - 10; t < wf::kDayMs; t += 0.25)
            block.push_back({1e-3f, t});
        for (double t = 0; t < 20; t += 0.25)
            block.push_back({1e-3f, t});
        for (double t = 3600000; t < 3600020; t += 0.25)
            block.push_back({1e-3f, t});
        form->AddSamples(block.data(), static_cast<int>(block.size()));
        ASSERT_EQ(WFFormProbe::SamplePos(*form), 190); // begun 7.5 ms before midnight
        form->AddSamples(block.data(), 0);
        form->AddSamples(nullptr, 5);
        for (double t = 3600020; t < 3600200; t += 0.25) {
            const ChirpPoint r{1e-3f, t};
            form->AddSamples(&r, 1);
        }
        // ... and ends as one column, whatever the times did.
        EXPECT_EQ(WFFormProbe::Column(*form), left + 1);
        EXPECT_EQ(wf::ColumnGreys(*form, left), std::vector<int>(410, 120));
    }
}

} // namespace
