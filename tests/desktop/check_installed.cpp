// The installed programs as a desktop starts them, from the prefix in IONARVO_PREFIX (an install
// or an unpacked package): started in a folder of their own with a fresh home, their windows'
// X11 class is the one their desktop entry names, Help asks the desktop (xdg-open, a stand-in
// here that records what it is asked) to open the help page installed under the prefix, and each
// program ends with 0 when closed. Run by scripts/check-install.sh once it has installed; not a
// CTest suite, since it needs an install.
#include "desktop.h"

#include "support/files.h"
#include "support/temp_dir.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

class InstalledProgram : public ::testing::TestWithParam<Installed> {
protected:
    void SetUp() override {
        const char* prefix = std::getenv("IONARVO_PREFIX");
        ASSERT_TRUE(prefix && *prefix) << "IONARVO_PREFIX names no installed prefix";
        prefix_ = prefix;
        ASSERT_TRUE(desktop::SharedSound().Up()) << "the sound server did not start";
        ASSERT_TRUE(x_.Up()) << "the X server or its window manager did not start";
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

    desktop::Env Env() const {
        return {{"DISPLAY", x_.Display()},
                {"PULSE_SERVER", desktop::SharedSound().Address()},
                {"PATH", (work_.Path() / "bin").string() + ":/usr/bin:/bin"},
                {"HOME", (work_.Path() / "home").string()},
                {"LC_ALL", "C.UTF-8"}};
    }

    std::string prefix_;
    fs::path home_; // the test's own working folder, back once the program's is gone
    support::TempDir work_{"ionarvo-installed-"};
    desktop::XDesktop x_;
};

TEST_P(InstalledProgram, OpensItsInstalledHelpAndEndsWithZero) {
    const Installed& p = GetParam();
    const fs::path exe = fs::path(prefix_) / IONARVO_INSTALL_BINDIR / p.exe;
    const fs::path page = fs::path(prefix_) / IONARVO_INSTALL_HELPDIR / p.page;
    const fs::path entry = fs::path(prefix_) / IONARVO_INSTALL_DATADIR / "applications" /
                           (std::string(p.desktopId) + ".desktop");
    ASSERT_TRUE(fs::exists(exe)) << exe;

    desktop::Program program(exe.string(), Env());
    const desktop::XTools x{x_.Display()};
    const std::string w = x.FindWindow(p.title);
    ASSERT_FALSE(w.empty()) << p.exe << " showed no window:\n" << program.Output();

    const std::string wmClass = EntryValue(entry, "StartupWMClass");
    EXPECT_FALSE(wmClass.empty()) << entry;
    EXPECT_EQ(x.Read("xprop -id " + w + " WM_CLASS"),
              "WM_CLASS(STRING) = \"" + wmClass + "\", \"" + wmClass + "\"\n");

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

INSTANTIATE_TEST_SUITE_P(Installed, InstalledProgram, ::testing::ValuesIn(kInstalled),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
