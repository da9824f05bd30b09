// Waiting, with a bound, for something another thread does in real time (a capture thread
// taking due buffers, a terminal passing bytes on). Tests of timing use the substitutable
// clocks instead; this is only for threads the test does not step itself.
#pragma once

#include <chrono>
#include <functional>

namespace support {

// Polls done(), `poll` apart, until it holds (true) or it has been asked limit / poll times
// (false). That is at least `limit`, and longer on a loaded machine, where sleeps run long and
// the other thread is slow too.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
               std::chrono::microseconds poll = std::chrono::milliseconds(1));

} // namespace support
