// Registry keys and values of the class library, kept in file-backed hives. No Qt.
//
// Each root is one text file in the regedit export format:
//   HKEY_CURRENT_USER   user.reg in UserConfigFolder() (configdir.h; usually
//                       ~/.config/ionarvo/user.reg), /.config/ionarvo/user.reg when the user
//                       has no config folder at all
//   HKEY_LOCAL_MACHINE  /var/lib/ionarvo/machine.reg (an administrator makes the folder and the
//                       file writable for those who may store the per-machine settings)
// The text of a hive is described in registryformat.h, how its file is kept in
// registrystore.h: every call that changes a hive writes the whole file again before it
// returns, replacing it atomically; every call reads the file again first, so changes by
// another process are seen; a file that does not parse is set aside and reported by the call
// that found it. Full access needs both the file and its folder to be writable.
#pragma once

#include "sysutils.h"
#include "windef.h"

#include <vector>

struct HKEY__;
using HKEY = HKEY__*;
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

// Value types as stored.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// The hive file of a root; an empty path restores the default place.
void SetRegistryHivePath(HKEY root, const AnsiString& path);
AnsiString RegistryHivePath(HKEY root);

// Keys are named by paths of names separated by '\'; a path with a leading '\' starts at the
// root, any other at the open key. Names compare without regard to ASCII case. Keys are opened
// for full access only: where the hive's file or folder may not be written, OpenKey fails.
class TRegistry {
public:
    TRegistry() = default;

    HKEY RootKey() const { return root_; }
    // Closes the open key.
    void SetRootKey(HKEY root);

    bool OpenKey(const AnsiString& Key, bool CanCreate);
    // Back to the root; nothing to flush, every write is already on disk.
    void CloseKey();

    bool KeyExists(const AnsiString& Key);
    bool ValueExists(const AnsiString& Name);
    // Of the open key (the root when none is open).
    bool HasSubKeys();
    // The open key's subkey names, in the hive's order (sorted, ignoring ASCII case).
    void GetKeyNames(std::vector<AnsiString>& Names);
    // Fills any string list with Clear() and Add(name).
    template <class Strings> void GetKeyNames(Strings* List) {
        std::vector<AnsiString> names;
        GetKeyNames(names);
        List->Clear();
        for (const AnsiString& n : names)
            List->Add(n);
    }

    // Copies OldName with its values and subkeys, recursively, to NewName when OldName exists
    // and NewName does not; otherwise does nothing. Delete removes OldName afterwards.
    void MoveKey(const AnsiString& OldName, const AnsiString& NewName, bool Delete);
    // Deletes the key with all its subkeys; false when it is missing or may not be written.
    bool DeleteKey(const AnsiString& Key);

    // rdUnknown for a missing value or a type the class library does not name.
    TRegDataType GetDataType(const AnsiString& Name);
    // Bytes stored (texts with their terminating zero); -1 for a missing value.
    int GetDataSize(const AnsiString& Name);

    // The reads raise ERegistryException: "Invalid data type for '<name>'" when the type or
    // size differs from what the read demands, "Failed to get data for '<name>'" when the value
    // is missing or larger than the read takes. The writes raise "Failed to set data for
    // '<name>'" when the value cannot be stored.

    // REG_SZ or REG_EXPAND_SZ, up to the first zero byte, unexpanded; empty when missing.
    AnsiString ReadString(const AnsiString& Name);
    void WriteString(const AnsiString& Name, const AnsiString& Value);
    void WriteExpandString(const AnsiString& Name, const AnsiString& Value);
    // REG_DWORD of 4 bytes, read as signed.
    int ReadInteger(const AnsiString& Name);
    void WriteInteger(const AnsiString& Name, int Value);
    // REG_DWORD; any non-zero value is true; written as 1 or 0.
    bool ReadBool(const AnsiString& Name);
    void WriteBool(const AnsiString& Name, bool Value);
    // REG_BINARY of exactly 8 bytes: an IEEE-754 double, little-endian.
    double ReadFloat(const AnsiString& Name);
    void WriteFloat(const AnsiString& Name, double Value);
    // REG_BINARY of at most BufSize bytes; returns the bytes read (0 when missing).
    int ReadBinaryData(const AnsiString& Name, void* Buffer, int BufSize);
    void WriteBinaryData(const AnsiString& Name, const void* Buffer, int BufSize);

private:
    void Write(const AnsiString& Name, DWORD type, std::string data);
    // The names of Key from the root; false when a name may not be stored in a hive.
    bool Resolve(const AnsiString& Key, std::vector<std::string>& path) const;

    HKEY root_ = HKEY_CURRENT_USER;
    // Names of the open key from the root; empty: the root itself.
    std::vector<std::string> path_;
};
