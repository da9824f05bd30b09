#include "ChUtilU.h"

#include "systime.h"

#include <cmath>
#include <cstdio>

namespace {

// Floor of a millisecond count divided by a whole unit. Dividing (not multiplying by a rounded
// reciprocal) keeps floor exact for every whole number of milliseconds.
int FloorDiv(double ms, double unit) {
    return static_cast<int>(std::floor(ms / unit));
}

} // namespace

int MsToHours(double ms) {
    return FloorDiv(ms, 3600000.0);
}

int MsToMinutes(double ms) {
    return FloorDiv(std::fmod(ms, 3600000.0), 60000.0);
}

int MsToSeconds(double ms) {
    return FloorDiv(std::fmod(ms, 60000.0), 1000.0);
}

bool IsLaterTimeOfDay(double a, double b) {
    double d = b - a;
    if (d < -43200000.0)
        d += 86400000.0;
    else if (d > 43200000.0)
        d -= 86400000.0;
    return d > 0;
}

void GetUTCTime(UTCTimeRec* out) {
    SYSTEMTIME st{};
    GetSystemTime(&st);
    out->Year = st.wYear;
    out->Month = st.wMonth;
    out->Day = st.wDay;
    out->Hour = st.wHour;
    out->Minute = st.wMinute;
    out->Second = st.wSecond;
}

std::string UTCTimeText(const UTCTimeRec& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", t.Day, t.Month, t.Year, t.Hour,
                  t.Minute, t.Second);
    return buf;
}
