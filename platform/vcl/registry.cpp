#include "registry.h"

#include "systime.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// Limits of the Windows registry; a hive beyond them is not one we wrote.
constexpr size_t kMaxDepth = 512;
constexpr size_t kMaxKeyName = 255;
// Far above any settings file; keeps a runaway file from filling memory.
constexpr off_t kMaxHiveBytes = 64 * 1024 * 1024;

const char kHeader[] = "Windows Registry Editor Version 5.00";
const char kHeader4[] = "REGEDIT4";

std::string Fold(const std::string& s) {
    std::string f(s);
    for (char& c : f)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return f;
}

// ---- the tree of one hive ----

struct RegValue {
    std::string name;
    DWORD type = REG_NONE;
    std::string data; // bytes as the narrow interface sees them
};

struct Node {
    std::string name;
    std::vector<RegValue> values;                          // in the order first stored
    std::unordered_map<std::string, size_t> index;         // folded name -> position in values
    std::map<std::string, std::unique_ptr<Node>> children; // folded name -> subkey

    const RegValue* Find(const std::string& n) const {
        auto it = index.find(Fold(n));
        return it == index.end() ? nullptr : &values[it->second];
    }
    void Set(const std::string& n, DWORD type, std::string data) {
        auto [it, added] = index.emplace(Fold(n), values.size());
        if (added) values.push_back(RegValue{n, type, {}});
        RegValue& v = values[it->second];
        v.type = type;
        v.data = std::move(data);
    }
    Node* Child(const std::string& n) const {
        auto it = children.find(Fold(n));
        return it == children.end() ? nullptr : it->second.get();
    }
    Node* AddChild(const std::string& n) {
        auto& slot = children[Fold(n)];
        if (!slot) {
            slot = std::make_unique<Node>();
            slot->name = n;
        }
        return slot.get();
    }
};

Node* FindNode(Node* root, const std::vector<std::string>& path) {
    Node* n = root;
    for (const std::string& c : path) {
        n = n->Child(c);
        if (!n) return nullptr;
    }
    return n;
}

Node* CreateNode(Node* root, const std::vector<std::string>& path) {
    Node* n = root;
    for (const std::string& c : path)
        n = n->AddChild(c);
    return n;
}

size_t Height(const Node& n) {
    size_t h = 0;
    for (const auto& [k, c] : n.children)
        h = std::max(h, 1 + Height(*c));
    return h;
}

void CopyInto(const Node& from, Node& to) {
    for (const RegValue& v : from.values)
        to.Set(v.name, v.type, v.data);
    for (const auto& [k, c] : from.children)
        CopyInto(*c, *to.AddChild(c->name));
}

// ---- text of REG_SZ / REG_EXPAND_SZ in hex(1) / hex(2) form: UTF-16LE, as regedit writes ----
// Bytes that are not UTF-8 travel as the lone surrogates U+DC80..U+DCFF, so any narrow text
// comes back byte for byte.

void PutUnit(std::string& out, unsigned u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
}

