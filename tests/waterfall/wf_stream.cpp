/*
 * Synthesizes the records a waterfall test feeds in, and reads back the window's picture.
 * Stream::PowerAt gives each 0.25 ms slot a power: the floor, optionally scaled by a fixed
 * per-slot noise, plus the echoes of the sweep nearest in time. Emit packs consecutive slots into
 * blocks for a sink, with each record's time folded into the day. Run covers a whole span,
 * RunSweeps only windows around each sweep start, and RunSteps feeds Emit the grey-step power
 * instead. Grey, ColumnGreys and AnyDark read the form's bitmap, and TextHeight and TextWidth
 * measure on a fresh bitmap's canvas.
 */
#include "wf_stream.h"

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

constexpr double kSlotMs = 0.25;
constexpr std::int64_t kSlotsPerDay = 345600000; // 86,400,000 ms / 0.25

// Rounds to the nearest slot, so 1.1 ms gives 4.4, which becomes slot 4.
std::int64_t SlotOf(double ms) {
    return static_cast<std::int64_t>(std::llround(ms / kSlotMs));
}

// Records of slots [from, to) with the given power, in blocks of 512.
template <typename Power>
void Emit(std::int64_t from, std::int64_t to, Power power, const Sink& sink) {
    // The one array is reused for every sink call, so a sink must copy the records before it
    // returns.
    ChirpPoint block[kBlock];
    int n = 0;
    for (std::int64_t s = from; s < to; ++s) {
        block[n].Power = power(s);
        // For example, slot 345600004 gets Time 1.0 ms: the stream's absolute time runs on, but
        // the record carries only the time of day.
        block[n].Time = static_cast<double>(s % kSlotsPerDay) * kSlotMs;
        if (++n == kBlock) {
            sink(block, n);
            n = 0;
        }
    }
    if (n > 0) sink(block, n);
}

} // namespace

// A floorDb of -90 gives a floor power of 1e-9.
Stream::Stream(Sounder s)
    : sounder_(std::move(s)), floorPower_(std::pow(10.0, sounder_.floorDb / 10)) {}

double Stream::SweepStart(long long k) const {
    return static_cast<double>(k) * sounder_.periodS * 1000.0 + sounder_.chirptimeMs;
}

float Stream::PowerAt(std::int64_t slot) const {
    const double t = static_cast<double>(slot) * kSlotMs;
    const double periodMs = sounder_.periodS * 1000.0;
    // Picks the sweep nearest to t, so a slot just before a sweep start still belongs to that
    // sweep and since is negative.
    const long long k = std::llround((t - sounder_.chirptimeMs) / periodMs);
    const double since = t - SweepStart(k);
    double power = floorPower_;
    if (sounder_.noisy) {
        // A fixed hash of the slot: the same stream every run.
        std::uint64_t x = static_cast<std::uint64_t>(slot) * 0x9E3779B97F4A7C15ull;
        x ^= x >> 31;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 29;
        // Adding 0.5 keeps u strictly between 0 and 1, so the log stays finite. -log(u) is
        // exponentially distributed with mean 1.
        const double u = (static_cast<double>(x >> 11) + 0.5) / 9007199254740992.0;
        power *= -std::log(u);
    }
    // Echoes are added only from 50 ms before to 1000 ms after the nearest sweep start; elsewhere
    // the record holds only the floor.
    if (since < -50 || since > 1000) return static_cast<float>(power);
    for (const Echo& e : sounder_.profile(k)) {
        const double dx = since - e.delayMs;
        const double peak = std::pow(10.0, e.levelDb / 10);
        if (e.spreadMs <= 0) {
            // A zero-spread echo lands only in the one slot whose time lies within half a slot of
            // its delay.
            if (std::fabs(dx) < kSlotMs / 2) power += peak;
        } else {
            power += peak * std::exp(-(dx / e.spreadMs) * (dx / e.spreadMs));
        }
    }
    return static_cast<float>(power);
}

void Stream::Run(double fromMs, double toMs, const Sink& sink) const {
    const auto power = [this](std::int64_t s) { return PowerAt(s); };
    Emit(SlotOf(fromMs), SlotOf(toMs), power, sink);
}

void Stream::RunSweeps(double fromMs, double toMs, double beforeMs, double afterMs,
                       const Sink& sink) const {
    const double periodMs = sounder_.periodS * 1000.0;
    // Starting from the sweep at or before fromMs lets that sweep's after-window still count.
    // Windows of neighbouring sweeps are not merged with each other.
    long long k = static_cast<long long>(std::floor((fromMs - sounder_.chirptimeMs) / periodMs));
    const auto power = [this](std::int64_t s) { return PowerAt(s); };
    for (;; ++k) {
        const double start = SweepStart(k);
        const double a = std::max(fromMs, start - beforeMs);
        const double b = std::min(toMs, start + afterMs);
        // When fromMs >= toMs, the loop stops on its first pass and nothing is emitted.
        if (a >= toMs) break;
        if (a < b) Emit(SlotOf(a), SlotOf(b), power, sink);
    }
}

float StepPower(std::int64_t slot) {
    // Kept non-negative for negative slots: slot -1 gives step 255, which is 0 dB and power 1,
    // while slot 0 gives -63.75 dB.
    const int step = static_cast<int>(((slot % 256) + 256) % 256);
    return static_cast<float>(std::pow(10.0, (-63.75 + step * 0.25) / 10));
}

void RunSteps(double fromMs, double toMs, const Sink& sink) {
    Emit(SlotOf(fromMs), SlotOf(toMs), StepPower, sink);
}

int Grey(TWFForm& form, int x, int y) {
    const TColor c = form.Waterfall->Picture()->Bitmap()->Canvas()->Pixels(x, y);
    return c < 0 ? -1 : (c & 0xFF);
}

std::vector<int> ColumnGreys(TWFForm& form, int x) {
    std::vector<int> out;
    for (int y = 0; y < WFFormProbe::Rows(form); ++y)
        out.push_back(Grey(form, x, y));
    return out;
}

bool AnyDark(TWFForm& form, int x0, int y0, int x1, int y1) {
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y) {
            const int g = Grey(form, x, y);
            if (g >= 0 && g < 128) return true;
        }
    return false;
}

int TextHeight(const AnsiString& text) {
    TBitmap b;
    return std::abs(b.Canvas()->TextHeight(text));
}

int TextWidth(const AnsiString& text) {
    TBitmap b;
    return b.Canvas()->TextWidth(text);
}

} // namespace wf
