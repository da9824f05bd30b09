// Time-of-day helpers and the computer's UTC calendar clock.
// A time of day is a double of milliseconds since 00:00 UTC; these helpers take it as it comes
// and never bring it back into the day.
#pragma once

#include <cstdint>
#include <string>

// The computer's UTC calendar time (not the receiver's clock), whole seconds.
struct UTCTimeRec {
    std::int32_t Year;   // four digits
    std::int32_t Month;  // 1..12
    std::int32_t Day;    // 1..31
    std::int32_t Hour;   // 0..23
    std::int32_t Minute; // 0..59
    std::int32_t Second; // 0..59
};

int MsToHours(double ms);   // floor(ms / 3,600,000)
int MsToMinutes(double ms); // minutes within the hour (remainder keeps the sign of ms)
int MsToSeconds(double ms); // seconds within the minute (remainder keeps the sign of ms)

// True when b is later than a, the difference folded once into -12 h .. +12 h.
bool IsLaterTimeOfDay(double a, double b);

void GetUTCTime(UTCTimeRec* out);

// The one printed form: "dd/mm/yyyy hh:mm:ss".
std::string UTCTimeText(const UTCTimeRec& t);