std::string NarrowToUtf16(const std::string& s) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned b = p[i];
        unsigned cp = 0;
        size_t len = 0;
        auto cont = [&](size_t k) { return i + k < n && (p[i + k] & 0xC0) == 0x80; };
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if (b >= 0xC2 && b <= 0xDF && cont(1)) {
            cp = ((b & 0x1F) << 6) | (p[i + 1] & 0x3F);
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF && cont(1) && cont(2)) {
            cp = ((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) len = 3;
        } else if (b >= 0xF0 && b <= 0xF4 && cont(1) && cont(2) && cont(3)) {
            cp = ((b & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) |
                 (p[i + 3] & 0x3F);
            if (cp >= 0x10000 && cp <= 0x10FFFF) len = 4;
        }
        if (len == 0) {
            PutUnit(out, 0xDC00 + b);
            ++i;
        } else if (cp >= 0x10000) {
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

// An odd last byte cannot be a UTF-16 unit and is dropped.
std::string Utf16ToNarrow(const std::string& s) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t units = s.size() / 2;
    auto unit = [&](size_t k) { return static_cast<unsigned>(p[2 * k] | (p[2 * k + 1] << 8)); };
    for (size_t k = 0; k < units; ++k) {
        const unsigned u = unit(k);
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

void PutQuoted(std::string& out, const std::string& s) {
    out.push_back('"');
    for (char c : s) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

// Texts go in quotes when they end at their one zero byte and hold no line break.
bool Quotable(const std::string& data) {
    if (data.empty() || data.back() != '\0') return false;
    return data.find_first_of(std::string("\r\n\0", 3)) == data.size() - 1;
}

void PutHex(std::string& out, std::string line, const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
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

void PutValue(std::string& out, const RegValue& v) {
    std::string line;
    if (v.name.empty())
        line = "@";
    else
        PutQuoted(line, v.name);
    line.push_back('=');
    char prefix[24];
    if (v.type == REG_SZ && Quotable(v.data)) {
        PutQuoted(line, v.data.substr(0, v.data.size() - 1));
        out += line;
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        const auto* p = reinterpret_cast<const unsigned char*>(v.data.data());
        const unsigned d = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned>(p[3]) << 24);
        std::snprintf(prefix, sizeof prefix, "dword:%08x", d);
        out += line + prefix;
    } else if (v.type == REG_BINARY) {
        PutHex(out, line + "hex:", v.data);
    } else if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
        std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(v.type));
        PutHex(out, line + prefix, NarrowToUtf16(v.data));
    } else {
        std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(v.type));
        PutHex(out, line + prefix, v.data);
    }
    out.push_back('\n');
}

void PutKey(std::string& out, const Node& n, const std::string& path) {
    out += "[" + path + "]\n";
    for (const RegValue& v : n.values)
        PutValue(out, v);
    out.push_back('\n');
    for (const auto& [k, c] : n.children)
        PutKey(out, *c, path + "\\" + c->name);
}

std::string HiveText(const Node& root, const std::string& rootName) {
    std::string out = std::string(kHeader) + "\n\n";
    if (!root.values.empty()) {
        out += "[" + rootName + "]\n";
        for (const RegValue& v : root.values)
            PutValue(out, v);
        out.push_back('\n');
    }
    for (const auto& [k, c] : root.children)
        PutKey(out, *c, rootName + "\\" + c->name);
    return out;
}

// ---- reading the hive text ----

struct ParseError {
    size_t line;
    std::string reason;
};

class HiveParser {
public:
    HiveParser(const std::string& text, const std::string& rootName, Node& root)
        : rootName_(rootName), root_(root) {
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
        for (no_ = 1; no_ < lines_.size(); ++no_) {
            line_ = lines_[no_];
            pos_ = 0;
            SkipBlanks();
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
        value = 0;
        size_t digits = 0;
        while (pos_ < line_.size() && HexDigit(line_[pos_]) >= 0) {
            value = value * 16 + static_cast<unsigned long>(HexDigit(line_[pos_++]));
            if (++digits > maxDigits) return false;
        }
        return digits > 0;
    }

    void KeyLine() {
        std::string_view inner = Trim(line_);
        if (inner.back() != ']') Fail("key without a closing ']'");
        inner = inner.substr(pos_ + 1, inner.size() - pos_ - 2);
        if (!inner.empty() && inner[0] == '-') Fail("key deletions are not kept in a hive");
        std::vector<std::string> parts;
        size_t start = 0;
        while (true) {
            const size_t end = inner.find('\\', start);
            parts.emplace_back(inner.substr(
                start, end == std::string_view::npos ? std::string_view::npos : end - start));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        if (Fold(parts[0]) != Fold(rootName_)) Fail("key outside " + rootName_);
        if (parts.size() - 1 > kMaxDepth) Fail("keys nested deeper than 512");
        Node* n = &root_;
        for (size_t i = 1; i < parts.size(); ++i) {
            if (parts[i].empty()) Fail("empty key name");
            if (parts[i].size() > kMaxKeyName) Fail("key name longer than 255 bytes");
            n = n->AddChild(parts[i]);
        }
        key_ = n;
    }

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
            text.push_back('\0');
            key_->Set(name, REG_SZ, std::move(text));
        } else if (Take("dword:")) {
            unsigned long d = 0;
            if (!HexNumber(8, d)) Fail("bad dword");
            ExpectEnd();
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
            if (type == REG_SZ || type == REG_EXPAND_SZ) data = Utf16ToNarrow(data);
            key_->Set(name, static_cast<DWORD>(type), std::move(data));
        } else if (pos_ < line_.size() && line_[pos_] == '-') {
            Fail("value deletions are not kept in a hive");
        } else {
            Fail("unknown value type");
        }
    }

    std::vector<std::string_view> lines_;
    const std::string& rootName_;
    Node& root_;
    Node* key_ = nullptr; // the key the value lines belong to
    size_t no_ = 0;       // 0-based line number
    std::string_view line_;
    size_t pos_ = 0;
};

// ---- the hive files ----

const char* const kRootNames[2] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

int RootIndex(HKEY root) {
    if (root == HKEY_CURRENT_USER) return 0;
    if (root == HKEY_LOCAL_MACHINE) return 1;
    return -1;
}

enum class HiveState { Absent, Loaded, Unreadable };

struct Hive {
    std::string path;
    bool cached = false; // tree and text match the file as last seen
    HiveState state = HiveState::Absent;
    std::string text; // the file's bytes the tree stands for
    std::unique_ptr<Node> root = std::make_unique<Node>();
};

std::mutex g_mutex;
Hive g_hives[2];
std::string g_paths[2]; // overrides; empty: the default place

std::string DefaultPath(int i) {
    if (i == 1) return "/var/lib/ionarvo/machine.reg";
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = getpwuid(getuid());
            home = pw && pw->pw_dir ? pw->pw_dir : "/";
        }
        base = std::string(home) + "/.config";
    }
    return base + "/ionarvo/user.reg";
}

