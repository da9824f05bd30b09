/*
 * Keeps one registry root as a tree of keys, with values and subkeys looked up by ASCII-folded
 * name, and turns that tree into regedit export text and back. Text walks the tree through PutKey
 * and PutValue, choosing a quoted, dword or hex form for each value. Parse first decodes a
 * UTF-16LE file that starts with a byte-order mark and rejects zero bytes; HiveParser then splits
 * the lines and fills the tree, and each value line lands in the key named by the last key line.
 * Hex forms of REG_SZ and REG_EXPAND_SZ pass through NarrowToUtf16 and Utf16ToNarrow, which carry
 * bytes that are not UTF-8 as lone surrogates so the bytes survive a round trip.
 */
#include "registryformat.h"

#include "registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace hive {

namespace {

// Text writes kHeader; Parse accepts either header on the first line, compared after trailing
// blanks are trimmed.
const char kHeader[] = "Windows Registry Editor Version 5.00";
const char kHeader4[] = "REGEDIT4";

} // namespace

// Only A to Z change, so UTF-8 bytes pass through untouched; "Run" and "RUN" both fold to "run"
// and share one entry.
std::string Fold(const std::string& s) {
    std::string f(s);
    for (char& c : f)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return f;
}

// ---- the tree of one hive ----

const Value* Key::Find(const std::string& n) const {
    // The pointer goes into values, so it is valid only until a later Set adds a value, since
    // push_back may move the vector.
    auto it = index.find(Fold(n));
    return it == index.end() ? nullptr : &values[it->second];
}

void Key::Set(const std::string& n, DWORD type, std::string data) {
    // emplace keeps an existing entry, so Set("Name") after Set("NAME") replaces type and data but
    // keeps the first spelling and position.
    auto [it, added] = index.emplace(Fold(n), values.size());
    if (added) values.push_back(Value{n, type, {}});
    Value& v = values[it->second];
    v.type = type;
    v.data = std::move(data);
}

Key* Key::Child(const std::string& n) const {
    // children is keyed by folded name; the subkeys are owned through unique_ptr, which lets a
    // const key hand out a mutable child.
    auto it = children.find(Fold(n));
    return it == children.end() ? nullptr : it->second.get();
}

Key* Key::AddChild(const std::string& n) {
    // operator[] inserts an empty slot on first use; a later spelling that differs only in case
    // returns the same key, which keeps its first name.
    auto& slot = children[Fold(n)];
    if (!slot) {
        slot = std::make_unique<Key>();
        slot->name = n;
    }
    return slot.get();
}

Key* Find(Key* root, const std::vector<std::string>& path) {
    // An empty path returns root itself; the walk stops at the first missing name.
    Key* k = root;
    for (const std::string& c : path) {
        k = k->Child(c);
        if (!k) return nullptr;
    }
    return k;
}

Key* Create(Key* root, const std::vector<std::string>& path) {
    // Never returns nullptr; an empty path gives root.
    Key* k = root;
    for (const std::string& c : path)
        k = k->AddChild(c);
    return k;
}

size_t Height(const Key& k) {
    // A root with child a, which has child b, gives 2.
    size_t h = 0;
    for (const auto& [f, c] : k.children)
        h = std::max(h, 1 + Height(*c));
    return h;
}

void CopyInto(const Key& from, Key& to) {
    // Values of from overwrite those with the same folded name in to, and subkeys merge into
    // existing ones instead of replacing them.
    for (const Value& v : from.values)
        to.Set(v.name, v.type, v.data);
    for (const auto& [f, c] : from.children)
        CopyInto(*c, *to.AddChild(c->name));
}

// ---- text of REG_SZ / REG_EXPAND_SZ in hex(1) / hex(2) form: UTF-16LE, as regedit writes ----
// Bytes that are not UTF-8 travel as the lone surrogates U+DC80..U+DCFF, so any narrow text
// comes back byte for byte.

