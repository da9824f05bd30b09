/*
 * Passes window messages between threads: PostMessage hands each to the installed poster, or
 * without one appends it to a process-wide queue that GetPostedMessage drains oldest first. One
 * mutex guards both the poster and the queue.
 */
#include "messages.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace {

struct Posted {
    HWND hwnd;
    TMessage msg;
};

std::mutex g_mutex;
std::condition_variable g_arrived;
MessagePoster g_poster;
std::deque<Posted> g_queue;

} // namespace

void SetMessagePoster(MessagePoster poster) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_poster = std::move(poster);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (hwnd == nullptr) return FALSE;
    TMessage m;
    m.Msg = msg;
    m.WParam = wparam;
    m.LParam = lparam;
    MessagePoster poster;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_poster) {
            g_queue.push_back({hwnd, m});
            g_arrived.notify_all();
            return TRUE;
        }
        // Copied so that the poster runs after the lock is released; a poster that called
        // SetMessagePoster or PostMessage would otherwise deadlock on g_mutex.
        poster = g_poster;
    }
    return poster(hwnd, m) ? TRUE : FALSE;
}

bool GetPostedMessage(HWND& hwnd, TMessage& msg, int timeoutMs) {
    std::unique_lock<std::mutex> lock(g_mutex);
    // A zero or negative timeout never waits; the predicate ignores spurious wakeups.
    if (g_queue.empty() && timeoutMs > 0)
        g_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [] { return !g_queue.empty(); });
    if (g_queue.empty()) return false;
    hwnd = g_queue.front().hwnd;
    msg = g_queue.front().msg;
    g_queue.pop_front();
    return true;
}
