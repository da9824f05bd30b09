// libFuzzer over the hive text, in memory: any bytes give a parse error or a tree, never a
// crash; a tree that reads is written in a form that reads back as the same tree; and the
// UTF-16 codec of the text values gives any narrow text back byte for byte.
#include "registryformat.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const std::string kRoot = "HKEY_CURRENT_USER";

// The written text of the tree the bytes parse into; false when they do not parse.
bool Rewrite(const std::string& bytes, std::string& text) {
    hive::Key root;
    try {
        hive::Parse(bytes, kRoot, root);
    } catch (const hive::ParseError& e) {
        if (e.reason.empty()) std::abort(); // every error says why
        return false;
    }
    if (hive::Height(root) > hive::kMaxDepth) std::abort(); // deeper than the parser allows
    text = hive::Text(root, kRoot);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (hive::Utf16ToNarrow(hive::NarrowToUtf16(bytes)) != bytes) std::abort();
    std::string once, twice;
    if (!Rewrite(bytes, once)) return 0;
    if (!Rewrite(once, twice) || once != twice) std::abort();
    return 0;
}
