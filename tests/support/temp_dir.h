// A fresh folder for one test, removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace support {

class TempDir {
public:
    // Makes /tmp/<prefix>XXXXXX, open for others to read (a test acting as the unprivileged
    // user must reach into it); throws std::system_error when it cannot.
    explicit TempDir(const std::string& prefix);
    // Gives every folder inside back its owner's rights first, so that what a test made
    // read-only goes too.
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace support
