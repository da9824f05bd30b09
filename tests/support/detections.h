// Emptying the receiver's detection queue, whose elements the taker owns.
#pragma once

namespace support {

// Hands each queued detection to `each`, oldest first, and deletes it.
template <class Queue, class Each> void DrainDetections(Queue& queue, Each&& each) {
    while (!queue.empty()) {
        each(*queue.front());
        delete queue.front();
        queue.pop();
    }
}

template <class Queue> void DrainDetections(Queue& queue) {
    DrainDetections(queue, [](const auto&) {});
}

} // namespace support
