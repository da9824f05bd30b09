// Test signal for the delay meter: a one-frame reference pulse on the right channel and, on the
// left, the same pulse through a linear-phase band-pass (a receiver's audio passband) and a
// further delay, with a little noise. A function of the frame index, as the test sound source
// asks for it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace lagtest {

class LagSignal {
public:
    struct Settings {
        int PeriodFrames = 11025;  // frames from one reference pulse to the next
        int FirstPulse = 6000;     // frame of the first pulse (past the start-up hold-off)
        int DelayFrames = 7;       // extra delay of the left copy, frames
        int AltDelayFrames = -1;   // >= 0: every second pulse is delayed this much instead
        int FilterHalf = 10;       // band-pass of 2 * FilterHalf + 1 taps: group delay, frames
        double RefLevel = 0.6;     // reference pulse height, full scale
        double LeftLevel = 0.5;    // left copy's peak, full scale
        double NoiseLevel = 0.002; // RMS of the left channel's noise, full scale
        unsigned Seed = 1;
    };

    explicit LagSignal(const Settings& s) : s_(s) {
        const std::vector<double> h = BandPass();
        // Two periods, so that alternating delays repeat; the copy ends well within its period.
        const int span = 2 * s_.PeriodFrames;
        left_.assign(static_cast<size_t>(span), 0.0);
        for (int pulse = 0; pulse < 2; ++pulse) {
            const int delay =
                pulse == 1 && s_.AltDelayFrames >= 0 ? s_.AltDelayFrames : s_.DelayFrames;
            for (size_t k = 0; k < h.size(); ++k) {
                const int n = pulse * s_.PeriodFrames + delay + static_cast<int>(k);
                left_[static_cast<size_t>(n % span)] += s_.LeftLevel * h[k];
            }
        }
        std::mt19937 rng(s_.Seed);
        std::normal_distribution<double> noise(0.0, s_.NoiseLevel);
        for (double& v : left_)
            v += noise(rng);
    }

    // The total delay the meter should find for the (first) pulse, frames.
    int TotalDelay() const { return s_.DelayFrames + s_.FilterHalf; }

    // Left and right sample of frame n.
    void Frame(std::uint64_t n, std::int16_t& left, std::int16_t& right) const {
        if (n < static_cast<std::uint64_t>(s_.FirstPulse)) {
            left = right = 0;
            return;
        }
        const std::uint64_t phase = (n - static_cast<std::uint64_t>(s_.FirstPulse)) % left_.size();
        left = ToSample(left_[static_cast<size_t>(phase)]);
        right =
            ToSample(phase % static_cast<std::uint64_t>(s_.PeriodFrames) == 0 ? s_.RefLevel : 0.0);
    }

    // Interleaved stereo frames from frame `first`, left first, as the sound card delivers them.
    void Fill(std::uint64_t first, std::int16_t* out, std::size_t frames) const {
        for (std::size_t i = 0; i < frames; ++i)
            Frame(first + i, out[2 * i], out[2 * i + 1]);
    }

    std::vector<std::int16_t> Frames(int count) const {
        std::vector<std::int16_t> out(2 * static_cast<size_t>(count));
        Fill(0, out.data(), static_cast<size_t>(count));
        return out;
    }

private:
    // Windowed-sinc band-pass 300 to 2700 Hz, symmetric, peak tap scaled to 1.
    std::vector<double> BandPass() const {
        const double fs = 11025, lo = 300 / fs, hi = 2700 / fs;
        const int taps = 2 * s_.FilterHalf + 1;
        std::vector<double> h(static_cast<size_t>(taps));
        double peak = 0;
        for (int k = 0; k < taps; ++k) {
            const int m = k - s_.FilterHalf;
            const double ideal = m == 0 ? 2 * (hi - lo)
                                        : (std::sin(2 * std::numbers::pi * hi * m) -
                                           std::sin(2 * std::numbers::pi * lo * m)) /
                                              (std::numbers::pi * m);
            const double window = 0.54 - 0.46 * std::cos(2 * std::numbers::pi * k / (taps - 1));
            h[static_cast<size_t>(k)] = ideal * window;
            peak = std::max(peak, std::fabs(ideal * window));
        }
        for (double& v : h)
            v /= peak;
        return h;
    }

    static std::int16_t ToSample(double v) {
        const double s = std::round(v * 32768.0);
        return static_cast<std::int16_t>(std::clamp(s, -32768.0, 32767.0));
    }

    Settings s_;
    std::vector<double> left_; // two periods of the left channel from the first pulse on
};

} // namespace lagtest
