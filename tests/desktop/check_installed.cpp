// The installed programs as a desktop starts them, from the prefix in IONARVO_PREFIX (an install
// or an unpacked package), each in a folder of its own with a fresh home. On X11 its windows
// carry the icon at every size installed for its entry, and the class the entry names even when
// its file is called otherwise; Help asks the desktop (xdg-open, a stand-in here that records what
// it is asked) to open the help page installed under the prefix; and it ends with 0 when closed.
// On Wayland its windows' app id is its entry's name. Run by scripts/check-install.sh once it has
// installed; not a CTest suite, since it needs an install.
#include "desktop.h"

#include "support/files.h"
#include "support/temp_dir.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct Installed {
    const char* name;
    const char* exe;
    const char* desktopId;
    const char* title;
    const char* page;
};

const Installed kInstalled[] = {
    {"Receiver", "chirps", "org.palvenor.Ionarvo", "^Ionarvo$", "Ionarvoh.html"},
    {"DelayMeter", "Lagmeter", "org.palvenor.Lagmeter", "^Lagmeter - Receiver Delay Measurement$",
     "Lgmhelp.html"},
};

// The value of key in the desktop entry's main group.
std::string EntryValue(const fs::path& entry, const std::string& key) {
    std::ifstream in(entry);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return std::string();
}

// The sizes ("48x48") of the icons named icon in the prefix's hicolor theme, or of the images in
// an X11 window's _NET_WM_ICON as xprop shows them.
std::set<std::string> InstalledIconSizes(const fs::path& theme, const std::string& icon) {
    std::set<std::string> sizes;
    const std::regex size("([0-9]+)x\\1");
    for (const fs::directory_entry& dir : fs::directory_iterator(theme))
        if (std::regex_match(dir.path().filename().string(), size) &&
            fs::exists(dir.path() / "apps" / (icon + ".png")))
            sizes.insert(dir.path().filename().string());
    return sizes;
}

std::set<std::string> WindowIconSizes(const std::string& xprop) {
    std::set<std::string> sizes;
    const std::regex image("Icon \\(([0-9]+) x ([0-9]+)\\)");
    for (std::sregex_iterator m(xprop.begin(), xprop.end(), image), end; m != end; ++m)
        sizes.insert((*m)[1].str() + "x" + (*m)[2].str());
    return sizes;
}

class InstalledProgram : public ::testing::TestWithParam<Installed> {
protected:
    void SetUp() override {
        const char* prefix = std::getenv("IONARVO_PREFIX");
        ASSERT_TRUE(prefix && *prefix) << "IONARVO_PREFIX names no installed prefix";
        prefix_ = prefix;
        ASSERT_TRUE(desktop::SharedSound().Up()) << "the sound server did not start";
        // A folder of the program's own, far from the build tree; a stand-in xdg-open first on
        // PATH; a home and settings folder of its own.
        fs::create_directories(work_.Path() / "bin");
        fs::create_directories(work_.Path() / "home");
        home_ = fs::current_path();
        fs::current_path(work_.Path());
        const fs::path standIn = work_.Path() / "bin" / "xdg-open";
        support::Spit(standIn, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + Record().string() + "'\n");
        fs::permissions(standIn, fs::perms::owner_all);
    }

    void TearDown() override { fs::current_path(home_); }

    fs::path Record() const { return work_.Path() / "xdg-open.txt"; }
    fs::path Exe() const { return fs::path(prefix_) / IONARVO_INSTALL_BINDIR / GetParam().exe; }
    fs::path DataDir() const { return fs::path(prefix_) / IONARVO_INSTALL_DATADIR; }
    fs::path Entry() const {
        return DataDir() / "applications" / (std::string(GetParam().desktopId) + ".desktop");
    }

    desktop::Env Env() const {
        return {{"PULSE_SERVER", desktop::SharedSound().Address()},
                {"PATH", (work_.Path() / "bin").string() + ":/usr/bin:/bin"},
                {"HOME", (work_.Path() / "home").string()},
                {"LC_ALL", "C.UTF-8"}};
    }

    desktop::Env XEnv(const desktop::XDesktop& x) const {
        desktop::Env env = Env();
        env["DISPLAY"] = x.Display();
        return env;
    }

    std::string prefix_;
    fs::path home_; // the test's own working folder, back once the program's is gone
    support::TempDir work_{"ionarvo-installed-"};
};

