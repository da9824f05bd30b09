/*
 * Implements TRegistry over two file-backed hives, one per root, kept in g_hives and guarded by
 * the single g_mutex. Each call resolves its key names outside the lock, then under the lock calls
 * Acquire, which rebuilds the hive::Store when its path changed and refreshes it from disk,
 * throwing on a damaged file. Reads copy the value out under the lock and check its type and size
 * afterwards. Writes change the in-memory key and Save the whole hive before returning. The open
 * key is kept only as a list of names, found again on every call, so a key removed elsewhere
 * simply reads as missing.
 */
#include "registry.h"

#include "configdir.h"
#include "registrystore.h"

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// The order matches the indices returned by RootIndex: 0 is the user hive, 1 the machine hive.
const char* const kRootNames[2] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

int RootIndex(HKEY root) {
    if (root == HKEY_CURRENT_USER) return 0;
    if (root == HKEY_LOCAL_MACHINE) return 1;
    return -1;
}

// Guards g_hives and g_paths; every hive access below happens while it is held.
std::mutex g_mutex;
std::unique_ptr<hive::Store> g_hives[2]; // nullptr: nothing read yet
std::string g_paths[2];                  // overrides; empty: the default place

std::string DefaultPath(int i) {
    if (i == 1) return "/var/lib/ionarvo/machine.reg";
    // No config folder known at all (no HOME, no password entry): the root folder's place, where
    // such a user cannot write, so the settings read as absent and nothing lands elsewhere.
    std::string folder = UserConfigFolder();
    if (folder.empty()) folder = "/.config/ionarvo";
    return folder + "/user.reg";
}

// This reads g_paths, so callers hold g_mutex.
std::string PathOf(int i) {
    return g_paths[i].empty() ? DefaultPath(i) : g_paths[i];
}

// The hive of a root, up to date; nullptr for a root that has none. Call under g_mutex.
// Throws ERegistryException for a file that is not a hive.
hive::Store* Acquire(HKEY root) {
    const int i = RootIndex(root);
    if (i < 0) return nullptr;
    std::unique_ptr<hive::Store>& h = g_hives[i];
    const std::string path = PathOf(i);
    // A new store is made on first use and also whenever the resolved path differs from the
    // store's path.
    if (!h || path != h->Path()) {
        // The per-machine hive must stay readable to every user.
        h = std::make_unique<hive::Store>(path, kRootNames[i], i == 0 ? 0600 : 0644,
                                          i == 0 ? 0700 : 0755);
    }
    // Refresh runs on every access, so changes written by another process are seen; a non-empty
    // result describes a damaged file.
    const std::string damage = h->Refresh();
    if (!damage.empty()) throw ERegistryException(damage);
    return h.get();
}

