// The built programs ended every way a desktop ends them, on an X server with a window manager:
// each ending that lets the program act runs its close (exit status 0, the receiver's settings
// kept); a lost display crashes nothing and leaves the hive whole, with the settings written.
// Under a locale with a decimal comma both programs start and end, and the receiver takes, logs and
// keeps its frequency as such a user types it.
#include "desktop.h"

#include "support/files.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <ostream>

using namespace std::chrono_literals;
using desktop::kChirps;
using desktop::kLagmeter;
using desktop::Program;
using desktop::ProgramCase;

namespace {

enum class Way { FileExit, CloseBox, AltF4, Term, Interrupt, Hangup, ClientKilled, ServerEnds };

struct Ending {
    const char* name;
    Way way;
    int status; // the exit status (never a signal)
};

const Ending kEndings[] = {
    {"FileExit", Way::FileExit, 0},
    {"CloseBox", Way::CloseBox, 0},
    {"AltF4", Way::AltF4, 0},
    {"SIGTERM", Way::Term, 0},
    {"SIGINT", Way::Interrupt, 0},
    {"SIGHUP", Way::Hangup, 0},
    {"DisplayLostXkill", Way::ClientKilled, 1},
    {"DisplayServerEnds", Way::ServerEnds, 1},
};

// The case by its name, not by the structure's bytes (they hold a pointer): CTest names the
// test by what this prints ("Desktop/Endings.Receiver/AltF4").
void PrintTo(const Ending& e, std::ostream* os) {
    *os << e.name;
}

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop::SharedSound().Up()) << "the sound server did not start";
        ASSERT_TRUE(x_.Up()) << "the X server or its window manager did not start";
    }

    desktop::Env Env() const {
        return {{"DISPLAY", x_.Display()}, {"PULSE_SERVER", desktop::SharedSound().Address()}};
    }
    desktop::XTools X() const { return {x_.Display()}; }

    // Starts the program and waits for its main window; for the receiver, types the frequency
    // (7000) into its box and Enter, a setting changed in this run.
    std::string Start(Program& p, const ProgramCase& c, const std::string& frequency = "7000") {
        std::string w = X().FindWindow(c.title);
        EXPECT_FALSE(w.empty()) << c.name << " showed no window:\n" << p.Output();
        if (w.empty() || !c.settings) return w;
        EnterFrequency(w, frequency);
        return w;
    }

    // Types the frequency into the receiver's box and Enter, and waits until it is taken.
    void EnterFrequency(const std::string& w, const std::string& frequency) {
        // The click gives the box the focus, and Ctrl+A selects its text for the typing to
        // replace.
        EXPECT_TRUE(X().Send(w, "mousemove --window " + w + " 40 108 click 1") &&
                    X().Send(w, "key ctrl+a") && X().Send(w, "type --delay 30 " + frequency) &&
                    X().Send(w, "key Return"));
        // The program reads its keys in order, so once a menu opened by a later key shows, it
        // has taken the frequency: an ending that comes by another way (a signal, the display
        // lost) finds it taken. Escape closes the menu, and then the menu bar's keyboard mode.
        const std::string menu = X().OpenMenu(w, "alt+f");
        EXPECT_FALSE(menu.empty()) << "the File menu did not open";
        EXPECT_TRUE(X().Send(w, "key Escape") && X().Gone(menu) && X().Send(w, "key Escape"));
    }

    static void ExpectSettingsKept(const Program& p) {
        EXPECT_TRUE(desktop::HiveWholeWith(p.Hive(), desktop::kFreq7000));
    }

    // Asks the program to end; false when the request could not be made.
    bool End(Program& p, const std::string& w, Way way) {
        switch (way) {
        case Way::FileExit:
            return !X().OpenMenu(w, "alt+f").empty() && X().Send(w, "key x");
        case Way::CloseBox:
            return X().Shell("wmctrl -i -c " + w);
        case Way::AltF4:
            // The window manager closes the window it holds active.
            return X().Send(w, "key alt+F4");
        case Way::Term:
            p.Proc().Signal(SIGTERM);
            return true;
        case Way::Interrupt:
            p.Proc().Signal(SIGINT);
            return true;
        case Way::Hangup:
            p.Proc().Signal(SIGHUP);
            return true;
        case Way::ClientKilled:
            return X().Shell("xkill -id " + w + " >/dev/null");
        case Way::ServerEnds:
            x_.EndServer();
            return true;
        }
        return false;
    }

    void RunEnding(const ProgramCase& c, const Ending& e) {
        SCOPED_TRACE(std::string(c.name) + " ended by " + e.name);
        Program p(c.exe, Env());
        const std::string w = Start(p, c);
        ASSERT_FALSE(w.empty());
        ASSERT_TRUE(End(p, w, e.way)) << "the request to end could not be made";
        const std::string ended = p.Ended(desktop::kPatience);
        EXPECT_EQ(ended, "exit " + std::to_string(e.status))
            << (ended == "running" && X().Mapped(w) ? "its window is still open\n" : "")
            << p.Output();
        if (c.settings) ExpectSettingsKept(p);
    }

    desktop::XDesktop x_;
};

class Endings : public Desktop, public ::testing::WithParamInterface<Ending> {};

TEST_P(Endings, Receiver) {
    RunEnding(kChirps, GetParam());
}

