/*
 * Polls a condition that another thread makes true, with a bound on how often.
 */
#include "support/wait.h"

#include <thread>

namespace support {

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
               std::chrono::microseconds poll) {
    // A 100 ms limit with 1 ms polls gives 100 checks, then a last one after the final sleep.
    const auto polls = std::chrono::duration_cast<std::chrono::microseconds>(limit) / poll;
    for (auto i = polls; i > 0; --i) {
        if (done()) return true;
        std::this_thread::sleep_for(poll);
    }
    return done();
}

} // namespace support
