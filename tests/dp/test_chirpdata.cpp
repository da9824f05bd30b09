/*
 * Tests how ChirpData matches sweep detections to a table of rows kept by period and chirptime,
 * how it keeps a history of recent sweeps, and how it folds a row into a new one whose period
 * divides the row's period. They also cover the change flags, the period set, the station
 * identifier and the start stamp. Detect feeds one sweep through AddDetection and records what
 * came back. WithPeriods, Put and Remember build the starting state; the last two write the
 * private rows and history through ChirpDataTestAccess, so a case can begin from rows and a
 * pending record without the sweeps that would make them. Times are milliseconds into a day of
 * 86,400,000; chirptimes are milliseconds into a period.
 */
#include "ChirpDPU.h"
#include "ChirpSPU.h"
#include "dp_access.h"
#include "systime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace {

using Access = ChirpDataTestAccess;

// Sentinel outputs; AddDetection must leave both as they are whenever it reports no match.
constexpr int kUntouchedPeriod = -99;
constexpr double kUntouchedChirptime = -1.0;

// What one AddDetection call gave: its result and the two outputs it may have written.
struct Outcome {
    bool matched;
    int period;
    double chirptime;
};

// One detection heard at t + lag (a dial frequency of lag / 10 kHz), sweep start t.
Outcome Detect(ChirpData& data, double t, double lag = 10000) {
    // The history record takes t as its sweep start and t + lag as its detect time, which later
    // becomes a row's First.
    ChirpDetect det{t, 0.01f};
    Outcome o{false, kUntouchedPeriod, kUntouchedChirptime};
    o.matched = data.AddDetection(t + lag, &det, o.period, o.chirptime);
    return o;
}

// A fresh table with Init called and the given periods added in order; AddPeriod sorts them.
ChirpData WithPeriods(std::initializer_list<int> periods) {
    ChirpData d;
    d.Init();
    for (int p : periods)
        d.AddPeriod(p);
    return d;
}

// Copies row i into a zeroed entry; for an index with no row GetStat leaves the entry alone, so
// the result stays zero.
ChirpStatEntry Row(const ChirpData& d, unsigned i) {
    ChirpStatEntry e{};
    d.GetStat(i, e);
    return e;
}

// A table set up directly: rows, and a record the next sweep pairs with.
void Put(ChirpData& d, const ChirpStatEntry& row) {
    // Appended after any existing row, so rows are indexed in the order they are put; the fields
    // are period, chirptime, First, Last, count and updated.
    Access::Stats(d).push_back(row);
}
// Goes to the front, where the newest record lies, with sweep start and detect time both t.
void Remember(ChirpData& d, double t) {
    Access::History(d).push_front({t, t});
}

// The first sweep is only remembered. 1,300,004 lies 4 ms off one 300-s period after 1,000,000, so
// a row starts at the mean of 100,000 and 100,004 (each modulo 300,000), 100,002, with First
// 1,010,000 and Last 1,310,004. 1,600,001 gives 100,001, 1 ms from the row, which then takes a
// running mean over three.
TEST(ChirpDataMatch, WorkedExample) {
    struct Step {
        double t;
        bool matched;
        int period;
        double chirptime;
        double rowChirptime;
        double rowLast;
        int rowCount;
    };
    const Step steps[] = {
        {1000000, false, kUntouchedPeriod, kUntouchedChirptime, 0, 0, 0},
        {1300004, true, 300, 100004, 100002, 1310004, 2},
        {1600001, true, 300, 100001, (100002.0 * 2 + 100001) / 3, 1610001, 3},
    };
    ChirpData d = WithPeriods({300, 600});
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        const Outcome o = Detect(d, s.t);
        EXPECT_EQ(o.matched, s.matched);
        EXPECT_EQ(o.period, s.period);
        EXPECT_DOUBLE_EQ(o.chirptime, s.chirptime);
        if (s.rowCount == 0) {
            EXPECT_EQ(d.StatCount(), 0);
            continue;
        }
        ASSERT_EQ(d.StatCount(), 1);
        const ChirpStatEntry r = Row(d, 0);
        EXPECT_EQ(r.Period, 300);
        EXPECT_DOUBLE_EQ(r.Chirptime, s.rowChirptime);
        EXPECT_DOUBLE_EQ(r.First, 1010000);
        EXPECT_DOUBLE_EQ(r.Last, s.rowLast);
        EXPECT_EQ(r.Count, s.rowCount);
        EXPECT_TRUE(r.Updated);
    }
    EXPECT_NEAR(Row(d, 0).Chirptime, 100001.667, 0.0005);
    // Every sweep stays in the history, matched or not.
    EXPECT_EQ(Access::History(d).size(), 3u);
}

