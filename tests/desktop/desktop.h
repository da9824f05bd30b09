// The built programs on a desktop of their own, as a user starts them: an X server with a window
// manager or a Wayland compositor, a sound server, a fresh settings folder, and the X tools that
// stand in for the user's hands.
#pragma once

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace desktop {

using Env = std::map<std::string, std::string>;

// These tests are bound to the wall clock: the X server, the window manager, the sound server
// and the programs are processes of their own that no test clock can step. So each step waits
// for the state it needs to see, and this limit only ends the wait for a program that never
// gets there: far more than a loaded machine takes, never a pace the programs must keep.
inline constexpr std::chrono::seconds kPatience{60};

// A process started with the three termination signals at their defaults (a test runner may
// have them ignored), or SIGHUP ignored as nohup starts it; output to a file.
class Process {
public:
    Process(const std::vector<std::string>& argv, const Env& env, const std::filesystem::path& out,
            bool hangupIgnored = false);
    ~Process(); // kills what still runs
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running();
    // The wait status once it has ended within limit.
    std::optional<int> Wait(std::chrono::milliseconds limit);
    void Signal(int sig) const;
    // Waits until the process handles sig itself, as a program does once its class library has
    // started: sent before, the signal meets its default action. False if it never does.
    bool Catches(int sig);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Xvfb on a free display with openbox managing its windows.
class XDesktop {
public:
    XDesktop();
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;
    bool Up() const { return up_; }
    const std::string& Display() const { return display_; }
    // Ends the X server, as a logout does.
    void EndServer();

private:
    support::TempDir dir_;
    std::string display_;
    std::optional<Process> server_;
    std::optional<Process> wm_;
    bool up_ = false;
};

// weston on its headless backend, with XWayland when asked: a Wayland session offering X11 too.
class WaylandDesktop {
public:
    explicit WaylandDesktop(bool xwayland);
    ~WaylandDesktop();
    WaylandDesktop(const WaylandDesktop&) = delete;
    WaylandDesktop& operator=(const WaylandDesktop&) = delete;
    bool Up() const { return up_; }
    // WAYLAND_DISPLAY (an absolute socket path) and, with XWayland, DISPLAY.
    const std::string& Socket() const { return socket_; }
    const std::string& Display() const { return display_; }
    void EndCompositor();

private:
    support::TempDir dir_;
    std::string socket_;
    std::string display_;
    std::optional<Process> compositor_;
    bool up_ = false;
};

// The variables of a program on the Wayland session: natively (Qt's Wayland platform) or as an
// X11 client where the session offers XWayland; its sound from SharedSound().
Env WaylandEnv(const WaylandDesktop& session, bool native);

// A private PulseAudio server for the programs' sound input (the whole-program tests' own).
class SoundServer {
public:
    SoundServer();
    ~SoundServer();
    bool Up() const { return up_; }
    // PULSE_SERVER for the programs.
    std::string Address() const;

private:
    support::TempDir dir_;
    bool up_ = false;
};

// The sound server all programs of this test process record from, started on first use.
SoundServer& SharedSound();

// The two programs as the tests start them.
struct ProgramCase {
    const char* name;
    const char* exe;
    const char* title; // the main window's caption, as a title pattern
    bool settings;     // the receiver keeps settings; the delay meter keeps none
};
inline const ProgramCase kChirps{"chirps", CHIRPS_EXE, "^Ionarvo$", true};
inline const ProgramCase kLagmeter{"Lagmeter", LAGMETER_EXE,
                                   "^Lagmeter - Receiver Delay Measurement$", false};

// How a process ended, to compare: "exit 0", "signal 11", or "running" when it had not.
std::string HowEnded(std::optional<int> status);

// One of the built programs with a settings folder of its own.
class Program {
public:
    // exe: CHIRPS_EXE or LAGMETER_EXE; env: the desktop's variables (DISPLAY, WAYLAND_DISPLAY,
    // XDG_RUNTIME_DIR, PULSE_SERVER, QT_QPA_PLATFORM...).
    Program(const std::string& exe, Env env, bool hangupIgnored = false);
    // process_ is engaged by the constructor and never reset; it is optional only to start once
    // the settings folder is made.
    // NOLINTBEGIN(bugprone-unchecked-optional-access)
    Process& Proc() { return *process_; }
    std::filesystem::path Hive() const;
    std::string Output() const;
    // How it ended (HowEnded) once it has, waiting up to limit.
    std::string Ended(std::chrono::milliseconds limit) { return HowEnded(process_->Wait(limit)); }
    // NOLINTEND(bugprone-unchecked-optional-access)

private:
    support::TempDir config_;
    std::optional<Process> process_;
};

// X tools on a display: each returns false when the tool failed.
struct XTools {
    std::string display;
    // The first mapped window whose title matches the regular expression, waited for.
    std::string FindWindow(const std::string& titleRegex,
                           std::chrono::milliseconds limit = kPatience) const;
    bool Mapped(const std::string& window) const;
    // Whether the window was unmapped (or destroyed), waited for.
    bool Gone(const std::string& window) const;
    // An xdotool action of the user's hands ("key alt+F4", "type 7000") once window is the
    // window manager's active window and has the keyboard's focus (asked for again while it is
    // not): sent before, it would go elsewhere, or be taken for another window.
    bool Send(const std::string& window, const std::string& action) const;
    // Opens a menu of window with its keys ("alt+f"): the menu's window once it is mapped, or
    // empty.
    std::string OpenMenu(const std::string& window, const std::string& keys) const;
    bool Run(const std::string& args) const; // an xdotool command line
    bool Shell(const std::string& command) const;
    std::string Read(const std::string& command) const;
};

// The receiver's stored dial frequency 7000 kHz, as the hive holds the double.
inline constexpr const char* kFreq7000 = "\"Rx Freq\"=hex:00,00,00,00,00,58,bb,40";
// Whether the hive file is whole (its header, the program's key, the last line ended) and holds
// line; the hive's text when not.
::testing::AssertionResult HiveWholeWith(const std::filesystem::path& hive,
                                         const std::string& line);

} // namespace desktop
