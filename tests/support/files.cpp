/*
 * Reads and writes whole files in binary mode, so bytes such as \r\n pass through unchanged.
 */
#include "support/files.h"

#include <fstream>
#include <sstream>

namespace support {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void Spit(const fs::path& p, const std::string& bytes) {
    // A bare file name has no parent path, so no folder is made for it.
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

} // namespace support
