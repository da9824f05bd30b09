// Whole files as one string of bytes, the way tests compare them.
#pragma once

#include <filesystem>
#include <string>

namespace support {

// The file's bytes; empty when it cannot be read.
std::string Slurp(const std::filesystem::path& p);
// Replaces the file with `bytes`, making its folder first.
void Spit(const std::filesystem::path& p, const std::string& bytes);

} // namespace support
