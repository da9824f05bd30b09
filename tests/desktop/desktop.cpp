#include "desktop.h"

#include "support/files.h"
#include "support/wait.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace desktop {
namespace {

// What every process here gets of the test's own environment; the rest is given. The locale is
// the one the tests assert, whatever the user's: a point as the decimal separator, unless a test
// gives another.
Env BaseEnv() {
    Env env{{"LC_ALL", "C.UTF-8"}};
    for (const char* name : {"PATH", "HOME", "TZ"})
        if (const char* v = std::getenv(name)) env[name] = v;
    return env;
}

// A display number with no server on it now: no lock file, or one left by a server that is
// gone (killed, it could not remove it), which an X server takes over. Another test may take
// the number first, so the caller checks that its own server won.
std::string FreeDisplay(int from) {
    for (int n = from; n < 400; ++n) {
        std::string num = std::to_string(n);
        const fs::path lock = "/tmp/.X" + num + "-lock";
        if (!fs::exists(lock)) return num;
        const long holder = std::strtol(support::Slurp(lock).c_str(), nullptr, 10);
        if (holder > 0 && kill(static_cast<pid_t>(holder), 0) != 0 && errno == ESRCH) return num;
    }
    return std::string();
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace

Process::Process(const std::vector<std::string>& argv, const Env& env, const fs::path& out,
                 bool hangupIgnored) {
    std::vector<std::string> args = argv;
    if (hangupIgnored) args.insert(args.begin(), "nohup");
    std::vector<char*> cargs;
    for (std::string& a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    Env full = BaseEnv();
    for (const auto& [k, v] : env)
        if (v.empty())
            full.erase(k);
        else
            full[k] = v;
    std::vector<std::string> entries;
    for (const auto& [k, v] : full)
        entries.push_back(k + "=" + v);
    std::vector<char*> cenv;
    for (std::string& e : entries)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&defaults, sig);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETPGROUP);
    if (posix_spawnp(&pid_, cargs[0], &actions, &attr, cargs.data(), cenv.data()) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
}

Process::~Process() {
    if (Running()) {
        Signal(SIGKILL);
        Wait(10s);
    }
}

bool Process::Running() {
    if (pid_ < 0 || status_) return false;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = st;
        return false;
    }
    return true;
}

std::optional<int> Process::Wait(std::chrono::milliseconds limit) {
    support::WaitUntil([this] { return !Running(); }, limit, 20ms);
    return status_;
}

void Process::Signal(int sig) const {
    if (pid_ > 0 && !status_) kill(pid_, sig); // once reaped, its number may be another's
}

bool Process::Catches(int sig) {
    const std::string status = "/proc/" + std::to_string(pid_) + "/status";
    bool caught = false;
    support::WaitUntil(
        [&] {
            if (!Running()) return true;
            const std::string text = support::Slurp(status);
            const std::size_t at = text.find("SigCgt:");
            caught = at != std::string::npos &&
                     (std::stoull(text.substr(at + 7), nullptr, 16) >> (sig - 1) & 1) != 0;
            return caught;
        },
        kPatience, 20ms);
    return caught;
}

XDesktop::XDesktop() : dir_("ionarvo-x-") {
    // Tests run side by side: of two servers started on one number, the one whose process id
    // the display's lock file holds has it, and the other ends; then try the next number.
    for (int from = 40; !server_ && from < 400;) {
        const std::string num = FreeDisplay(from);
        if (num.empty()) return;
        from = std::stoi(num) + 1;
        server_.emplace(std::vector<std::string>{"Xvfb", ":" + num, "-screen", "0", "1280x1024x24",
                                                 "-nolisten", "tcp", "-noreset"},
                        Env{}, dir_.Path() / "xvfb.log");
        const fs::path lock = "/tmp/.X" + num + "-lock";
        const std::string pid = std::to_string(server_->Pid());
        const bool ours = support::WaitUntil(
            [&] {
                if (!server_->Running()) return true;
                std::string text = support::Slurp(lock);
                text.erase(0, text.find_first_not_of(' '));
                return text.rfind(pid + "\n", 0) == 0;
            },
            kPatience, 20ms);
        if (ours && server_->Running())
            display_ = ":" + num;
        else
            server_.reset();
    }
    if (display_.empty()) return;
    const XTools x{display_};
    if (!support::WaitUntil([&] { return x.Shell("xdpyinfo >/dev/null 2>&1"); }, kPatience, 50ms))
        return;
    wm_.emplace(std::vector<std::string>{"openbox"}, Env{{"DISPLAY", display_}},
                dir_.Path() / "openbox.log");
    // The window manager is there once it has put up its check window on the root.
    up_ = support::WaitUntil(
        [&] {
            return x.Read("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                   std::string::npos;
        },
        kPatience, 50ms);
}

XDesktop::~XDesktop() {
    EndServer(); // ended by a signal, the server removes its lock and socket, which a kill leaves
}

void XDesktop::EndServer() {
    if (server_) {
        server_->Signal(SIGTERM);
        server_->Wait(10s);
    }
}

WaylandDesktop::WaylandDesktop(bool xwayland) : dir_("ionarvo-wl-") {
    chmod(dir_.Path().c_str(), 0700); // the compositor insists on a private runtime folder
    socket_ = (dir_.Path() / "wayland-ionarvo").string();
    std::vector<std::string> args{"weston", "--backend=headless-backend.so",
                                  "--socket=wayland-ionarvo", "--idle-time=0"};
    if (xwayland) args.emplace_back("--xwayland");
    const fs::path log = dir_.Path() / "weston.log";
    compositor_.emplace(args, Env{{"XDG_RUNTIME_DIR", dir_.Path().string()}}, log);
    if (!support::WaitUntil([&] { return fs::exists(socket_); }, kPatience, 50ms)) return;
    if (xwayland) {
        const std::regex listening("xserver listening on display (:[0-9]+)");
        std::smatch m;
        support::WaitUntil(
            [&] {
                const std::string text = support::Slurp(log);
                if (!std::regex_search(text, m, listening)) return false;
                display_ = m[1].str();
                return true;
            },
            kPatience, 50ms);
        if (display_.empty()) return;
    }
    up_ = true;
}

WaylandDesktop::~WaylandDesktop() {
    EndCompositor(); // and with it XWayland's lock and socket, as the X server's
}

void WaylandDesktop::EndCompositor() {
    if (compositor_) {
        compositor_->Signal(SIGTERM);
        compositor_->Wait(10s);
    }
}

Env WaylandEnv(const WaylandDesktop& session, bool native) {
    Env env{{"WAYLAND_DISPLAY", session.Socket()},
            {"PULSE_SERVER", SharedSound().Address()},
            {"XDG_SESSION_TYPE", "wayland"}};
    if (!session.Display().empty()) env["DISPLAY"] = session.Display();
    if (!native) return env;
    env["QT_QPA_PLATFORM"] = "wayland";
    // Qt counts a window whose frame the compositor answers more than 100 ms late as not shown,
    // and then acknowledges a new size without taking it, which breaks the protocol; a loaded
    // machine answers that late. Nothing hides a window here.
    env["QT_WAYLAND_FRAME_CALLBACK_TIMEOUT"] = "60000";
    // The headless compositor has no seat, and Qt's Wayland text input crashes on a focused line
    // edit without one; a desktop always has one.
    env["QT_IM_MODULE"] = "none";
    return env;
}

SoundServer::SoundServer() : dir_("ionarvo-pulse-") {
    const std::string cmd = std::string(PULSE_SESSION) + " start " + dir_.Path().string() + ' ' +
                            std::to_string(getpid());
    up_ = std::system(cmd.c_str()) == 0;
}

SoundServer::~SoundServer() {
    if (up_) {
        const std::string cmd = std::string(PULSE_SESSION) + " stop " + dir_.Path().string();
        [[maybe_unused]] const int rc = std::system(cmd.c_str());
    }
}

std::string SoundServer::Address() const {
    return "unix:" + (dir_.Path() / "pulse" / "native").string();
}

SoundServer& SharedSound() {
    static SoundServer server;
    return server;
}

std::string HowEnded(std::optional<int> status) {
    if (!status) return "running";
    if (WIFSIGNALED(*status)) return "signal " + std::to_string(WTERMSIG(*status));
    return "exit " + std::to_string(WEXITSTATUS(*status));
}

Program::Program(const std::string& exe, Env env, bool hangupIgnored) : config_("ionarvo-cfg-") {
    env["XDG_CONFIG_HOME"] = config_.Path().string();
    if (env.find("XDG_RUNTIME_DIR") == env.end()) env["XDG_RUNTIME_DIR"] = config_.Path().string();
    chmod(config_.Path().c_str(), 0700);
    process_.emplace(std::vector<std::string>{exe}, env, config_.Path() / "output.txt",
                     hangupIgnored);
}

fs::path Program::Hive() const {
    return config_.Path() / "ionarvo" / "user.reg";
}

std::string Program::Output() const {
    return support::Slurp(config_.Path() / "output.txt");
}

std::string XTools::FindWindow(const std::string& titleRegex,
                               std::chrono::milliseconds limit) const {
    std::string id;
    support::WaitUntil(
        [&] {
            const std::string out =
                Read("xdotool search --onlyvisible --name " + Quote(titleRegex));
            id = out.substr(0, out.find('\n'));
            return !id.empty();
        },
        limit, 100ms);
    return id;
}

bool XTools::Mapped(const std::string& window) const {
    return Read("xwininfo -id " + window).find("IsViewable") != std::string::npos;
}

bool XTools::Gone(const std::string& window) const {
    return support::WaitUntil([&] { return !Mapped(window); }, kPatience, 100ms);
}

bool XTools::Send(const std::string& window, const std::string& action) const {
    int looks = 0;
    const bool focused = support::WaitUntil(
        [&] {
            if (Read("xdotool getactivewindow") == window + "\n" &&
                Read("xdotool getwindowfocus") == window + "\n")
                return true;
            // Asked again now and then: asking twice does no harm, and a window that opened
            // meanwhile may have taken the focus.
            if (looks++ % 30 == 0) Run("windowactivate " + window);
            return false;
        },
        kPatience, 100ms);
    return focused && Run(action);
}

std::string XTools::OpenMenu(const std::string& window, const std::string& keys) const {
    if (!Send(window, "key " + keys)) return std::string();
    // A menu is a window of its own that the window manager leaves alone (override-redirect),
    // made for its window; its window type is no sign, Qt sets it only for the first one.
    std::ostringstream owner;
    owner << "window id # 0x" << std::hex << std::stoul(window) << '\n';
    std::string id;
    support::WaitUntil(
        [&] {
            std::istringstream windows(Read("xdotool search --onlyvisible --class ."));
            while (std::getline(windows, id))
                if (Read("xwininfo -id " + id).find("Override Redirect State: yes") !=
                        std::string::npos &&
                    Read("xprop -id " + id + " WM_TRANSIENT_FOR") ==
                        "WM_TRANSIENT_FOR(WINDOW): " + owner.str())
                    return true;
            id.clear();
            return false;
        },
        kPatience, 100ms);
    return id;
}

bool XTools::Run(const std::string& args) const {
    return Shell("xdotool " + args);
}

bool XTools::Shell(const std::string& command) const {
    const std::string cmd = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}

std::string XTools::Read(const std::string& command) const {
    std::string out;
    const std::string cmd = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        std::array<char, 512> buf{};
        while (std::fgets(buf.data(), buf.size(), p))
            out += buf.data();
        pclose(p);
    }
    return out;
}

::testing::AssertionResult HiveWholeWith(const fs::path& hive, const std::string& line) {
    const std::string text = support::Slurp(hive);
    const bool whole =
        !text.empty() && text.rfind("Windows Registry Editor Version 5.00", 0) == 0 &&
        text.find("[HKEY_CURRENT_USER\\Software\\Palvenor\\Ionarvo\\1.0]") != std::string::npos &&
        text.back() == '\n';
    if (!whole) return ::testing::AssertionFailure() << "the hive is not whole:\n" << text;
    if (text.find(line) == std::string::npos)
        return ::testing::AssertionFailure() << "the hive lacks " << line << ":\n" << text;
    return ::testing::AssertionSuccess();
}

} // namespace desktop
