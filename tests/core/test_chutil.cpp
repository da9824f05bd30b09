/*
 * Tests the time-of-day helpers: splitting milliseconds into hours, minutes and seconds by
 * flooring; the later-than test that folds across midnight; and reading UTC through a replaceable
 * system clock, then printing it day first.
 */
#include "ChUtilU.h"
#include "systime.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    double ms;
    int h, m, s;
};

TEST(TimeOfDay, SplitsByFloor) {
    // Values are not wrapped: 86400000 splits to 24:00:00, and -1 floors to -1 in every field.
    const SplitCase cases[] = {
        {0, 0, 0, 0},         {86399999, 23, 59, 59}, {86399999.9, 23, 59, 59},
        {3600000, 1, 0, 0},   {3599999.5, 0, 59, 59}, {59999, 0, 0, 59},
        {86400000, 24, 0, 0}, {-1, -1, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MsToHours(c.ms), c.h) << c.ms;
        EXPECT_EQ(MsToMinutes(c.ms), c.m) << c.ms;
        EXPECT_EQ(MsToSeconds(c.ms), c.s) << c.ms;
    }
}

TEST(TimeOfDay, FloorExactForEveryWholeSecondBoundary) {
    for (int k = 0; k < 86400; ++k) {
        // before lies 1 ms under each whole second, so rounding instead of flooring would give the
        // next second.
        const double at = k * 1000.0, before = at - 1.0;
        ASSERT_EQ(MsToSeconds(at), k % 60) << k;
        ASSERT_EQ(MsToHours(at), k / 3600) << k;
        if (k > 0) {
            ASSERT_EQ(MsToSeconds(before), (k - 1) % 60) << k;
        }
    }
}

TEST(TimeOfDay, IsLaterFoldsAcrossMidnight) {
    struct {
        double a, b;
        bool later;
    } cases[] = {
        {1000, 2000, true},  {2000, 1000, false}, {86399000, 1000, true}, {1000, 86399000, false},
        {5000, 5000, false}, {0, 43200000, true}, {43200000, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLaterTimeOfDay(c.a, c.b), c.later) << c.a << " " << c.b;
}

TEST(UTCTime, ReadsSystemClockAndPrintsDayFirst) {
    SetSystemTimeSource([](SYSTEMTIME* st) { *st = SYSTEMTIME{2001, 12, 1, 31, 23, 59, 59, 500}; });
    UTCTimeRec t{};
    GetUTCTime(&t);
    // The real clock source is restored right after the read, before any check.
    SetSystemTimeSource({});
    EXPECT_EQ(UTCTimeText(t), "31/12/2001 23:59:59");
    EXPECT_EQ(UTCTimeText(UTCTimeRec{2001, 3, 5, 14, 5, 9}), "05/03/2001 14:05:09");
}

} // namespace