TEST(ChirpDataMatch, FirstDetectionIsRememberedOnly) {
    ChirpData d = WithPeriods({300});
    const Outcome o = Detect(d, 5000000);
    EXPECT_FALSE(o.matched);
    EXPECT_EQ(o.period, kUntouchedPeriod);
    EXPECT_EQ(o.chirptime, kUntouchedChirptime);
    ASSERT_EQ(Access::History(d).size(), 1u);
    EXPECT_EQ(Access::History(d).front().SweepStart, 5000000);
    EXPECT_EQ(Access::History(d).front().DetectTime, 5010000);
    // No row was made, so the change flag stays clear.
    EXPECT_FALSE(d.TakeStatsChanged());
}

// A row at chirptime 100,000 (period 300) from sweeps at 1,000,000 and 1,300,000.
ChirpData WithRow() {
    ChirpData d = WithPeriods({300});
    // The second sweep pairs with the first through the period search, giving a row of count 2
    // with First 1,010,000.
    Detect(d, 1000000);
    Detect(d, 1300000);
    return d;
}

// 10 ms either side matches and anything further does not, both for a row's chirptime and for the
// gap to a record one period back.
TEST(ChirpDataMatch, TenMillisecondsIsTheBound) {
    struct Case {
        double t;
        bool matched;
    };
    // Row match alone (no record to pair with), then the period search alone (no row).
    const Case rowCases[] = {
        {1600010, true}, {1599990, true}, {1600010.001, false}, {1599989.999, false}};
    for (const Case& c : rowCases) {
        ChirpData d = WithPeriods({300});
        // A row at 100,000 of count 2 and no history, so only the row can match; 1,600,010 is
        // 100,010 modulo 300,000, exactly 10 ms off.
        Put(d, {300, 100000, 1, 2, 2, false});
        const Outcome o = Detect(d, c.t);
        EXPECT_EQ(o.matched, c.matched) << c.t;
        EXPECT_EQ(Row(d, 0).Count, c.matched ? 3 : 2) << c.t;
    }
    const Case searchCases[] = {{1300010, true}, {1299990, true}, {1300010.5, false}};
    for (const Case& c : searchCases) {
        ChirpData d = WithPeriods({300});
        // One record at 1,000,000 and no row, so only the period search can match.
        Detect(d, 1000000);
        EXPECT_EQ(Detect(d, c.t).matched, c.matched) << c.t;
        EXPECT_EQ(d.StatCount(), c.matched ? 1 : 0) << c.t;
    }
}

// Rows are tried in index order, and the first one within 10 ms takes the sweep even when a later
// row is closer.
TEST(ChirpDataMatch, LowerRowIndexWinsOverANearerRow) {
    ChirpData d = WithRow(); // row 0 at 100,000
    Detect(d, 1900015);      // 15 ms off row 0: remembered only
    Detect(d, 2200015);      // row 1 at 100,015, not merged into row 0
    ASSERT_EQ(d.StatCount(), 2);
    EXPECT_DOUBLE_EQ(Row(d, 1).Chirptime, 100015);
    const Outcome o = Detect(d, 2500009); // 9 ms from row 0, 6 ms from row 1
    EXPECT_TRUE(o.matched);
    EXPECT_DOUBLE_EQ(o.chirptime, 100009);
    EXPECT_EQ(Row(d, 0).Count, 3);
    EXPECT_EQ(Row(d, 1).Count, 2);
}

// 200,000 minus one period is -100,000, taken as 86,300,000 the evening before; the record there
// is 5 ms off. The row averages 200,000 with that record's 200,005, giving 200,002.5.
TEST(ChirpDataSearch, AcrossMidnight) {
    ChirpData d = WithPeriods({300});
    Detect(d, 86300005);
    const Outcome o = Detect(d, 200000);
    EXPECT_TRUE(o.matched);
    EXPECT_EQ(o.period, 300);
    EXPECT_DOUBLE_EQ(o.chirptime, 200000);
    EXPECT_DOUBLE_EQ(Row(d, 0).Chirptime, 200002.5);
}