namespace {

void PutUnit(std::string& out, unsigned u) {
    // Low byte first: UTF-16LE.
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
}

void PutUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

std::string NarrowToUtf16(const std::string& s) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned b = p[i];
        unsigned cp = 0;
        size_t len = 0;
        // A continuation byte must exist and have the form 10xxxxxx.
        auto cont = [&](size_t k) { return i + k < n && (p[i + k] & 0xC0) == 0x80; };
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if (b >= 0xC2 && b <= 0xDF && cont(1)) {
            cp = ((b & 0x1F) << 6) | (p[i + 1] & 0x3F);
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF && cont(1) && cont(2)) {
            cp = ((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            // Overlong forms (below 0x800) and encoded surrogates leave len at 0, so the lead byte
            // is carried alone.
            if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) len = 3;
        } else if (b >= 0xF0 && b <= 0xF4 && cont(1) && cont(2) && cont(3)) {
            cp = ((b & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) |
                 (p[i + 3] & 0x3F);
            // For example, F4 90 80 80 decodes to 0x110000 and is rejected.
            if (cp >= 0x10000 && cp <= 0x10FFFF) len = 4;
        }
        // Only bytes of 0x80 or more reach here, so the unit lies in DC80..DCFF; a stray E9
        // becomes 0xDCE9, written E9 DC. Only one byte is consumed, and the next bytes are
        // examined again.
        if (len == 0) {
            PutUnit(out, 0xDC00 + b);
            ++i;
        } else if (cp >= 0x10000) {
            // U+1F600 gives 0xF600, then 0xD800+0x3D = D83D and 0xDC00+0x200 = DE00.
            cp -= 0x10000;
            PutUnit(out, 0xD800 + (cp >> 10));
            PutUnit(out, 0xDC00 + (cp & 0x3FF));
            i += len;
        } else {
            PutUnit(out, cp);
            i += len;
        }
    }
    return out;
}

std::string Utf16ToNarrow(const std::string& s) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    // Integer division drops an odd last byte.
    const size_t units = s.size() / 2;
    auto unit = [&](size_t k) { return static_cast<unsigned>(p[2 * k] | (p[2 * k + 1] << 8)); };
    for (size_t k = 0; k < units; ++k) {
        const unsigned u = unit(k);
        // A high surrogate counts only when a low one follows; the two are rebuilt into one code
        // point.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 &&
            unit(k + 1) <= 0xDFFF) {
            PutUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00));
            ++k;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out.push_back(static_cast<char>(u - 0xDC00));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            PutUtf8(out, 0xFFFD);
        } else {
            PutUtf8(out, u);
        }
    }
    return out;
}

// ---- writing the hive text ----

