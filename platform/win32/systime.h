// System clocks: the UTC calendar time and the millisecond tick count.
// Tests substitute both with SetSystemTimeSource / SetTickCountSource.
#pragma once

#include "windef.h"

#include <functional>

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek; // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// The current time in UTC.
void GetSystemTime(SYSTEMTIME* st);

// Milliseconds since an arbitrary start, wrapping at 32 bits.
DWORD GetTickCount();

// Substitutes the clocks (an empty function restores the real one).
void SetSystemTimeSource(std::function<void(SYSTEMTIME*)> source);
void SetTickCountSource(std::function<DWORD()> source);
