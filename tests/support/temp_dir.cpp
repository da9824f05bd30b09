/*
 * Makes a uniquely named folder under /tmp and removes its whole tree on destruction, first
 * restoring folder permissions so that read-only contents go too.
 */
#include "support/temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <system_error>

namespace support {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& prefix) {
    std::string name = "/tmp/" + prefix + "XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place, so name holds the real path afterwards.
    if (!mkdtemp(name.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + name);
    path_ = name;
    // mkdtemp makes the folder with mode 0700; 0755 lets other users list and enter it.
    chmod(path_.c_str(), 0755);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Each folder is opened up before the iteration steps into it.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec)) chmod(it->path().c_str(), 0755);
    // The error_code overloads report failures in ec instead of throwing, which from a destructor
    // would end the program.
    fs::remove_all(path_, ec);
}

} // namespace support