TEST_P(Endings, DelayMeter) {
    RunEnding(kLagmeter, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Desktop, Endings, ::testing::ValuesIn(kEndings));

// A question open when the request comes does not hold the close: it is dismissed unanswered
// (so Clean Registry removes nothing) and the session's settings are written.
TEST_F(Desktop, AnOpenMessageBoxDoesNotStopATerminationRequest) {
    Program p(kChirps.exe, Env());
    const std::string w = Start(p, kChirps);
    ASSERT_FALSE(w.empty());
    ASSERT_FALSE(X().OpenMenu(w, "alt+s").empty()) << "the Setup menu did not open";
    ASSERT_TRUE(X().Send(w, "key c"));
    // The question's box has the application's title, as the main window has.
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            return X().Read("xdotool search --onlyvisible --name '^Ionarvo$'").size() >
                   w.size() + 1;
        },
        desktop::kPatience, 100ms))
        << "the question did not open";
    p.Proc().Signal(SIGTERM);
    EXPECT_EQ(p.Ended(desktop::kPatience), "exit 0") << p.Output();
    ExpectSettingsKept(p);

    Program meter(kLagmeter.exe, Env());
    const std::string mw = Start(meter, kLagmeter);
    ASSERT_FALSE(mw.empty());
    ASSERT_TRUE(X().Send(mw, "key alt+a"));
    ASSERT_FALSE(X().FindWindow("^Lagmeter$").empty()) << "the about box did not open";
    meter.Proc().Signal(SIGTERM);
    EXPECT_EQ(meter.Ended(desktop::kPatience), "exit 0") << meter.Output();
}

// Started with hangups ignored (nohup), a hangup leaves the program running.
TEST_F(Desktop, AHangupIgnoredAtStartStaysIgnored) {
    Program p(kChirps.exe, Env(), true);
    ASSERT_FALSE(Start(p, kChirps).empty());
    p.Proc().Signal(SIGHUP);
    EXPECT_FALSE(p.Proc().Wait(2s).has_value()) << "a hangup ended it";
    p.Proc().Signal(SIGTERM);
    EXPECT_EQ(p.Ended(desktop::kPatience), "exit 0") << p.Output();
    ExpectSettingsKept(p);
}

// A second request before the first has been handled ends the program at once. The program is
// stopped so that both are pending when it goes on.
TEST_F(Desktop, ASecondRequestEndsTheProgramAtOnce) {
    Program p(kChirps.exe, Env());
    ASSERT_FALSE(Start(p, kChirps).empty());
    p.Proc().Signal(SIGSTOP);
    p.Proc().Signal(SIGINT);
    p.Proc().Signal(SIGTERM);
    p.Proc().Signal(SIGCONT);
    const std::string ended = p.Ended(desktop::kPatience);
    EXPECT_TRUE(ended == "signal " + std::to_string(SIGINT) ||
                ended == "signal " + std::to_string(SIGTERM))
        << ended;
}

// Under a locale with a decimal comma: the receiver takes a frequency typed with the comma, logs
// it with the comma under a header whose frequency keeps the point, and keeps it as the double it
// is; the delay meter starts and ends as under any other.
TEST_F(Desktop, UnderALocaleWithADecimalComma) {
    ASSERT_EQ(std::system("locale -a | grep -qix 'de_DE\\.utf-\\?8'"), 0)
        << "the locale de_DE.UTF-8 is missing: run scripts/setup.sh";
    desktop::Env env = Env();
    env["LC_ALL"] = "de_DE.UTF-8";
    Program p(kChirps.exe, env);
    const std::string w = Start(p, kChirps, "7000,5");
    ASSERT_FALSE(w.empty());

    // Window > Detect Log, and there File > Log to File... into a file of the test's own.
    ASSERT_FALSE(X().OpenMenu(w, "alt+w").empty()) << "the Window menu did not open";
    ASSERT_TRUE(X().Send(w, "key d"));
    const std::string log = X().FindWindow("^Ionarvo -  Detect Log$");
    ASSERT_FALSE(log.empty()) << "the detect log did not show";
    ASSERT_FALSE(X().OpenMenu(log, "alt+f").empty()) << "the detect log's File menu did not open";
    ASSERT_TRUE(X().Send(log, "key l"));
    const std::string save = X().FindWindow("^Specify Log File Name$");
    ASSERT_FALSE(save.empty()) << "the save dialog did not open";
    const std::filesystem::path file = p.Hive().parent_path().parent_path() / "detect.txt";
    ASSERT_TRUE(X().Send(save, "type --delay 10 " + file.string()) &&
                X().Send(save, "key Return") && X().Gone(save));

    EnterFrequency(w, "7000,25");
    const std::string line = "Receive frequency now 7000,250 kHz\r\n";
    std::string text;
    EXPECT_TRUE(support::WaitUntil(
        [&] {
            text = support::Slurp(file);
            return text.find(line) != std::string::npos;
        },
        desktop::kPatience, 100ms))
        << text;
    // The first buffer's display update reports the lock lost, whenever the sound server begins
    // to deliver: before the file is opened or, on a loaded machine, after.
    const std::string firstBuffer = "Warning: Timing out of lock!\r\n";
    if (const auto at = text.find(firstBuffer); at != std::string::npos)
        text.erase(at, firstBuffer.size());
    const std::string header = "Receive frequency 7000.5 kHz\r\nTiming is out of lock\r\n";
    EXPECT_EQ(text.substr(text.find("\r\n") + 2), header + line);

    ASSERT_TRUE(End(p, w, Way::FileExit));
    EXPECT_EQ(p.Ended(desktop::kPatience), "exit 0") << p.Output();
    EXPECT_TRUE(desktop::HiveWholeWith(p.Hive(), "\"Rx Freq\"=hex:00,00,00,00,40,58,bb,40"));

    Program meter(kLagmeter.exe, env);
    const std::string mw = Start(meter, kLagmeter);
    ASSERT_FALSE(mw.empty());
    ASSERT_TRUE(End(meter, mw, Way::FileExit));
    EXPECT_EQ(meter.Ended(desktop::kPatience), "exit 0") << meter.Output();
}

} // namespace