std::string PathOf(int i) {
    return g_paths[i].empty() ? DefaultPath(i) : g_paths[i];
}

std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncFolder(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd); // best effort: the rename is already atomic
    close(fd);
}

bool MayWriteFolder(const std::string& dir) {
    return faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Full access: the hive file and its folder may be written (or, for a hive not yet on disk,
// the nearest folder that exists may receive the rest of the path).
bool MayWrite(const Hive& h) {
    if (h.state == HiveState::Unreadable) return false;
    std::string dir = Folder(h.path);
    if (h.state == HiveState::Loaded)
        return faccessat(AT_FDCWD, h.path.c_str(), W_OK, AT_EACCESS) == 0 && MayWriteFolder(dir);
    while (true) {
        struct stat st {};
        if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) && MayWriteFolder(dir);
        if (errno != ENOENT || dir == "/" || dir == ".") return false;
        dir = Folder(dir);
    }
}

bool MakeFolders(const std::string& dir, mode_t mode) {
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (errno != ENOENT || dir == "/" || dir == ".") return false;
    if (!MakeFolders(Folder(dir), mode)) return false;
    return mkdir(dir.c_str(), mode) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Replaces the hive file whole: temporary file, synced, renamed over it, folder synced.
bool SaveHive(Hive& h, int i) {
    const std::string text = HiveText(*h.root, kRootNames[i]);
    const std::string dir = Folder(h.path);
    if (!MakeFolders(dir, i == 0 ? 0700 : 0755)) return false;
    mode_t mode = i == 0 ? 0600 : 0644; // the per-machine hive must stay readable to all users
    struct stat st {};
    if (stat(h.path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    const size_t slash = h.path.rfind('/');
    const std::string base = slash == std::string::npos ? h.path : h.path.substr(slash + 1);
    std::string tmp = dir + "/." + base + ".tmp-XXXXXX";
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(tmp.c_str(), h.path.c_str()) == 0;
    if (!ok) {
        unlink(tmp.c_str());
        return false;
    }
    SyncFolder(dir);
    h.text = text;
    h.state = HiveState::Loaded;
    h.cached = true;
    return true;
}

// Renames a file that is not a hive out of the way without replacing an earlier one.
bool SetAside(const std::string& path, std::string& aside) {
    SYSTEMTIME t{};
    GetSystemTime(&t);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, ".corrupt-%04u%02u%02uT%02u%02u%02uZ", t.wYear, t.wMonth,
                  t.wDay, t.wHour, t.wMinute, t.wSecond);
    for (int n = 1; n < 1000; ++n) {
        aside = path + stamp + (n > 1 ? "-" + std::to_string(n) : std::string());
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            SyncFolder(Folder(path));
            return true;
        }
        if (errno == EEXIST) continue;
        if (errno != EINVAL) return false;
        // File systems without RENAME_NOREPLACE: look first, then rename.
        struct stat st {};
        if (lstat(aside.c_str(), &st) == 0) continue;
        if (rename(path.c_str(), aside.c_str()) != 0) return false;
        SyncFolder(Folder(path));
        return true;
    }
    errno = EEXIST;
    return false;
}

void Reset(Hive& h, HiveState state) {
    h.root = std::make_unique<Node>();
    h.text.clear();
    h.state = state;
    h.cached = true;
}

// Brings the cached tree up to the file on disk. Throws ERegistryException for a file that is
// not a hive, after setting it aside.
void Refresh(Hive& h, int i) {
    const int fd = open(h.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            if (!h.cached || h.state != HiveState::Absent) Reset(h, HiveState::Absent);
        } else {
            Reset(h, HiveState::Unreadable);
        }
        return;
    }
    struct stat st {};
    std::string bytes;
    std::string reason;
    size_t line = 0;
    bool readable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (readable && st.st_size > kMaxHiveBytes) {
        reason = "larger than 64 MB";
    } else if (readable) {
        bytes.reserve(static_cast<size_t>(st.st_size));
        char buf[65536];
        while (true) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) readable = false;
            if (n <= 0) break;
            bytes.append(buf, static_cast<size_t>(n));
            if (bytes.size() > static_cast<size_t>(kMaxHiveBytes)) {
                reason = "larger than 64 MB";
                break;
            }
        }
    }
    close(fd);
    if (!readable) {
        Reset(h, HiveState::Unreadable);
        return;
    }
    if (reason.empty()) {
        if (h.cached && h.state == HiveState::Loaded && bytes == h.text) return;
        auto root = std::make_unique<Node>();
        try {
            if (bytes.find('\0') != std::string::npos)
                throw ParseError{0, "binary data in a text file"};
            HiveParser(bytes, kRootNames[i], *root).Parse();
            h.root = std::move(root);
            h.text = std::move(bytes);
            h.state = HiveState::Loaded;
            h.cached = true;
            return;
        } catch (const ParseError& e) {
            reason = e.reason;
            line = e.line;
        }
    }
    std::string where = "The registry file '" + h.path + "' is damaged (";
    if (line > 0) where += "line " + std::to_string(line) + ": ";
    where += reason + ")";
    std::string aside;
    if (SetAside(h.path, aside)) {
        Reset(h, HiveState::Absent);
        throw ERegistryException(where + "; it was kept as '" + aside +
                                 "' and a new one is started");
    }
    const std::string why = std::strerror(errno);
    h.cached = false;
    throw ERegistryException(where + " and could not be set aside (" + why +
                             "); it is left unchanged");
}