bool ValidName(const std::string& n) {
    // The explicit length 3 keeps the NUL in the set; a plain "\r\n\0" literal would stop before
    // it.
    return n.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

[[noreturn]] void Raise(const char* what, const AnsiString& name) {
    throw ERegistryException(AnsiString(what) + " '" + name + "'");
}

// Lowest byte first. For example, 0x01020304 with 4 bytes gives 04 03 02 01.
std::string LittleEndian(std::uint64_t v, int bytes) {
    std::string data(static_cast<size_t>(bytes), '\0');
    for (int i = 0; i < bytes; ++i)
        data[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return data;
}

// Reads from the last byte down, reversing LittleEndian; only strings of at most 8 bytes fit the
// result.
std::uint64_t FromLittleEndian(const std::string& data) {
    std::uint64_t v = 0;
    for (size_t i = data.size(); i-- > 0;)
        v = (v << 8) | static_cast<unsigned char>(data[i]);
    return v;
}

} // namespace

// An unknown root is ignored. Dropping the store makes the next Acquire open the new path.
void SetRegistryHivePath(HKEY root, const AnsiString& path) {
    const int i = RootIndex(root);
    if (i < 0) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_paths[i] = path;
    g_hives[i].reset();
}

AnsiString RegistryHivePath(HKEY root) {
    const int i = RootIndex(root);
    if (i < 0) return AnsiString();
    std::lock_guard<std::mutex> lock(g_mutex);
    return PathOf(i);
}

// A relative key starts from the open key and a leading '\' starts at the root. Empty segments are
// skipped. For example, with path_ {Software}, "X\\Y\" resolves to {Software, X, Y} and "\X" to
// {X}. An empty Key resolves to the open key itself.
bool TRegistry::Resolve(const AnsiString& Key, std::vector<std::string>& path) const {
    path.clear();
    if (Key.empty() || Key[0] != '\\') path = path_;
    size_t start = 0;
    // Using <= lets the last segment, which has no '\' after it, be read too.
    while (start <= Key.size()) {
        size_t end = Key.find('\\', start);
        if (end == std::string::npos) end = Key.size();
        if (end > start) {
            std::string part = Key.substr(start, end - start);
            if (part.size() > hive::kMaxKeyName || !ValidName(part)) return false;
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

// On any failure path_ is left as it was. Even an existing key opens only when the hive may be
// written. A new key is limited to kMaxDepth names and is saved at once.
bool TRegistry::OpenKey(const AnsiString& Key, bool CanCreate) {
    std::vector<std::string> path;
    if (!Resolve(Key, path)) return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    hive::Store* h = Acquire(root_);
    if (!h) return false;
    if (hive::Find(&h->Root(), path)) {
        if (!h->MayWrite()) return false;
    } else {
        if (!CanCreate || path.size() > hive::kMaxDepth || !h->MayWrite()) return false;
        hive::Create(&h->Root(), path);
        if (!h->Save()) return false;
    }
    path_ = std::move(path);
    return true;
}

// Needs no write access, unlike OpenKey.
bool TRegistry::KeyExists(const AnsiString& Key) {
    std::vector<std::string> path;
    if (!Resolve(Key, path)) return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    hive::Store* h = Acquire(root_);
    return h && hive::Find(&h->Root(), path);
}

bool TRegistry::ValueExists(const AnsiString& Name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    hive::Store* h = Acquire(root_);
    const hive::Key* n = h ? hive::Find(&h->Root(), path_) : nullptr;
    return n && n->Find(Name);
}

bool TRegistry::HasSubKeys() {
    std::lock_guard<std::mutex> lock(g_mutex);
    hive::Store* h = Acquire(root_);
    const hive::Key* n = h ? hive::Find(&h->Root(), path_) : nullptr;
    return n && !n->children.empty();
}

void TRegistry::GetKeyNames(std::vector<AnsiString>& Names) {
    Names.clear();
    std::lock_guard<std::mutex> lock(g_mutex);
    hive::Store* h = Acquire(root_);
    const hive::Key* n = h ? hive::Find(&h->Root(), path_) : nullptr;
    if (!n) return;
    // Names come out in the order of the children map.
    for (const auto& [k, c] : n->children)
        Names.emplace_back(c->name);
}

// Returns silently on every failure: a bad name, a missing source, an existing target, the root as
// target, no write access, or a result deeper than kMaxDepth.
void TRegistry::MoveKey(const AnsiString& OldName, const AnsiString& NewName, bool Delete) {
    std::vector<std::string> from, to;
    if (!Resolve(OldName, from) || !Resolve(NewName, to) || to.empty()) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    hive::Store* h = Acquire(root_);
    if (!h) return;
    const hive::Key* src = hive::Find(&h->Root(), from);
    if (!src || hive::Find(&h->Root(), to) || !h->MayWrite()) return;
    if (to.size() + hive::Height(*src) > hive::kMaxDepth) return;
    // Copy first: the target may lie inside the source.
    hive::Key copy;
    hive::CopyInto(*src, copy);
    hive::CopyInto(copy, *hive::Create(&h->Root(), to));
    // For example, from {A} to {A, B} is inside. Deleting A there would delete the new copy too,
    // so the source is kept.
    const bool inside =
        to.size() > from.size() && std::equal(from.begin(), from.end(), to.begin(),
                                              [](const std::string& a, const std::string& b) {
                                                  return hive::Fold(a) == hive::Fold(b);
                                              });
    if (Delete && !from.empty() && !inside) {
        std::vector<std::string> parent(from.begin(), from.end() - 1);
        // The parent exists because src was found beneath it; children are keyed by folded name.
        hive::Find(&h->Root(), parent)->children.erase(hive::Fold(from.back()));
    }
    h->Save();
}

bool TRegistry::DeleteKey(const AnsiString& Key) {
    std::vector<std::string> path;
    // An empty path would be the root, which cannot be deleted.
    if (!Resolve(Key, path) || path.empty()) return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    hive::Store* h = Acquire(root_);
    if (!h || !hive::Find(&h->Root(), path) || !h->MayWrite()) return false;
    std::vector<std::string> parent(path.begin(), path.end() - 1);
    hive::Find(&h->Root(), parent)->children.erase(hive::Fold(path.back()));
    return h->Save();
}

TRegDataType TRegistry::GetDataType(const AnsiString& Name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    hive::Store* h = Acquire(root_);
    const hive::Key* n = h ? hive::Find(&h->Root(), path_) : nullptr;
    const hive::Value* v = n ? n->Find(Name) : nullptr;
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
    hive::Store* h = Acquire(root_);
    const hive::Key* n = h ? hive::Find(&h->Root(), path_) : nullptr;
    const hive::Value* v = n ? n->Find(Name) : nullptr;
    if (!v) return -1;
    // Clamped so that data over INT_MAX bytes does not overflow the int result.
    return static_cast<int>(std::min<size_t>(v->data.size(), INT_MAX));
}

namespace {

// A copy of the value in the open key; false when it is missing.
bool Lookup(HKEY root, const std::vector<std::string>& path, const AnsiString& name,
            hive::Value& out) {
    std::lock_guard<std::mutex> lock(g_mutex);
    hive::Store* h = Acquire(root);
    const hive::Key* n = h ? hive::Find(&h->Root(), path) : nullptr;
    const hive::Value* v = n ? n->Find(name) : nullptr;
    if (!v) return false;
    out = *v;
    return true;
}

// A fixed-size read: larger data fails to get, any other type or size is the wrong type.
std::string Fixed(HKEY root, const std::vector<std::string>& path, const AnsiString& name,
                  DWORD type, size_t size) {
    hive::Value v;
    if (!Lookup(root, path, name, v) || v.data.size() > size) Raise("Failed to get data for", name);
    // For example, a REG_DWORD of 2 bytes raises "Invalid data type", while one of 8 bytes raises
    // "Failed to get data".
    if (v.type != type || v.data.size() != size) Raise("Invalid data type for", name);
    return v.data;
}

} // namespace

// Unlike the other reads, a missing value returns empty instead of raising; the text is cut at its
// first zero byte.
AnsiString TRegistry::ReadString(const AnsiString& Name) {
    hive::Value v;
    if (!Lookup(root_, path_, Name, v)) return AnsiString();
    if (v.type != REG_SZ && v.type != REG_EXPAND_SZ) Raise("Invalid data type for", Name);
    return AnsiString(v.data.substr(0, v.data.find('\0')));
}

int TRegistry::ReadInteger(const AnsiString& Name) {
    const auto d =
        static_cast<std::uint32_t>(FromLittleEndian(Fixed(root_, path_, Name, REG_DWORD, 4)));
    // The cast through int32 restores the sign. For example, bytes FF FF FF FF read as -1.
    return static_cast<int>(static_cast<std::int32_t>(d));
}

bool TRegistry::ReadBool(const AnsiString& Name) {
    return ReadInteger(Name) != 0;
}

double TRegistry::ReadFloat(const AnsiString& Name) {
    const std::uint64_t bits = FromLittleEndian(Fixed(root_, path_, Name, REG_BINARY, 8));
    double d = 0;
    // The 8 stored bytes are reinterpreted as the double's bit pattern, the reverse of WriteFloat.
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

int TRegistry::ReadBinaryData(const AnsiString& Name, void* Buffer, int BufSize) {
    hive::Value v;
    if (!Lookup(root_, path_, Name, v)) return 0;
    // A null Buffer or a non-positive BufSize leaves no room, so only an empty value can then be
    // read.
    const size_t room = BufSize > 0 && Buffer ? static_cast<size_t>(BufSize) : 0;
    // The size is checked before the type, so an oversized value of the wrong type reports "Failed
    // to get data".
    if (v.data.size() > room) Raise("Failed to get data for", Name);
    if (v.type != REG_BINARY) Raise("Invalid data type for", Name);
    if (!v.data.empty()) std::memcpy(Buffer, v.data.data(), v.data.size());
    return static_cast<int>(v.data.size());
}

void TRegistry::Write(const AnsiString& Name, DWORD type, std::string data) {
    if (!ValidName(Name)) Raise("Failed to set data for", Name);
    std::lock_guard<std::mutex> lock(g_mutex);
    hive::Store* h = Acquire(root_);
    hive::Key* n = h ? hive::Find(&h->Root(), path_) : nullptr;
    // Raises when no key is open at path_, for example after another process deleted it, or when
    // the hive may not be written.
    if (!n || !h->MayWrite()) Raise("Failed to set data for", Name);
    n->Set(Name, type, std::move(data));
    if (!h->Save()) Raise("Failed to set data for", Name);
}

// Texts are stored as a C string: up to the first zero byte, with the terminating zero.
void TRegistry::WriteString(const AnsiString& Name, const AnsiString& Value) {
    Write(Name, REG_SZ, std::string(Value.c_str()) + '\0');
}

void TRegistry::WriteExpandString(const AnsiString& Name, const AnsiString& Value) {
    Write(Name, REG_EXPAND_SZ, std::string(Value.c_str()) + '\0');
}

void TRegistry::WriteInteger(const AnsiString& Name, int Value) {
    // The unsigned cast keeps the two's-complement bits. For example, -1 is stored as FF FF FF FF.
    Write(Name, REG_DWORD, LittleEndian(static_cast<std::uint32_t>(Value), 4));
}

void TRegistry::WriteBool(const AnsiString& Name, bool Value) {
    WriteInteger(Name, Value ? 1 : 0);
}

void TRegistry::WriteFloat(const AnsiString& Name, double Value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &Value, sizeof bits);
    Write(Name, REG_BINARY, LittleEndian(bits, 8));
}

void TRegistry::WriteBinaryData(const AnsiString& Name, const void* Buffer, int BufSize) {
    // A negative size, or a positive size with a null Buffer, is rejected; BufSize 0 stores an
    // empty binary value.
    if (BufSize < 0 || (BufSize > 0 && !Buffer)) Raise("Failed to set data for", Name);
    std::string data;
    if (BufSize > 0) data.assign(static_cast<const char*>(Buffer), static_cast<size_t>(BufSize));
    Write(Name, REG_BINARY, std::move(data));
}
