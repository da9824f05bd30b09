/*
 * Supplies UTC calendar time and a 32-bit millisecond tick count from the POSIX clocks, each
 * replaceable by a test function. Each getter copies its substitute under one shared mutex and
 * calls it after releasing the lock, so a substitute that itself calls a Set function cannot
 * deadlock.
 */
#include "systime.h"

#include <ctime>
#include <mutex>
#include <utility>

namespace {

std::mutex g_mutex;
std::function<void(SYSTEMTIME*)> g_timeSource;
std::function<DWORD()> g_tickSource;

// Broken down in UTC; tm counts years from 1900 and months from 0, hence the +1900 and +1.
void RealSystemTime(SYSTEMTIME* st) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    gmtime_r(&ts.tv_sec, &tm);
    st->wYear = static_cast<WORD>(tm.tm_year + 1900);
    st->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st->wDay = static_cast<WORD>(tm.tm_mday);
    st->wHour = static_cast<WORD>(tm.tm_hour);
    st->wMinute = static_cast<WORD>(tm.tm_min);
    st->wSecond = static_cast<WORD>(tm.tm_sec);
    st->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

DWORD RealTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 5 s and 250000000 ns give 5250 ms.
    const unsigned long long ms =
        static_cast<unsigned long long>(ts.tv_sec) * 1000ULL + ts.tv_nsec / 1000000;
    return static_cast<DWORD>(ms); // wraps at 32 bits, as the system tick count does
}

} // namespace

void GetSystemTime(SYSTEMTIME* st) {
    if (st == nullptr) return;
    std::function<void(SYSTEMTIME*)> source;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        source = g_timeSource;
    }
    if (source)
        source(st);
    else
        RealSystemTime(st);
}

DWORD GetTickCount() {
    std::function<DWORD()> source;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        source = g_tickSource;
    }
    return source ? source() : RealTickCount();
}

void SetSystemTimeSource(std::function<void(SYSTEMTIME*)> source) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_timeSource = std::move(source);
}

void SetTickCountSource(std::function<DWORD()> source) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_tickSource = std::move(source);
}