// The hive of a root, up to date; nullptr for a root that has none. Call under g_mutex.
Hive* Acquire(HKEY root) {
    const int i = RootIndex(root);
    if (i < 0) return nullptr;
    Hive& h = g_hives[i];
    const std::string path = PathOf(i);
    if (path != h.path) {
        h = Hive{};
        h.path = path;
    }
    Refresh(h, i);
    return &h;
}

bool ValidName(const std::string& n) {
    return n.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

[[noreturn]] void Raise(const char* what, const AnsiString& name) {
    throw ERegistryException(AnsiString(what) + " '" + name + "'");
}

std::string LittleEndian(std::uint64_t v, int bytes) {
    std::string data(static_cast<size_t>(bytes), '\0');
    for (int i = 0; i < bytes; ++i)
        data[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return data;
}

std::uint64_t FromLittleEndian(const std::string& data) {
    std::uint64_t v = 0;
    for (size_t i = data.size(); i-- > 0;)
        v = (v << 8) | static_cast<unsigned char>(data[i]);
    return v;
}

} // namespace

void SetRegistryHivePath(HKEY root, const AnsiString& path) {
    const int i = RootIndex(root);
    if (i < 0) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_paths[i] = path;
    g_hives[i] = Hive{};
}

AnsiString RegistryHivePath(HKEY root) {
    const int i = RootIndex(root);
    if (i < 0) return AnsiString();
    std::lock_guard<std::mutex> lock(g_mutex);
    return PathOf(i);
}

bool TRegistry::Resolve(const AnsiString& Key, std::vector<std::string>& path) const {
    path.clear();
    if (Key.empty() || Key[0] != '\\') path = path_;
    size_t start = 0;
    while (start <= Key.size()) {
        size_t end = Key.find('\\', start);
        if (end == std::string::npos) end = Key.size();
        if (end > start) {
            std::string part = Key.substr(start, end - start);
            if (part.size() > kMaxKeyName || !ValidName(part)) return false;
            path.push_back(std::move(part));
        }
        start = end + 1;
    }
    return true;
}

void TRegistry::SetRootKey(HKEY root) {
    root_ = root;
    CloseKey();
}

void TRegistry::CloseKey() {
    path_.clear();
}

bool TRegistry::OpenKey(const AnsiString& Key, bool CanCreate) {
    std::vector<std::string> path;
    if (!Resolve(Key, path)) return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    Hive* h = Acquire(root_);
    if (!h) return false;
    if (FindNode(h->root.get(), path)) {
        if (!MayWrite(*h)) return false;
    } else {
        if (!CanCreate || path.size() > kMaxDepth || !MayWrite(*h)) return false;
        CreateNode(h->root.get(), path);
        if (!SaveHive(*h, RootIndex(root_))) {
            h->cached = false;
            return false;
        }
    }
    path_ = std::move(path);
    return true;
}

bool TRegistry::KeyExists(const AnsiString& Key) {
    std::vector<std::string> path;
    if (!Resolve(Key, path)) return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    Hive* h = Acquire(root_);
    return h && FindNode(h->root.get(), path);
}

bool TRegistry::ValueExists(const AnsiString& Name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Hive* h = Acquire(root_);
    const Node* n = h ? FindNode(h->root.get(), path_) : nullptr;
    return n && n->Find(Name);
}

bool TRegistry::HasSubKeys() {
    std::lock_guard<std::mutex> lock(g_mutex);
    Hive* h = Acquire(root_);
    const Node* n = h ? FindNode(h->root.get(), path_) : nullptr;
    return n && !n->children.empty();
}

void TRegistry::GetKeyNames(std::vector<AnsiString>& Names) {
    Names.clear();
    std::lock_guard<std::mutex> lock(g_mutex);
    Hive* h = Acquire(root_);
    const Node* n = h ? FindNode(h->root.get(), path_) : nullptr;
    if (!n) return;
    for (const auto& [k, c] : n->children)
        Names.emplace_back(c->name);
}

void TRegistry::MoveKey(const AnsiString& OldName, const AnsiString& NewName, bool Delete) {
    std::vector<std::string> from, to;
    if (!Resolve(OldName, from) || !Resolve(NewName, to) || to.empty()) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    Hive* h = Acquire(root_);
    if (!h) return;
    const Node* src = FindNode(h->root.get(), from);
    if (!src || FindNode(h->root.get(), to) || !MayWrite(*h)) return;
    if (to.size() + Height(*src) > kMaxDepth) return;
    // Copy first: the target may lie inside the source.
    Node copy;
    CopyInto(*src, copy);
    CopyInto(copy, *CreateNode(h->root.get(), to));
    const bool inside =
        to.size() > from.size() &&
        std::equal(from.begin(), from.end(), to.begin(),
                   [](const std::string& a, const std::string& b) { return Fold(a) == Fold(b); });
    if (Delete && !from.empty() && !inside) {
        std::vector<std::string> parent(from.begin(), from.end() - 1);
        FindNode(h->root.get(), parent)->children.erase(Fold(from.back()));
    }
    if (!SaveHive(*h, RootIndex(root_))) h->cached = false;
}

bool TRegistry::DeleteKey(const AnsiString& Key) {
    std::vector<std::string> path;
    if (!Resolve(Key, path) || path.empty()) return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    Hive* h = Acquire(root_);
    if (!h || !FindNode(h->root.get(), path) || !MayWrite(*h)) return false;
    std::vector<std::string> parent(path.begin(), path.end() - 1);
    FindNode(h->root.get(), parent)->children.erase(Fold(path.back()));
    if (!SaveHive(*h, RootIndex(root_))) {
        h->cached = false;
        return false;
    }
    return true;
}

TRegDataType TRegistry::GetDataType(const AnsiString& Name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Hive* h = Acquire(root_);
    const Node* n = h ? FindNode(h->root.get(), path_) : nullptr;
    const RegValue* v = n ? n->Find(Name) : nullptr;
    if (!v) return rdUnknown;
    switch (v->type) {
    case REG_SZ:
        return rdString;
    case REG_EXPAND_SZ:
        return rdExpandString;
    case REG_DWORD:
        return rdInteger;
    case REG_BINARY:
        return rdBinary;
    default:
        return rdUnknown;
    }
}

int TRegistry::GetDataSize(const AnsiString& Name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Hive* h = Acquire(root_);
    const Node* n = h ? FindNode(h->root.get(), path_) : nullptr;
    const RegValue* v = n ? n->Find(Name) : nullptr;
    if (!v) return -1;
    return static_cast<int>(std::min<size_t>(v->data.size(), INT_MAX));
}

namespace {

// A copy of the value in the open key; false when it is missing.
bool Lookup(HKEY root, const std::vector<std::string>& path, const AnsiString& name,
            RegValue& out) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Hive* h = Acquire(root);
    const Node* n = h ? FindNode(h->root.get(), path) : nullptr;
    const RegValue* v = n ? n->Find(name) : nullptr;
    if (!v) return false;
    out = *v;
    return true;
}

// A fixed-size read: larger data fails to get, any other type or size is the wrong type.
std::string Fixed(HKEY root, const std::vector<std::string>& path, const AnsiString& name,
                  DWORD type, size_t size) {
    RegValue v;
    if (!Lookup(root, path, name, v) || v.data.size() > size) Raise("Failed to get data for", name);
    if (v.type != type || v.data.size() != size) Raise("Invalid data type for", name);
    return v.data;
}

} // namespace