// Periods are tried smallest first. Both records are 8 ms off a match, one for 600 and one for
// 300, and 300 wins; the two records are 16 ms off pairing with each other. Among several records
// for one period, the newest one is paired.
TEST(ChirpDataSearch, SmallestPeriodThenNewestRecordWins) {
    const double t0 = 5000000;
    ChirpData d = WithPeriods({600, 300});
    Detect(d, t0 - 600000 + 8); // a hit for 600
    Detect(d, t0 - 300000 - 8); // a hit for 300 (and 16 ms off being 300 after the first)
    ASSERT_EQ(d.StatCount(), 0);
    const Outcome o = Detect(d, t0);
    EXPECT_EQ(o.period, 300);
    EXPECT_DOUBLE_EQ(Row(d, 0).First, t0 - 300000 - 8 + 10000);

    ChirpData n = WithPeriods({300});
    Detect(n, t0 - 300000 - 5, 1000); // older record
    Detect(n, t0 - 300000 + 5, 2000); // newer record: the one paired
    EXPECT_TRUE(Detect(n, t0).matched);
    EXPECT_DOUBLE_EQ(Row(n, 0).First, t0 - 300000 + 5 + 2000);
    EXPECT_DOUBLE_EQ(Row(n, 0).Chirptime, (200000 + 200005) / 2.0);
}

// Only a record one period back pairs; one two periods back does not.
TEST(ChirpDataSearch, OnlyOnePeriodBack) {
    ChirpData d = WithPeriods({300});
    Detect(d, 1000000);
    EXPECT_FALSE(Detect(d, 1600000).matched);
}

// With no periods the search finds nothing, so 2,000,000 stays unmatched even though 1,700,000
// lies one period before it; the existing row still takes 1,600,000.
TEST(ChirpDataSearch, EmptyPeriodSetMakesNoRowButRowsGoOnMatching) {
    ChirpData d = WithRow();
    d.RemovePeriod(300);
    EXPECT_TRUE(Detect(d, 1600000).matched);
    EXPECT_FALSE(Detect(d, 1700000).matched);
    EXPECT_FALSE(Detect(d, 2000000).matched);
    EXPECT_EQ(d.StatCount(), 1);
}

// Each call drops at most the oldest record, and only when it is older than 1,800,000 ms. Each
// call at 3,000,000 + i drops one of the three old records and adds itself, so the size stays 3.
TEST(ChirpDataHistory, PrunesOneOldRecordPerCall) {
    ChirpData d = WithPeriods({});
    for (double t : {1000000.0, 1000001.0, 1000002.0})
        Detect(d, t);
    const auto& h = Access::History(d);
    const double expectBack[] = {1000001, 1000002, 3000000};
    for (int i = 0; i < 3; ++i) {
        Detect(d, 3000000 + i);
        EXPECT_EQ(h.size(), 3u);
        EXPECT_EQ(h.back().SweepStart, expectBack[i]);
    }

    ChirpData e = WithPeriods({});
    Detect(e, 1000000);
    Detect(e, 2800000); // aged exactly 30 minutes: stays
    EXPECT_EQ(Access::History(e).size(), 2u);
    // Aged 1,800,000.5 ms, over the limit, so 1,000,000 goes as 2,800,000.5 comes in.
    Detect(e, 2800000.5);
    EXPECT_EQ(Access::History(e).size(), 2u);
    EXPECT_EQ(Access::History(e).back().SweepStart, 2800000);

    // Across midnight the age is taken into the day.
    ChirpData m = WithPeriods({});
    Detect(m, 86000000);
    Detect(m, 1000000); // aged 1,400,000 ms: stays
    EXPECT_EQ(Access::History(m).size(), 2u);
    Detect(m, 1500000); // aged 1,900,000 ms: goes
    EXPECT_EQ(Access::History(m).back().SweepStart, 1000000);
}

// 2,800,010 is 1,800,010 ms after 1,000,000, over the age limit, yet 10 ms off period 1800, so the
// record is still searched and matched; afterwards only the new record remains.
TEST(ChirpDataHistory, RecordAtTheAgeLimitIsSearchedBeforeItGoes) {
    ChirpData d = WithPeriods({1800});
    Detect(d, 1000000);
    EXPECT_TRUE(Detect(d, 2800010).matched);
    EXPECT_EQ(Access::History(d).size(), 1u);
}

