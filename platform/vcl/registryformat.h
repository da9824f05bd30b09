// The hive text format: the key tree of one registry root and its text in the regedit export
// format, read and written in memory. Nothing here touches a file.
//
// Texts are "quoted" with \ and \" escaped, or hex(1) when they hold a line break or a zero
// byte; REG_EXPAND_SZ is hex(2); both hex forms hold UTF-16LE, as regedit writes them, with
// bytes that are not UTF-8 carried as U+DC80..U+DCFF so they come back unchanged. Quoted names
// and texts are written as their bytes stand (UTF-8 from the class library). A hive reads from
// UTF-8 (with or without a byte-order mark) and from the UTF-16LE with a byte-order mark that
// regedit exports; it is always written as UTF-8 without a mark, lines ending in LF.
#pragma once

#include "windef.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace hive {

// Limits of the Windows registry; a hive beyond them is not one we wrote.
constexpr size_t kMaxDepth = 512;
constexpr size_t kMaxKeyName = 255;

// ASCII lower case: key and value names compare without regard to ASCII case.
std::string Fold(const std::string& s);

struct Value {
    std::string name;
    DWORD type = 0;
    std::string data; // bytes as the narrow interface sees them
};

struct Key {
    std::string name;
    std::vector<Value> values;                            // in the order first stored
    std::unordered_map<std::string, size_t> index;        // folded name -> position in values
    std::map<std::string, std::unique_ptr<Key>> children; // folded name -> subkey

    const Value* Find(const std::string& n) const;
    // Replaces the value of that name, or adds it at the end.
    void Set(const std::string& n, DWORD type, std::string data);
    Key* Child(const std::string& n) const;
    // The subkey of that name, made when missing.
    Key* AddChild(const std::string& n);
};

// The key at path below root; nullptr when one of its names is missing.
Key* Find(Key* root, const std::vector<std::string>& path);
// The key at path below root, made with its parents where missing.
Key* Create(Key* root, const std::vector<std::string>& path);
// Levels of subkeys below k (0 for a key without subkeys).
size_t Height(const Key& k);
// Adds every value and subkey of from, recursively, to to.
void CopyInto(const Key& from, Key& to);

// A hive text that does not parse: the 1-based line (0 when no line is to blame) and why.
struct ParseError {
    size_t line;
    std::string reason;
};

// Fills root (which should be empty) from the text of a hive whose keys all lie under the
// root named rootName ("HKEY_CURRENT_USER"). Throws ParseError.
void Parse(const std::string& bytes, const std::string& rootName, Key& root);
// The hive text of root: the header, then every key with its values, parents before children,
// subkeys in folded-name order; the root's own line only when the root holds values.
std::string Text(const Key& root, const std::string& rootName);

// Narrow text (UTF-8, other bytes kept) to UTF-16LE bytes and back; any narrow text comes back
// byte for byte. An odd last byte of UTF-16 cannot be a unit and is dropped.
std::string NarrowToUtf16(const std::string& s);
std::string Utf16ToNarrow(const std::string& s);

} // namespace hive