AnsiString TRegistry::ReadString(const AnsiString& Name) {
    RegValue v;
    if (!Lookup(root_, path_, Name, v)) return AnsiString();
    if (v.type != REG_SZ && v.type != REG_EXPAND_SZ) Raise("Invalid data type for", Name);
    return AnsiString(v.data.substr(0, v.data.find('\0')));
}

int TRegistry::ReadInteger(const AnsiString& Name) {
    const auto d =
        static_cast<std::uint32_t>(FromLittleEndian(Fixed(root_, path_, Name, REG_DWORD, 4)));
    return static_cast<int>(static_cast<std::int32_t>(d));
}

bool TRegistry::ReadBool(const AnsiString& Name) {
    return ReadInteger(Name) != 0;
}

double TRegistry::ReadFloat(const AnsiString& Name) {
    const std::uint64_t bits = FromLittleEndian(Fixed(root_, path_, Name, REG_BINARY, 8));
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

int TRegistry::ReadBinaryData(const AnsiString& Name, void* Buffer, int BufSize) {
    RegValue v;
    if (!Lookup(root_, path_, Name, v)) return 0;
    const size_t room = BufSize > 0 && Buffer ? static_cast<size_t>(BufSize) : 0;
    if (v.data.size() > room) Raise("Failed to get data for", Name);
    if (v.type != REG_BINARY) Raise("Invalid data type for", Name);
    if (!v.data.empty()) std::memcpy(Buffer, v.data.data(), v.data.size());
    return static_cast<int>(v.data.size());
}

void TRegistry::Write(const AnsiString& Name, DWORD type, std::string data) {
    if (!ValidName(Name)) Raise("Failed to set data for", Name);
    std::lock_guard<std::mutex> lock(g_mutex);
    Hive* h = Acquire(root_);
    Node* n = h ? FindNode(h->root.get(), path_) : nullptr;
    if (!n || !MayWrite(*h)) Raise("Failed to set data for", Name);
    n->Set(Name, type, std::move(data));
    if (!SaveHive(*h, RootIndex(root_))) {
        h->cached = false;
        Raise("Failed to set data for", Name);
    }
}

// Texts are stored as a C string: up to the first zero byte, with the terminating zero.
void TRegistry::WriteString(const AnsiString& Name, const AnsiString& Value) {
    Write(Name, REG_SZ, std::string(Value.c_str()) + '\0');
}

void TRegistry::WriteExpandString(const AnsiString& Name, const AnsiString& Value) {
    Write(Name, REG_EXPAND_SZ, std::string(Value.c_str()) + '\0');
}

void TRegistry::WriteInteger(const AnsiString& Name, int Value) {
    Write(Name, REG_DWORD, LittleEndian(static_cast<std::uint32_t>(Value), 4));
}

void TRegistry::WriteBool(const AnsiString& Name, bool Value) {
    WriteInteger(Name, Value ? 1 : 0);
}

void TRegistry::WriteFloat(const AnsiString& Name, double Value) {
    std::uint64_t bits;
    std::memcpy(&bits, &Value, sizeof bits);
    Write(Name, REG_BINARY, LittleEndian(bits, 8));
}

void TRegistry::WriteBinaryData(const AnsiString& Name, const void* Buffer, int BufSize) {
    if (BufSize < 0 || (BufSize > 0 && !Buffer)) Raise("Failed to set data for", Name);
    std::string data;
    if (BufSize > 0) data.assign(static_cast<const char*>(Buffer), static_cast<size_t>(BufSize));
    Write(Name, REG_BINARY, std::move(data));
}