// A 600-s row of a 300-s sounder whose middle sweep was missed.
ChirpData WithMissedSweep() {
    // 1,600,000 has no record 300 s back, so it pairs with 1,000,000 as a 600-s row at 400,000.
    ChirpData d = WithPeriods({300, 600});
    Detect(d, 1000000, 1000);
    Detect(d, 1600000);
    return d;
}

// 1,900,003 is 100,003 modulo 600,000, far from the row's 400,000, so the search pairs it with
// 1,600,000 for 300 s. The 600-s row reduced modulo 300,000 is 100,000, within 10 ms, so it is
// folded in. The new sweep counts once and the row by its count of 2, giving count 3 and the row's
// First 1,001,000.
TEST(ChirpDataMerge, WorkedExample) {
    ChirpData d = WithMissedSweep();
    ASSERT_EQ(d.StatCount(), 1);
    EXPECT_EQ(Row(d, 0).Period, 600);
    EXPECT_DOUBLE_EQ(Row(d, 0).Chirptime, 400000);
    EXPECT_FALSE(d.TakeStatsRemoved());

    const Outcome o = Detect(d, 1900003);
    EXPECT_TRUE(o.matched);
    EXPECT_EQ(o.period, 300);
    EXPECT_DOUBLE_EQ(o.chirptime, 100003);
    ASSERT_EQ(d.StatCount(), 1);
    const ChirpStatEntry r = Row(d, 0);
    EXPECT_EQ(r.Period, 300);
    EXPECT_DOUBLE_EQ(r.Chirptime, (100003 + 2 * 100000) / 3.0);
    EXPECT_DOUBLE_EQ(r.First, 1001000);
    EXPECT_DOUBLE_EQ(r.Last, 1910003);
    EXPECT_EQ(r.Count, 3);
    EXPECT_TRUE(d.TakeStatsChanged());
    EXPECT_TRUE(d.TakeStatsRemoved());
    EXPECT_FALSE(d.TakeStatsRemoved());
}

TEST(ChirpDataMerge, FoldsMultiplesOnlyAndAppendsLast) {
    // Every row but the first has chirptime 100,000 modulo 300 s; the 450-s row is no multiple.
    // The 600-s and 900-s rows stand together, so the second moves up as the first goes.
    ChirpData d = WithPeriods({300, 450, 600, 900});
    Put(d, {300, 200000, 10, 20, 1, false});
    Put(d, {600, 400000, 30, 40, 2, false});
    Put(d, {900, 700000, 5, 80, 3, false});
    Put(d, {450, 100000, 50, 60, 2, false});
    Remember(d, 1000002);
    const Outcome o = Detect(d, 1300004, 0); // 100,004 modulo 300 s, no row's own chirptime
    EXPECT_TRUE(o.matched);
    EXPECT_EQ(o.period, 300);
    EXPECT_DOUBLE_EQ(o.chirptime, 100004);
    // The 600-s and 900-s rows, both 100,000 modulo 300 s, fold into the new 300-s row. Row 0 at
    // 200,000 and the 450-s row stay, and the new row is appended after them.
    ASSERT_EQ(d.StatCount(), 3);
    EXPECT_EQ(Row(d, 0).Period, 300);
    EXPECT_EQ(Row(d, 1).Period, 450);
    const ChirpStatEntry r = Row(d, 2);
    EXPECT_EQ(r.Period, 300);
    EXPECT_EQ(r.Count, 6);
    // The new sweep counts once and the folded rows by their counts 2 and 3, so 6 in all; First is
    // the smallest First, the 900-s row's 5.
    EXPECT_DOUBLE_EQ(r.Chirptime, ((100004 + 2 * 100000.0) / 3 * 3 + 3 * 100000) / 6);
    EXPECT_DOUBLE_EQ(r.First, 5);
    EXPECT_DOUBLE_EQ(r.Last, 1300004);
    EXPECT_TRUE(r.Updated);
    EXPECT_TRUE(d.TakeStatsRemoved());
    EXPECT_FALSE(d.TakeStatsRemoved());
}

