// A synthesized GPS-timed run: the scene's audio through the lossless source, a GPS receiver on
// a pseudo-terminal sending each second's RMC sentence (one per talker) 0.3 s after its pulse, and
// the buffers handed to the main window by the test, so NMEA, the millisecond counter and the audio
// stay in step.
#pragma once

#include "pty_port.h"
#include "receiver_harness.h"
#include "synth.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rx {

constexpr double kGpsRunStartS = 12 * 3600 + 105.5; // 12:01:45.5, true time of the first frame

// What every run hears besides its sounders: from kGpsRunStartS on at 11025 Hz, the dial at
// 10000 kHz, light noise, and the GPS pulse each second on the right channel.
synth::Scene GpsRunScene();

class GpsRunTest : public ReceiverTest {
protected:
    // After ReceiverTest::SetUp (and any settings of the test's own): stores timing from the GPS
    // on the pseudo-terminal and the scene's dial frequency, plays the scene, makes the nine
    // forms and takes over the buffer messages.
    void StartRun(const synth::Scene& scene);
    void TearDown() override;

    // Hands buffers to the main window until done() (true) or the audio reaches untilS, true
    // time of day in seconds (false).
    bool RunUntil(double untilS, const std::function<bool()>& done);

    PtyPort gps_;
    std::unique_ptr<synth::Generator> generator_;
    double startS_ = 0;         // true time of the first frame, s
    std::uint64_t buffers_ = 0; // handed over so far
    long nextSentence_ = 0;     // the true second whose sentence is due next
    // The talkers whose RMC the receiver sends each second, in order: "GP" alone as an older
    // receiver, "GN" alone or beside "GP" as a multi-constellation one.
    std::vector<std::string> talkers_{"GP"};

private:
    void SendRMC(long s);
};

} // namespace rx