TEST_P(InstalledProgram, OnX11CarriesItsIconOpensItsInstalledHelpAndEndsWithZero) {
    const Installed& p = GetParam();
    const fs::path page = fs::path(prefix_) / IONARVO_INSTALL_HELPDIR / p.page;
    ASSERT_TRUE(fs::exists(Exe())) << Exe();
    desktop::XDesktop xDesktop;
    ASSERT_TRUE(xDesktop.Up()) << "the X server or its window manager did not start";
    desktop::Program program(Exe().string(), XEnv(xDesktop));
    const desktop::XTools x{xDesktop.Display()};
    const std::string w = x.FindWindow(p.title);
    ASSERT_FALSE(w.empty()) << p.exe << " showed no window:\n" << program.Output();

    // Every image in full (xprop reads 64 KiB of a property unless told).
    const std::set<std::string> installed =
        InstalledIconSizes(DataDir() / "icons" / "hicolor", EntryValue(Entry(), "Icon"));
    EXPECT_FALSE(installed.empty()) << "no icon installed for " << Entry();
    EXPECT_EQ(WindowIconSizes(x.Read("xprop -len 100000000 -id " + w + " _NET_WM_ICON")),
              installed);

    if (std::string(p.exe) == "chirps") {
        EXPECT_TRUE(!x.OpenMenu(w, "alt+h").empty() && x.Send(w, "key c"))
            << "Help > Contents did not open";
    } else {
        EXPECT_TRUE(x.Send(w, "key alt+h")) << "Help did not open";
    }
    const std::string asked = "file://" + page.string() + "\n";
    EXPECT_TRUE(support::WaitUntil([&] { return support::Slurp(Record()) == asked; },
                                   desktop::kPatience, 100ms))
        << "xdg-open was asked for: " << support::Slurp(Record()) << "\nnot: " << asked
        << program.Output();

    EXPECT_TRUE(x.Send(w, "key alt+F4"));
    EXPECT_EQ(program.Ended(desktop::kPatience), "exit 0") << program.Output();
}

// A copy by another name (Qt alone names the class and instance after the executable's file):
// the windows' class and instance are still the ones the entry names.
TEST_P(InstalledProgram, OnX11ItsClassIsTheEntrysWhateverItsFileIsCalled) {
    const Installed& p = GetParam();
    ASSERT_TRUE(fs::exists(Exe())) << Exe();
    const fs::path renamed = work_.Path() / "bin" / (std::string("renamed-") + p.exe);
    fs::copy_file(Exe(), renamed);
    fs::permissions(renamed, fs::perms::owner_all);
    desktop::XDesktop xDesktop;
    ASSERT_TRUE(xDesktop.Up()) << "the X server or its window manager did not start";
    desktop::Program program(renamed.string(), XEnv(xDesktop));
    const desktop::XTools x{xDesktop.Display()};
    const std::string w = x.FindWindow(p.title);
    ASSERT_FALSE(w.empty()) << p.exe << " showed no window:\n" << program.Output();

    const std::string wmClass = EntryValue(Entry(), "StartupWMClass");
    EXPECT_FALSE(wmClass.empty()) << Entry();
    EXPECT_EQ(x.Read("xprop -id " + w + " WM_CLASS"),
              "WM_CLASS(STRING) = \"" + wmClass + "\", \"" + wmClass + "\"\n");
    EXPECT_TRUE(x.Send(w, "key alt+F4"));
    EXPECT_EQ(program.Ended(desktop::kPatience), "exit 0") << program.Output();
}

// What the program asks the compositor to call its windows, as Wayland's debug log shows it; a
// task bar pairs them with the entry of that name.
TEST_P(InstalledProgram, OnWaylandItsAppIdIsItsEntrysName) {
    desktop::WaylandDesktop session(false);
    ASSERT_TRUE(session.Up()) << "the compositor did not start";
    desktop::Env env = Env();
    env.merge(desktop::WaylandEnv(session, true));
    env["WAYLAND_DEBUG"] = "1";
    ASSERT_TRUE(fs::exists(Entry())) << Entry();
    desktop::Program program(Exe().string(), env);
    ASSERT_TRUE(program.Proc().Catches(SIGTERM)) << "it did not start:\n" << program.Output();

    const std::regex request("set_app_id\\(\"([^\"]*)\"\\)");
    std::set<std::string> ids;
    support::WaitUntil(
        [&] {
            const std::string out = program.Output();
            for (std::sregex_iterator m(out.begin(), out.end(), request), end; m != end; ++m)
                ids.insert((*m)[1].str());
            return !ids.empty() || !program.Proc().Running();
        },
        desktop::kPatience, 100ms);
    EXPECT_EQ(ids, std::set<std::string>{fs::path(Entry()).stem().string()})
        << "app ids asked for; the program said:\n"
        << program.Output().substr(0, 4000);

    program.Proc().Signal(SIGTERM);
    EXPECT_EQ(program.Ended(desktop::kPatience), "exit 0") << [&] {
        const std::string out = program.Output(); // the Wayland log's end, the program's last words
        return "the program's last output:\n" +
               out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
    }();
}

INSTANTIATE_TEST_SUITE_P(Installed, InstalledProgram, ::testing::ValuesIn(kInstalled),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