// The pair gives 100,000 + off modulo 300 s against the 600-s row's 100,000: it is folded at 10 ms
// and makes a separate row at 10.001 ms.
TEST(ChirpDataMerge, BoundIsTenMilliseconds) {
    for (double off : {10.0, 10.001}) {
        ChirpData d = WithPeriods({300});
        Put(d, {600, 400000, 1, 2, 2, false}); // 100,000 modulo 300 s
        Remember(d, 1600000 + off);
        EXPECT_TRUE(Detect(d, 1900000 + off).matched) << off;
        const bool merged = off <= 10;
        ASSERT_EQ(d.StatCount(), merged ? 1 : 2) << off;
        // The last row is the new one: count 3 when it took the folded row's 2, otherwise 2 from
        // its pair.
        EXPECT_EQ(Row(d, d.StatCount() - 1).Count, merged ? 3 : 2) << off;
        EXPECT_EQ(d.TakeStatsRemoved(), merged) << off;
    }
}

// Firsts are compared by how long before the new sweep at 1,900,003 they lie, within the day.
// 85,900,000 is 2,400,003 ms before, so it is earlier than the pair's 1,600,000, while 1,700,000
// is later.
TEST(ChirpDataMerge, EarliestFirstIsTakenAcrossMidnight) {
    struct Case {
        double rowFirst; // First of the folded row
        double first;    // First of the new row; its pair was heard at 1,600,000
    };
    const Case cases[] = {{85900000, 85900000}, {1000000, 1000000}, {1700000, 1600000}};
    for (const Case& c : cases) {
        ChirpData d = WithPeriods({300});
        Put(d, {600, 400000, c.rowFirst, 1300000, 2, false});
        Remember(d, 1600000);
        Detect(d, 1900003, 0);
        ASSERT_EQ(d.StatCount(), 1);
        EXPECT_DOUBLE_EQ(Row(d, 0).First, c.first) << c.rowFirst;
    }
}

// Choices at the period and day boundaries: values either side are neighbours.
TEST(ChirpDataBoundary, ChirptimesAndTimesEitherSideAreNeighbours) {
    { // Row just below the period's end takes a sweep just after its start.
        ChirpData d = WithPeriods({300});
        Put(d, {300, 299995, 1, 2, 2, false});
        // 1,800,003 is 3 modulo 300,000, 8 ms past 299,995 across the period's end. The output
        // gives 3, while the row's mean takes it as 300,003 to stay beside 299,995.
        const Outcome o = Detect(d, 1800003);
        EXPECT_TRUE(o.matched);
        EXPECT_DOUBLE_EQ(o.chirptime, 3);
        EXPECT_DOUBLE_EQ(Row(d, 0).Chirptime, (299995.0 * 2 + 300003) / 3);
        EXPECT_EQ(Row(d, 0).Count, 3);
    }
    { // A pair across the period's start averages to the start, not to mid-period.
        ChirpData d = WithPeriods({300});
        Detect(d, 1199996);
        EXPECT_TRUE(Detect(d, 1500004).matched);
        // 299,996 and 4 average to 300,000, which wraps to 0, not to 150,000.
        EXPECT_DOUBLE_EQ(Row(d, 0).Chirptime, 0);
    }
    { // Sweeps 5 ms before and 3 ms after midnight, a period apart.
        ChirpData d = WithPeriods({300});
        Detect(d, 86399995);
        const Outcome o = Detect(d, 300003);
        EXPECT_TRUE(o.matched);
        EXPECT_DOUBLE_EQ(o.chirptime, 3);
        // The record at 86,399,995 is 299,995 modulo 300,000; with the sweep's 3 taken as 300,003,
        // the mean is 299,999.
        EXPECT_DOUBLE_EQ(Row(d, 0).Chirptime, 299999);
    }
    { // 314 s does not divide the day: the earlier sweep is reckoned in the new day.
        ChirpData d = WithPeriods({314});
        Detect(d, 86300000);
        // One period back is -100,000, the record at 86,300,000. Taken as -100,000 it is also
        // 214,000 modulo 314,000, whereas 86,300,000 would give 264,000.
        const Outcome o = Detect(d, 214000);
        EXPECT_TRUE(o.matched);
        EXPECT_DOUBLE_EQ(o.chirptime, 214000);
        EXPECT_DOUBLE_EQ(Row(d, 0).Chirptime, 214000);
    }
    { // Merge of a 600-s row just below the 300-s period's end into a row just after 0.
        ChirpData d = WithPeriods({300, 600});
        Detect(d, 1799998);
        Detect(d, 2399998); // 600-s row at 599,998
        ASSERT_EQ(Row(d, 0).Period, 600);
        // 2,700,003 pairs with 2,399,998 for 300 s at chirptime 3. The 600-s row's 599,998 reduces
        // to 299,998, 5 ms away across the period's end, and is folded: (300,003 + 2 × 299,998) /
        // 3 = 300,000 - 1/3.
        EXPECT_TRUE(Detect(d, 2700003).matched);
        ASSERT_EQ(d.StatCount(), 1);
        EXPECT_EQ(Row(d, 0).Period, 300);
        EXPECT_EQ(Row(d, 0).Count, 3);
        EXPECT_NEAR(Row(d, 0).Chirptime, 300000 - 1.0 / 3, 1e-6);
    }
}

