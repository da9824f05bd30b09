// The per-user config folder: one rule for the device map and the user's registry hive.
#include "configdir.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

// Each case sets or unsets XDG_CONFIG_HOME and HOME. An absolute XDG value gets "/ionarvo"
// appended. A relative, dot-relative or empty one is passed over for HOME plus "/.config/ionarvo",
// and an unset or empty HOME falls back to the password database.
TEST(ConfigFolder, XdgWhenAbsoluteElseHomeElseThePasswordDatabase) {
    const passwd* pw = getpwuid(getuid());
    // When the password entry is missing or its home field is null or empty, the expected folder
    // is the empty string, and the three fallback cases then expect an empty result.
    const std::string fromPasswd =
        pw && pw->pw_dir && pw->pw_dir[0] ? std::string(pw->pw_dir) + "/.config/ionarvo" : "";
    const std::nullopt_t unset = std::nullopt;
    struct Case {
        const char* what;
        std::optional<std::string> xdg, home;
        std::string expected;
    } cases[] = {
        {"absolute XDG wins over HOME", "/srv/cfg", "/home/op", "/srv/cfg/ionarvo"},
        {"absolute XDG without HOME", "/srv/cfg", unset, "/srv/cfg/ionarvo"},
        {"relative XDG is ignored", "cfg", "/home/op", "/home/op/.config/ionarvo"},
        {"dot-relative XDG is ignored", "./cfg", "/home/op", "/home/op/.config/ionarvo"},
        {"empty XDG is ignored", "", "/home/op", "/home/op/.config/ionarvo"},
        {"HOME alone", unset, "/home/op", "/home/op/.config/ionarvo"},
        {"neither: the password database", unset, unset, fromPasswd},
        {"empty HOME: the password database", unset, "", fromPasswd},
        {"relative XDG, no HOME: the password database", "cfg", unset, fromPasswd},
    };
    for (const Case& c : cases) {
        // The label is attached to any failure, since otherwise nothing tells which case of the
        // loop failed.
        SCOPED_TRACE(c.what);
        const support::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        const support::ScopedEnv home("HOME", c.home);
        EXPECT_EQ(UserConfigFolder(), c.expected);
    }
}

} // namespace
