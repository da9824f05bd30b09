/*
 * Checks the platform layer's posted-message queue and its replaceable clocks. A message posted
 * while no poster is installed goes to a process-wide queue. GetPostedMessage reads that queue in
 * posting order, even when another thread did the posting. An installed poster takes messages
 * instead, and its return value becomes PostMessage's result. The tick-count and system-time
 * sources take callables, and passing an empty one brings back the real clock, as the last checks
 * expect.
 */
#include "messages.h"
#include "systime.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Window handles are only compared here, never used as pointers, so any integer cast to HWND will
// do.
HWND FakeWindow(int n) {
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(n));
}

TEST(PostMessage, FallbackQueueKeepsOrderAcrossThreads) {
    std::thread producer([] {
        for (int i = 0; i < 100; ++i)
            PostMessage(FakeWindow(7), 0x3C0, 0, i);
    });
    // Joining first puts all 100 messages in the queue before any is read, so the loop checks
    // order alone, not timing.
    producer.join();
    for (int i = 0; i < 100; ++i) {
        HWND h = nullptr;
        TMessage m;
        ASSERT_TRUE(GetPostedMessage(h, m, 100));
        EXPECT_EQ(h, FakeWindow(7));
        EXPECT_EQ(m.Msg, 0x3C0u);
        EXPECT_EQ(m.LParam, i);
    }
    HWND h = nullptr;
    TMessage m;
    // With a zero timeout, an empty queue answers false at once.
    EXPECT_FALSE(GetPostedMessage(h, m, 0));
}

TEST(PostMessage, NullWindowAndInstalledPoster) {
    EXPECT_EQ(PostMessage(nullptr, 1, 0, 0), FALSE);
    int delivered = 0;
    SetMessagePoster([&](HWND, const TMessage& m) {
        delivered += static_cast<int>(m.LParam);
        return m.LParam != 0;
    });
    EXPECT_EQ(PostMessage(FakeWindow(1), 1, 0, 5), TRUE);
    EXPECT_EQ(PostMessage(FakeWindow(1), 1, 0, 0), FALSE);
    // The empty function removes the poster, so later posts go back to the queue.
    SetMessagePoster({});
    EXPECT_EQ(delivered, 5);
}

TEST(SysTime, SubstitutedClocksAndTickWrap) {
    SetTickCountSource([] { return DWORD{0xFFFFFFFFu}; });
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
    // Adding 1 to the largest DWORD wraps to 0, as unsigned arithmetic on the counter does.
    EXPECT_EQ(static_cast<DWORD>(GetTickCount() + 1), 0u);
    SetTickCountSource({});
    SetSystemTimeSource([](SYSTEMTIME* st) { *st = SYSTEMTIME{2026, 12, 2, 15, 23, 59, 58, 999}; });
    SYSTEMTIME st{};
    GetSystemTime(&st);
    EXPECT_EQ(st.wYear, 2026);
    EXPECT_EQ(st.wSecond, 58);
    SetSystemTimeSource({});
    GetSystemTime(&st);
    EXPECT_GE(st.wYear, 2024);
    EXPECT_LE(st.wMonth, 12);
}

} // namespace