// Sweep starts that are negative, at or past 86,400,000, not a number or infinite are refused
// without touching the outputs or the history.
TEST(ChirpDataInput, OffTheDayOrMissingDetectionIsIgnored) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double t : {nan, inf, -1.0, 86400000.0, 1e300}) {
        ChirpData d = WithRow();
        const Outcome o = Detect(d, t, 0);
        EXPECT_FALSE(o.matched) << t;
        EXPECT_EQ(o.period, kUntouchedPeriod);
        EXPECT_EQ(Access::History(d).size(), 2u) << t;
    }
    ChirpData d = WithRow();
    int p = kUntouchedPeriod;
    double c = kUntouchedChirptime;
    ChirpDetect det{1600000, 0};
    // A not-a-number detect time and a null detection are refused as well, and the row's count
    // stays 2.
    EXPECT_FALSE(d.AddDetection(nan, &det, p, c));
    EXPECT_FALSE(d.AddDetection(1600000, nullptr, p, c));
    EXPECT_EQ(p, kUntouchedPeriod);
    EXPECT_EQ(Row(d, 0).Count, 2);
}

// TakeStatsChanged and TakeStatUpdated return a flag and clear it, so a second call gives false;
// GetStat reports Updated without clearing it.
TEST(ChirpDataFlags, TakeClearsAndGetStatDoesNot) {
    ChirpData d = WithRow();
    EXPECT_TRUE(d.TakeStatsChanged());
    EXPECT_FALSE(d.TakeStatsChanged());
    ChirpStatEntry e{};
    d.GetStat(0, e);
    EXPECT_TRUE(e.Updated);
    d.GetStat(0, e);
    EXPECT_TRUE(e.Updated);
    EXPECT_TRUE(d.TakeStatUpdated(0));
    EXPECT_FALSE(d.TakeStatUpdated(0));
    EXPECT_FALSE(Row(d, 0).Updated);

    Detect(d, 1600000);
    EXPECT_TRUE(d.TakeStatsChanged());
    EXPECT_TRUE(d.TakeStatUpdated(0));

    const ChirpStatEntry marker{7, 1.5, 2, 3, 4, true};
    ChirpStatEntry out = marker;
    // Index 1 has no row, so GetStat leaves out as it was, and TakeStatUpdated gives false for it
    // and for the largest index.
    d.GetStat(1, out);
    EXPECT_EQ(out.Period, 7);
    EXPECT_EQ(out.Chirptime, 1.5);
    EXPECT_EQ(out.Count, 4);
    EXPECT_FALSE(d.TakeStatUpdated(1));
    EXPECT_FALSE(d.TakeStatUpdated(~0u));
}

TEST(ChirpDataStats, ClearKeepsHistoryPeriodsAndRoom) {
    // The clock source is replaced so the start stamp is known; the fields follow SYSTEMTIME
    // order, so this is 5 March 2024, 14:05:09.
    SYSTEMTIME st{2024, 3, 0, 5, 14, 5, 9, 0};
    SetSystemTimeSource([&](SYSTEMTIME* out) { *out = st; });
    ChirpData d = WithRow();
    // Room for at least 50 rows is reserved, and clearing keeps it.
    EXPECT_GE(Access::Stats(d).capacity(), 50u);
    st.wHour = 15;
    // Clearing restamps the start time from the clock, now at hour 15, and leaves both flags
    // clear.
    d.ClearStats();
    EXPECT_EQ(d.StatCount(), 0);
    EXPECT_FALSE(d.TakeStatsChanged());
    EXPECT_FALSE(d.TakeStatsRemoved());
    EXPECT_GE(Access::Stats(d).capacity(), 50u);
    UTCTimeRec start{};
    d.GetStartTime(start);
    EXPECT_EQ(UTCTimeText(start), "05/03/2024 15:05:09");
    EXPECT_EQ(d.PeriodCount(), 1);

    // The history survives the clear: 1,600,000 pairs with the remembered 1,300,000 into a new row
    // of count 2.
    const Outcome o = Detect(d, 1600000);
    EXPECT_TRUE(o.matched);
    EXPECT_EQ(Row(d, 0).Count, 2);
    SetSystemTimeSource({});
}