namespace {

void PutQuoted(std::string& out, const std::string& s) {
    out.push_back('"');
    for (char c : s) {
        // Only backslash and quote are escaped; Quoted undoes exactly these two.
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

// Texts go in quotes when they end at their one zero byte and hold no line break.
bool Quotable(const std::string& data) {
    // The set is built with length 3 so that the zero byte is in it. The first CR, LF or NUL must
    // be the final byte: "ab\0" passes, while "a\nb\0", "a\0b\0" and "" do not.
    if (data.empty() || data.back() != '\0') return false;
    return data.find_first_of(std::string("\r\n\0", 3)) == data.size() - 1;
}

void PutHex(std::string& out, std::string line, const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    // onLine stops a break before the first byte, so even a long prefix carries at least one byte.
    // Each byte takes 3 columns with its comma, the last takes 2, and lines wrap before passing 78
    // columns with a backslash, continuing indented two spaces.
    bool onLine = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const size_t width = i + 1 < bytes.size() ? 3 : 2;
        if (onLine && line.size() + width > 78) {
            out += line;
            out += "\\\n";
            line = "  ";
        }
        line.push_back(digits[b >> 4]);
        line.push_back(digits[b & 15]);
        if (i + 1 < bytes.size()) line.push_back(',');
        onLine = true;
    }
    out += line;
}

void PutValue(std::string& out, const Value& v) {
    std::string line;
    if (v.name.empty())
        line = "@";
    else
        PutQuoted(line, v.name);
    line.push_back('=');
    // Large enough for "hex(ffffffff):" or "dword:" with eight digits, plus the terminator.
    char prefix[24];
    if (v.type == REG_SZ && Quotable(v.data)) {
        // The terminator is dropped here; ValueLine adds it back.
        PutQuoted(line, v.data.substr(0, v.data.size() - 1));
        out += line;
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        const auto* p = reinterpret_cast<const unsigned char*>(v.data.data());
        // Little-endian. p[3] is cast before the shift by 24 so a byte of 0x80 or more does not
        // overflow int. A dword whose length is not 4 falls through to the generic hex form.
        const unsigned d = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned>(p[3]) << 24);
        std::snprintf(prefix, sizeof prefix, "dword:%08x", d);
        out += line + prefix;
    } else if (v.type == REG_BINARY) {
        PutHex(out, line + "hex:", v.data);
    } else if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
        std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(v.type));
        PutHex(out, line + prefix, NarrowToUtf16(v.data));
    } else {
        // Other types go out as raw bytes under their type number.
        std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(v.type));
        PutHex(out, line + prefix, v.data);
    }
    out.push_back('\n');
}

// A key and its subkeys; the root's own section only when it holds values.
void PutKey(std::string& out, const Key& key, const std::string& path, bool isRoot = false) {
    // Only the top call passes isRoot, so every subkey gets a section even when empty, and empty
    // keys survive a reread.
    if (!isRoot || !key.values.empty()) {
        out += "[" + path + "]\n";
        for (const Value& v : key.values)
            PutValue(out, v);
        out.push_back('\n');
    }
    // Iterating the map gives subkeys in folded-name order.
    for (const auto& [k, c] : key.children)
        PutKey(out, *c, path + "\\" + c->name);
}

} // namespace

std::string Text(const Key& root, const std::string& rootName) {
    std::string out = std::string(kHeader) + "\n\n";
    PutKey(out, root, rootName, true);
    return out;
}

// ---- reading the hive text ----

namespace {

class HiveParser {
public:
    HiveParser(const std::string& text, const std::string& rootName, Key& root)
        : rootName_(rootName), root_(root) {
        // lines_ holds views into text, which must outlive the parser. A UTF-8 byte-order mark is
        // skipped, CR before LF is cut, and a final newline leaves an empty last line.
        size_t start = 0;
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string_view l(text.data() + start, end - start);
            if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
            lines_.push_back(l);
            if (end == text.size()) break;
            start = end + 1;
        }
    }

    void Parse() {
        if (lines_.empty() || (Trim(lines_[0]) != kHeader && Trim(lines_[0]) != kHeader4))
            Fail("no \"" + std::string(kHeader) + "\" header");
        // no_ is a member because HexBytes moves it past continuation lines, and the loop resumes
        // after them.
        for (no_ = 1; no_ < lines_.size(); ++no_) {
            line_ = lines_[no_];
            pos_ = 0;
            SkipBlanks();
            // Blank lines and lines starting with ';' are skipped.
            if (pos_ == line_.size() || line_[pos_] == ';') continue;
            if (line_[pos_] == '[')
                KeyLine();
            else if (line_[pos_] == '"' || line_[pos_] == '@')
                ValueLine();
            else
                Fail("unexpected text");
        }
    }

private:
    // Turns the 0-based no_ into the 1-based line of ParseError.
    [[noreturn]] void Fail(const std::string& reason) { throw ParseError{no_ + 1, reason}; }

