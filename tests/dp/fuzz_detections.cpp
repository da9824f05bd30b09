// Sequences of detections, period edits and table clears, checking after every call what the
// statistics window and the history rely on: counts positive, chirptimes within their period,
// a history that grows by at most one record and only while its oldest is within 30 minutes.
#include "ChirpDPU.h"
#include "ChirpSPU.h"
#include "dp_access.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr double kDayMs = 86400000.0;

void Check(bool ok) {
    if (!ok) std::abort();
}

const int kPeriods[] = {300, 314, 346, 450, 600, 720, 900, 1800, 1, 86400, 0, -300, 100000};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    ChirpData d;
    d.Init();
    auto& history = ChirpDataTestAccess::History(d);
    auto& stats = ChirpDataTestAccess::Stats(d);
    double last = in.ConsumeFloatingPointInRange(0.0, kDayMs - 1);

    while (in.remaining_bytes() > 0) {
        const int op = in.ConsumeIntegralInRange(0, 9);
        if (op == 0) {
            const int p = in.PickValueInArray(kPeriods);
            if (in.ConsumeBool())
                d.AddPeriod(p);
            else
                d.RemovePeriod(p);
            continue;
        }
        if (op == 1) {
            d.ClearStats();
            Check(d.StatCount() == 0);
            continue;
        }
        // Mostly sweeps some whole periods after the last one, a few ms off; sometimes any time.
        double t;
        if (op == 2) {
            t = in.ConsumeFloatingPoint<double>();
        } else {
            const int p = in.PickValueInArray(kPeriods);
            const int k = in.ConsumeIntegralInRange(0, 7);
            const double jitter = in.ConsumeFloatingPointInRange(-15.0, 15.0);
            t = std::fmod(last + static_cast<double>(k) * p * 1000.0 + jitter, kDayMs);
            if (t < 0) t += kDayMs;
        }
        const double lag = in.ConsumeFloatingPointInRange(0.0, 300000.0);
        const bool sane = t >= 0 && t < kDayMs;
        if (sane) last = t;

        const std::size_t before = history.size();
        double oldestAge = -1;
        if (!history.empty()) {
            oldestAge = t - history.back().SweepStart;
            if (oldestAge < 0) oldestAge += kDayMs;
        }
        ChirpDetect det{t, 1.0f};
        int period = -7;
        double chirptime = -7;
        const bool matched = d.AddDetection(t + lag, &det, period, chirptime);

        if (matched) {
            Check(period >= 1 && period <= 86400);
            Check(chirptime >= 0 && chirptime < period * 1000.0);
        } else {
            Check(period == -7 && chirptime == -7);
        }
        if (!sane) {
            Check(!matched && history.size() == before);
        } else {
            Check(history.size() == before || history.size() == before + 1);
            if (history.size() == before + 1) Check(before == 0 || oldestAge <= 1800000.0);
            Check(history.front().SweepStart == t);
        }
        for (const ChirpStatEntry& r : stats) {
            Check(r.Count >= 1 && r.Period >= 1 && r.Period <= 86400);
            Check(r.Chirptime >= 0 && r.Chirptime < r.Period * 1000.0);
        }
        for (const auto& h : history)
            Check(h.SweepStart >= 0 && h.SweepStart < kDayMs);
    }
    return 0;
}
