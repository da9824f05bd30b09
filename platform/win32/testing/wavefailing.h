// A test source for a sound device that cannot be opened or started (no card, or one another
// program holds): Open and Start give the outcomes it was made with, and it never has audio.
#pragma once

#include "wavesource.h"

#include <utility>

class FailingWaveSource : public WaveSource {
public:
    FailingWaveSource(WaveStatus open, WaveStatus start)
        : open_(std::move(open)), start_(std::move(start)) {}
    WaveStatus Open(const WAVEFORMATEX&) override { return open_; }
    void Close() override {}
    WaveStatus Start() override { return start_; }
    void Stop() override {}
    WaveStatus Read(void*, std::size_t, std::size_t& got) override {
        got = 0;
        return {};
    }
    void Wake() override {}

private:
    WaveStatus open_, start_;
};
