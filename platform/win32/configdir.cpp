#include "configdir.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// The user's home folder from the password database, or empty. The reentrant call, since the
// device map and the hives may be looked up from different threads.
std::string PasswordHome() {
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
    passwd entry{};
    passwd* found = nullptr;
    int err = 0;
    while ((err = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (err != 0 || !found || !found->pw_dir) return std::string();
    return found->pw_dir;
}

std::string ConfigBase() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.config";
    const std::string pwHome = PasswordHome();
    if (!pwHome.empty()) return pwHome + "/.config";
    return std::string();
}

} // namespace

std::string UserConfigFolder() {
    const std::string base = ConfigBase();
    return base.empty() ? base : base + "/ionarvo";
}