// Before Init the start time is zero and the identifier empty; Init stamps the start time, whose
// text drops the milliseconds, and keeps the periods and the identifier.
TEST(ChirpDataStats, InitStampsAndKeepsContents) {
    SYSTEMTIME st{2001, 3, 1, 5, 14, 5, 9, 250};
    SetSystemTimeSource([&](SYSTEMTIME* out) { *out = st; });
    ChirpData d;
    UTCTimeRec start{1, 1, 1, 1, 1, 1};
    d.GetStartTime(start);
    EXPECT_EQ(start.Year, 0);
    char id[20] = "x";
    d.GetStationID(id);
    EXPECT_STREQ(id, "");
    d.AddPeriod(300);
    d.SetStationID("G4ABC");
    d.Init();
    d.GetStartTime(start);
    EXPECT_EQ(UTCTimeText(start), "05/03/2001 14:05:09");
    EXPECT_EQ(d.PeriodCount(), 1);
    d.GetStationID(id);
    EXPECT_STREQ(id, "G4ABC");
    SetSystemTimeSource({});
}

// AddPeriod keeps periods sorted and distinct and takes only 1 to 86,400, dropping 0, -300 and
// 86,401; removing a period that is not held does nothing.
TEST(ChirpDataPeriods, OrderedDistinctAndPositiveWithinADay) {
    ChirpData d;
    for (int p : {900, 300, 600, 300, 0, -300, 86401, 86400, 1})
        d.AddPeriod(p);
    ASSERT_EQ(d.PeriodCount(), 5);
    int out[5] = {};
    d.GetPeriods(out);
    const int expect[] = {1, 300, 600, 900, 86400};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(out[i], expect[i]);
    d.RemovePeriod(450);
    d.RemovePeriod(1);
    d.RemovePeriod(86400);
    EXPECT_EQ(d.PeriodCount(), 3);
}

// At most 19 bytes are kept, and a null pointer stores an empty identifier; each case first sets
// another identifier to show it is replaced.
TEST(ChirpDataStation, HeldToNineteenCharacters) {
    struct Case {
        const char* in;
        const char* held;
    };
    const Case cases[] = {
        {"", ""},
        {nullptr, ""},
        {"G4ABC Kent", "G4ABC Kent"},
        {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRS"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRS"},
        // "é" (2 bytes) straddling the cut goes whole.
        {"ABCDEFGHIJKLMNOPQR\xc3\xa9Z", "ABCDEFGHIJKLMNOPQR"},
        {"ABCDEFGHIJKLMNOPQ\xc3\xa9Z", "ABCDEFGHIJKLMNOPQ\xc3\xa9"},
        // Bytes that are no UTF-8 sequence are cut plainly.
        {"ABCDEFGHIJKLMNOPQR\xa9\xa9\xa9\xa9", "ABCDEFGHIJKLMNOPQR\xa9"},
    };
    for (const Case& c : cases) {
        ChirpData d;
        d.SetStationID("previous");
        d.SetStationID(c.in);
        char out[21];
        std::memset(out, 'x', sizeof out);
        d.GetStationID(out);
        EXPECT_STREQ(out, c.held) << (c.in ? c.in : "(null)");
        // An untouched out[20] shows that GetStationID writes no more than 20 bytes.
        EXPECT_EQ(out[20], 'x');
    }
}

// The global table has no rows, periods, flags or history before any test touches it.
TEST(ChirpDataGlobals, StartEmpty) {
    EXPECT_EQ(TheChirpData.StatCount(), 0);
    EXPECT_EQ(TheChirpData.PeriodCount(), 0);
    EXPECT_FALSE(TheChirpData.TakeStatsChanged());
    EXPECT_FALSE(TheChirpData.TakeStatsRemoved());
    EXPECT_TRUE(Access::History(TheChirpData).empty());
}

} // namespace