    static std::string_view Trim(std::string_view s) {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
            s.remove_suffix(1);
        return s;
    }
    void SkipBlanks() {
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t'))
            ++pos_;
    }
    void ExpectEnd() {
        SkipBlanks();
        if (pos_ != line_.size()) Fail("unexpected text after the value");
    }
    // Compares case-insensitively against a lower-case word, so "DWORD:" matches "dword:"; pos_
    // moves only on a match.
    bool Take(const char* word) {
        const size_t n = std::strlen(word);
        if (line_.size() - pos_ < n) return false;
        for (size_t i = 0; i < n; ++i) {
            char c = line_[pos_ + i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != word[i]) return false;
        }
        pos_ += n;
        return true;
    }
    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // Up to maxDigits hex digits; false when there is none or too many.
    bool HexNumber(size_t maxDigits, unsigned long& value) {
        // Eight digits fit in 32 bits; a ninth makes the result false.
        value = 0;
        size_t digits = 0;
        while (pos_ < line_.size() && HexDigit(line_[pos_]) >= 0) {
            value = value * 16 + static_cast<unsigned long>(HexDigit(line_[pos_++]));
            if (++digits > maxDigits) return false;
        }
        return digits > 0;
    }

    void KeyLine() {
        // pos_ sits on '['. For "  [HKCU\A]", pos_ is 2 and the size is 10, so substr(3, 6) gives
        // "HKCU\A".
        std::string_view inner = Trim(line_);
        if (inner.back() != ']') Fail("key without a closing ']'");
        inner = inner.substr(pos_ + 1, inner.size() - pos_ - 2);
        if (!inner.empty() && inner[0] == '-') Fail("key deletions are not kept in a hive");
        std::vector<std::string> parts;
        size_t start = 0;
        // Splits on backslashes; a line with only the root name gives one part, and key_ becomes
        // the root.
        while (true) {
            const size_t end = inner.find('\\', start);
            parts.emplace_back(inner.substr(
                start, end == std::string_view::npos ? std::string_view::npos : end - start));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        // The first part must match the root name, ignoring ASCII case.
        if (Fold(parts[0]) != Fold(rootName_)) Fail("key outside " + rootName_);
        // Depth counts the parts below the root part.
        if (parts.size() - 1 > kMaxDepth) Fail("keys nested deeper than 512");
        Key* n = &root_;
        for (size_t i = 1; i < parts.size(); ++i) {
            // A doubled or trailing backslash produces an empty part.
            if (parts[i].empty()) Fail("empty key name");
            if (parts[i].size() > kMaxKeyName) Fail("key name longer than 255 bytes");
            // AddChild lets a key that appears again later reuse its node, so the values of both
            // sections merge.
            n = n->AddChild(parts[i]);
        }
        key_ = n;
    }

    // Other backslashes stay literal. Fail throws, so the function never falls off its end.
    std::string Quoted() {
        std::string out;
        ++pos_; // the opening quote
        while (pos_ < line_.size()) {
            const char c = line_[pos_];
            if (c == '\\' && pos_ + 1 < line_.size() &&
                (line_[pos_ + 1] == '\\' || line_[pos_ + 1] == '"')) {
                out.push_back(line_[pos_ + 1]);
                pos_ += 2;
            } else if (c == '"') {
                ++pos_;
                return out;
            } else {
                out.push_back(c);
                ++pos_;
            }
        }
        Fail("text without its closing quote");
    }

    // Comma-separated bytes; a '\' at the end of a line continues on the next.
    std::string HexBytes() {
        std::string out;
        // Alternates between a byte of one or two digits and a comma. "hex:" with nothing after it
        // gives empty data, and a trailing comma at the end fails.
        bool needByte = true;
        while (true) {
            SkipBlanks();
            if (pos_ == line_.size()) {
                if (needByte && !out.empty()) Fail("hex data cut short");
                return out;
            }
            if (line_[pos_] == '\\') {
                ++pos_;
                SkipBlanks();
                if (pos_ != line_.size()) Fail("text after a line continuation");
                // A backslash must end its line. The next line is read by advancing no_, so errors
                // report that line.
                if (no_ + 1 >= lines_.size()) Fail("hex data cut short");
                line_ = lines_[++no_];
                pos_ = 0;
                continue;
            }
            if (needByte) {
                const int hi = HexDigit(line_[pos_]);
                if (hi < 0) Fail("bad hex byte");
                ++pos_;
                int b = hi;
                if (pos_ < line_.size() && HexDigit(line_[pos_]) >= 0)
                    b = b * 16 + HexDigit(line_[pos_++]);
                out.push_back(static_cast<char>(b));
                needByte = false;
            } else if (line_[pos_] == ',') {
                ++pos_;
                needByte = true;
            } else {
                Fail("bad hex byte");
            }
        }
    }

    void ValueLine() {
        // Each value line needs an earlier key line.
        if (!key_) Fail("value before any key");
        std::string name;
        if (line_[pos_] == '@')
            ++pos_;
        else
            name = Quoted();
        SkipBlanks();
        if (pos_ == line_.size() || line_[pos_] != '=') Fail("value without '='");
        ++pos_;
        SkipBlanks();
        if (pos_ < line_.size() && line_[pos_] == '"') {
            std::string text = Quoted();
            ExpectEnd();
            // Quoted REG_SZ data always gets its terminator back, matching what Quotable requires
            // when writing.
            text.push_back('\0');
            key_->Set(name, REG_SZ, std::move(text));
        } else if (Take("dword:")) {
            unsigned long d = 0;
            if (!HexNumber(8, d)) Fail("bad dword");
            ExpectEnd();
            // Stored little-endian in 4 bytes, as PutValue reads it.
            std::string data(4, '\0');
            for (int i = 0; i < 4; ++i)
                data[i] = static_cast<char>((d >> (8 * i)) & 0xFF);
            key_->Set(name, REG_DWORD, std::move(data));
        } else if (Take("hex:")) {
            key_->Set(name, REG_BINARY, HexBytes());
        } else if (Take("hex(")) {
            unsigned long type = 0;
            if (!HexNumber(8, type) || !Take("):")) Fail("bad hex(type)");
            std::string data = HexBytes();
            // Types 1 and 2 are decoded from UTF-16 back to narrow text, reversing what PutValue
            // encoded.
            if (type == REG_SZ || type == REG_EXPAND_SZ) data = Utf16ToNarrow(data);
            key_->Set(name, static_cast<DWORD>(type), std::move(data));
        } else if (pos_ < line_.size() && line_[pos_] == '-') {
            Fail("value deletions are not kept in a hive");
        } else {
            Fail("unknown value type");
        }
    }

    std::vector<std::string_view> lines_;
    // Both are references, so the parser must not outlive the arguments it was given.
    const std::string& rootName_;
    Key& root_;
    Key* key_ = nullptr; // the key the value lines belong to
    size_t no_ = 0;      // 0-based line number
    std::string_view line_;
    size_t pos_ = 0;
};

} // namespace

void Parse(const std::string& bytes, const std::string& rootName, Key& root) {
    // regedit exports UTF-16LE with a byte-order mark; the mark tells it from UTF-8, which
    // cannot begin with FF FE. UTF-16 without the mark is left to fail on its zero bytes.
    std::string decoded;
    // compare with a length of 2 handles input shorter than two bytes, which simply fails to
    // match.
    const bool utf16 = bytes.compare(0, 2, "\xFF\xFE") == 0;
    if (utf16) {
        // The mark takes two bytes, so an even total leaves whole units after it.
        if (bytes.size() % 2 != 0) throw ParseError{0, "UTF-16 text cut inside a character"};
        decoded = Utf16ToNarrow(bytes.substr(2));
    }
    const std::string& text = utf16 ? decoded : bytes;
    // Checked after decoding, so UTF-16 without a mark fails here on its zero bytes.
    if (text.find('\0') != std::string::npos) throw ParseError{0, "binary data in a text file"};
    // root is filled in place; a throw leaves in it whatever was parsed before the failing line.
    HiveParser(text, rootName, root).Parse();
}

} // namespace hive
