// Wayland: under a compositor (weston, headless) both programs open and run, natively and
// through XWayland; a maximize request to any window leaves the program running; on a session
// that offers both, the programs choose X11.
#include "desktop.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;
using desktop::Program;

namespace {

const desktop::ProgramCase kPrograms[] = {desktop::kChirps, desktop::kLagmeter};

class Wayland : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop::SharedSound().Up()) << "the sound server did not start";
    }

    // Runs, and has said nothing of a broken connection, once its windows had time to open
    // (counted from its start: a signal or a lost display after that is its own to take).
    static void ExpectRunning(Program& p) {
        ASSERT_TRUE(p.Proc().Catches(SIGTERM)) << "it did not start:\n" << p.Output();
        EXPECT_FALSE(p.Proc().Wait(3s).has_value()) << "it ended:\n" << p.Output();
        EXPECT_EQ(p.Output().find("connection"), std::string::npos) << p.Output();
    }

    // Written at close: the timing source is always stored.
    static void ExpectSettingsWritten(const Program& p) {
        EXPECT_TRUE(desktop::HiveWholeWith(p.Hive(), "\"Time Ref\"=dword:00000002"));
    }
};

// Native Wayland: both programs run and end on request as on X11; the compositor's end crashes
// nothing and the settings are still written.
TEST_F(Wayland, NativeProgramsRunAndEndWithoutACrash) {
    for (const desktop::ProgramCase& c : kPrograms) {
        SCOPED_TRACE(c.name);
        {
            desktop::WaylandDesktop session(false);
            ASSERT_TRUE(session.Up());
            Program p(c.exe, desktop::WaylandEnv(session, true));
            ExpectRunning(p);
            p.Proc().Signal(SIGTERM);
            EXPECT_EQ(p.Ended(desktop::kPatience), "exit 0") << p.Output();
            if (c.settings) ExpectSettingsWritten(p);
        }
        {
            desktop::WaylandDesktop session(false);
            ASSERT_TRUE(session.Up());
            Program p(c.exe, desktop::WaylandEnv(session, true));
            ExpectRunning(p);
            session.EndCompositor();
            EXPECT_EQ(p.Ended(desktop::kPatience), "exit 1") << p.Output();
            if (c.settings) ExpectSettingsWritten(p);
        }
    }
}

// Every kind of window the class library shows (fixed and resizable forms, message boxes, the
// save dialog), asked to maximize and to fill the screen as a title bar asks and then drawn
// again: the program runs on, the fixed ones keep their size and the boxes answer as the button
// or key pressed says; natively on Wayland (where the compositor insists on the size it gives)
// and on X11.
TEST_F(Wayland, EveryWindowAskedToMaximizeLeavesTheProgramRunning) {
    {
        desktop::WaylandDesktop session(false);
        ASSERT_TRUE(session.Up());
        Program p(MAXIMIZE_CHECK_EXE, desktop::WaylandEnv(session, true));
        EXPECT_EQ(p.Ended(120s), "exit 0") << p.Output();
    }
    {
        desktop::XDesktop x;
        ASSERT_TRUE(x.Up());
        Program p(MAXIMIZE_CHECK_EXE, {{"DISPLAY", x.Display()}});
        EXPECT_EQ(p.Ended(120s), "exit 0") << p.Output();
    }
}

// A session with XWayland: the programs take X11 unless the user chose Wayland, and there a
// fixed window offers no maximize (its least and largest sizes are its size).
TEST_F(Wayland, OnASessionOfferingBothTheProgramsChooseX11) {
    desktop::WaylandDesktop session(true);
    ASSERT_TRUE(session.Up());
    const desktop::XTools x{session.Display()};
    for (const desktop::ProgramCase& c : kPrograms) {
        SCOPED_TRACE(c.name);
        Program p(c.exe, desktop::WaylandEnv(session, false));
        const std::string w = x.FindWindow(c.title);
        ASSERT_FALSE(w.empty()) << "no X11 window:\n" << p.Output();
        const std::string hints = x.Read("xprop -id " + w + " WM_NORMAL_HINTS");
        if (c.settings) {
            EXPECT_NE(hints.find("minimum size: 500 by"), std::string::npos) << hints;
            const auto min = hints.substr(hints.find("minimum size:") + 13);
            const auto max = hints.substr(hints.find("maximum size:") + 13);
            EXPECT_EQ(min.substr(0, min.find('\n')), max.substr(0, max.find('\n'))) << hints;
        } else {
            EXPECT_EQ(hints.find("maximum size"), std::string::npos) << hints; // resizable
        }
        p.Proc().Signal(SIGTERM);
        EXPECT_EQ(p.Ended(desktop::kPatience), "exit 0") << p.Output();
    }
    // Wayland chosen: no X11 window, and the program runs.
    Program p(kPrograms[0].exe, desktop::WaylandEnv(session, true));
    ASSERT_TRUE(p.Proc().Catches(SIGTERM)) << "it did not start:\n" << p.Output();
    EXPECT_TRUE(x.FindWindow(kPrograms[0].title, 4s).empty());
    ExpectRunning(p);
    p.Proc().Signal(SIGTERM);
    EXPECT_EQ(p.Ended(desktop::kPatience), "exit 0") << p.Output();
}

} // namespace
