// The registry layer against temporary hive files.
#include "registry.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "systime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Settings key of this version; kOld is a sibling version key, used as the source of copies and as
// an older version's key that must outlive the deletion of this one.
const char kKey[] = "\\Software\\Palvenor\\Ionarvo\\1.0";
const char kOld[] = "\\Software\\Palvenor\\Ionarvo\\0.9";
// Header and blank line that every save begins with; the tests check saved text starts with it and
// put it in front of hives they write by hand.
const char kHead[] = "Windows Registry Editor Version 5.00\n\n";

using support::Slurp;
using support::Spit;

// Sorted entry names (files, links and folders alike), so lists compare without depending on
// directory order; a missing folder gives an empty list instead of throwing.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    if (fs::exists(dir))
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// UTF-8 text as UTF-16LE bytes, as Windows tools write it.
std::string Utf16(const std::string& utf8) {
    // Expects well-formed UTF-8: continuation bytes are not checked, and the tests pass it only
    // such text.
    std::string out;
    auto put = [&](unsigned u) {
        // Low byte first, giving little-endian order; every code unit adds two bytes, so the
        // output length is always even.
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The sequence length comes from the lead byte alone: below 0x80 one byte, below 0xE0 two,
        // below 0xF0 three, otherwise four.
        const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte: 0x7F >> 2 = 0x1F for two bytes, 0x0F
        // for three, 0x07 for four. For C3 A9: 0xC3 & 0x1F = 0x03, then (0x03 << 6) | (0xA9 &
        // 0x3F) = 0xE9.
        unsigned cp = len == 1 ? b : b & (0x7F >> len);
        for (size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        // Code points above 0xFFFF become a surrogate pair. For 0x10400: 0x10400 - 0x10000 =
        // 0x400, giving high 0xD800 + 1 = 0xD801 and low 0xDC00 + 0 = 0xDC00.
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
        i += len;
    }
    return out;
}

// Little-endian byte-order mark. Joined to a std::string as a C string, it adds just its two
// bytes.
const char kBom16[] = "\xFF\xFE";

// The message of the registry error a call raises, or "" when it raises none.
std::string ErrorOf(const std::function<void()>& call) {
    // Only ERegistryException is caught; any other exception escapes and fails the test, so a test
    // cannot mistake it for a registry error.
    try {
        call();
    } catch (const ERegistryException& e) {
        return e.Message;
    }
    return "";
}

// Each test gets its own temporary folder, hive paths pointing inside it, and a fixed system
// clock.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // Both hives sit in subfolders that do not exist yet, so the first save has to create its
        // folder as well as its file.
        user_ = dir_ / "user" / "user.reg";
        machine_ = dir_ / "machine" / "machine.reg";
        Reload();
        // A fixed clock makes the name under which a damaged hive is set aside predictable; every
        // ".corrupt-" suffix the tests expect comes from this time.
        SetSystemTimeSource([](SYSTEMTIME* t) { *t = SYSTEMTIME{2024, 5, 5, 17, 10, 30, 0, 0}; });
    }
    void TearDown() override {
        // Restores the real clock and clears the path overrides, which the first test shows fall
        // back to the default locations.
        SetSystemTimeSource({});
        SetRegistryHivePath(HKEY_CURRENT_USER, "");
        SetRegistryHivePath(HKEY_LOCAL_MACHINE, "");
    }
    // A user hive with one short value, which a save of a longer one outgrows.
    void SaveSmallHive() {
        // The TRegistry ends with the function. Callers use ASSERT_NO_FATAL_FAILURE because a
        // failed ASSERT here returns only from this helper. The small size also sets the file-size
        // limits used below: size + 40 lets a new save start but not finish.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString("Station Name", "OLD");
    }
    // Forgets what the layer holds, so the next call parses the files again.
    void Reload() {
        // Setting a path again discards what the layer had parsed, so the next call reads the file
        // afresh and the tests can prove values reached disk.
        SetRegistryHivePath(HKEY_CURRENT_USER, user_.string());
        SetRegistryHivePath(HKEY_LOCAL_MACHINE, machine_.string());
    }

    // Declared before dir_ so it is built first; dir_'s initializer calls temp_.Path().
    support::TempDir temp_{"ionarvo-reg-"};
    fs::path dir_ = temp_.Path(), user_, machine_;
};

TEST_F(Registry, HivePathsAreOverridableAndDefaultUnderTheConfigFolder) {
    EXPECT_EQ(RegistryHivePath(HKEY_CURRENT_USER), user_.string());
    SetRegistryHivePath(HKEY_CURRENT_USER, "");
    // The variable is saved and restored by hand. EXPECT_EQ does not return, so the restore runs
    // even when the check fails.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string keep = xdg ? xdg : "";
    setenv("XDG_CONFIG_HOME", "/home/op/.cfg", 1);
    // With no override, the user hive is XDG_CONFIG_HOME/ionarvo/user.reg.
    EXPECT_EQ(RegistryHivePath(HKEY_CURRENT_USER), "/home/op/.cfg/ionarvo/user.reg");
    if (xdg)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    SetRegistryHivePath(HKEY_LOCAL_MACHINE, "");
    EXPECT_EQ(RegistryHivePath(HKEY_LOCAL_MACHINE), "/var/lib/ionarvo/machine.reg");
}

TEST_F(Registry, KeysAreOpenedCreatedListedAndDeleted) {
    TRegistry reg;
    EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
    // Opening a missing key without create fails and must not write a hive file.
    EXPECT_FALSE(reg.OpenKey(kKey, false));
    EXPECT_FALSE(fs::exists(user_)) << "opening without creating writes nothing";

    ASSERT_TRUE(reg.OpenKey(kKey, true));
    EXPECT_TRUE(fs::exists(user_));
    EXPECT_FALSE(reg.HasSubKeys());
    // Key names match without regard to case, and a trailing backslash is accepted.
    EXPECT_TRUE(reg.KeyExists("\\software\\PALVENOR\\ionarvo\\1.0")) << "names ignore case";
    EXPECT_TRUE(reg.KeyExists("\\Software\\Palvenor\\"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Palvenor\\Ionarvo\\2.0"));

    // Relative names start at the open key.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Palvenor\\Ionarvo", false));
    // The keys are made through other TRegistry objects and reg must still see them, so every
    // instance works on the same hive. "0.9\\Sub" also creates 0.9 on the way.
    for (const char* k : {"beta", "0.9\\Sub", "0.5", "0.90"}) {
        TRegistry other;
        ASSERT_TRUE(other.OpenKey("\\Software\\Palvenor\\Ionarvo", false));
        ASSERT_TRUE(other.OpenKey(k, true)) << k;
    }
    EXPECT_TRUE(reg.KeyExists("0.9\\sub"));
    EXPECT_TRUE(reg.HasSubKeys());
    std::vector<AnsiString> names;
    reg.GetKeyNames(names);
    // Names come back in byte order, so "0.9" sorts before "0.90" and digits before letters.
    EXPECT_EQ(names, (std::vector<AnsiString>{"0.5", "0.9", "0.90", "1.0", "beta"}));

    // The list starts with a stale entry. Getting five items, not six, shows the overload that
    // takes an object with Clear and Add clears it first.
    struct List {
        std::vector<std::string> items{"stale"};
        void Clear() { items.clear(); }
        void Add(const AnsiString& s) { items.push_back(s); }
    } list;
    reg.GetKeyNames(&list);
    EXPECT_EQ(list.items.size(), 5u);

    // The key is deleted with its subtree. A second delete finds nothing and returns false, and
    // the root itself cannot be deleted.
    EXPECT_TRUE(reg.DeleteKey("0.9")) << "with its subkey";
    EXPECT_FALSE(reg.KeyExists("\\Software\\Palvenor\\Ionarvo\\0.9\\Sub"));
    EXPECT_FALSE(reg.DeleteKey("0.9"));
    EXPECT_FALSE(reg.DeleteKey("\\")) << "the root stays";

    // After a reload the deletion is still there, so it was saved. GetKeyNames into the same
    // vector replaces its contents instead of appending.
    Reload();
    TRegistry again;
    ASSERT_TRUE(again.OpenKey("\\Software\\Palvenor\\Ionarvo", false));
    again.GetKeyNames(names);
    EXPECT_EQ(names, (std::vector<AnsiString>{"0.5", "0.90", "1.0", "beta"}));
    // Once closed, the object stands at the root, so only the top-level key is listed.
    again.CloseKey();
    again.GetKeyNames(names);
    EXPECT_EQ(names, (std::vector<AnsiString>{"Software"}));

    // The two roots are separate hives.
    again.SetRootKey(HKEY_LOCAL_MACHINE);
    // Looking in the empty machine hive finds nothing and, as with the user hive, creates no file.
    EXPECT_FALSE(again.KeyExists("\\Software"));
    EXPECT_FALSE(again.OpenKey(kKey, false));
    EXPECT_FALSE(fs::exists(machine_));
}

TEST_F(Registry, EveryValueTypeRoundTripsThroughTheFile) {
    // The negative entry ends as ff,ff,ff,ff in the file, showing binary data is written byte for
    // byte in memory order.
    const std::int32_t periods[] = {300, 314, 346, -1};
    // Quotes, a backslash and a non-ASCII character must all be escaped or kept in the quoted text
    // form.
    const std::string station = "G4 \"Q\" C:\\dir \xC3\xA9";
    // An expand string that is not valid UTF-8 must come back byte for byte through its UTF-16 hex
    // form.
    const std::string odd = "caf\xE9 \xFF\xFE%PATH%"; // not UTF-8
    // 100 bytes of (i * 7) mod 256 make a hex line too long for one line, which is why the ",\\\n
    // " continuation is expected.
    std::string blob(100, '\0');
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<char>(i * 7);
    {
        // This instance ends inside the block; the next opens without create, so the key has to
        // outlive the object that made it. The empty name is the default value, written as @.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString("Station Name", station);
        reg.WriteString("", "default");
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    reg.WriteExpandString("Path", "%HOME%\\x");
    reg.WriteExpandString("Odd", odd);
    // A line break cannot sit in a quoted text line, so this value is saved as hex(1) and still
    // reads back as a string.
    reg.WriteString("Broken", "a\r\nb");
    reg.WriteInteger("Time Ref", 42);
    reg.WriteInteger("RMC Offset", -3);
    reg.WriteBool("PPS Falling", true);
    reg.WriteFloat("Rx Delay", 12.5);
    reg.WriteBinaryData("Sounder Periods", periods, sizeof periods);
    reg.WriteBinaryData("Empty", nullptr, 0);
    reg.WriteBinaryData("Blob", blob.data(), static_cast<int>(blob.size()));
    reg.WriteString("Name \"q\" \\ \xC3\xA9", "v");
    // Matches "Time Ref" without regard to case and overwrites it; the file keeps the first
    // spelling with the new value 7.
    reg.WriteInteger("time ref", 7); // the same value: names ignore case

    const std::string text = Slurp(user_);
    EXPECT_EQ(text.rfind(kHead, 0), 0u);
    for (const char* line : {
             "[HKEY_CURRENT_USER\\Software\\Palvenor\\Ionarvo\\1.0]\n",
             "\n\"Station Name\"=\"G4 \\\"Q\\\" C:\\\\dir \xC3\xA9\"\n",
             "\n@=\"default\"\n",
             "\n\"Path\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,5c,00,78,00,00,00\n",
             "\n\"Time Ref\"=dword:00000007\n",
             "\n\"RMC Offset\"=dword:fffffffd\n",
             "\n\"PPS Falling\"=dword:00000001\n",
             "\n\"Rx Delay\"=hex:00,00,00,00,00,00,29,40\n",
             "\n\"Sounder Periods\"=hex:2c,01,00,00,3a,01,00,00,5a,01,00,00,ff,ff,ff,ff\n",
             "\n\"Empty\"=hex:\n",
             "\n\"Broken\"=hex(1):61,00,0d,00,0a,00,62,00,00,00\n",
             "\n\"Name \\\"q\\\" \\\\ \xC3\xA9\"=\"v\"\n",
             ",\\\n  ",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    // No saved line passes 80 characters; long hex data wraps onto continuation lines.
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);)
        EXPECT_LE(l.size(), 80u) << l;

    Reload();
    TRegistry back;
    ASSERT_TRUE(back.OpenKey(kKey, false));
    EXPECT_EQ(back.ReadString("Station Name"), station);
    EXPECT_EQ(back.ReadString(""), "default");
    EXPECT_EQ(back.ReadString("Path"), "%HOME%\\x") << "not expanded";
    EXPECT_EQ(back.ReadString("Odd"), odd) << "byte for byte";
    EXPECT_EQ(back.ReadString("Broken"), "a\r\nb");
    EXPECT_EQ(back.ReadInteger("TIME REF"), 7);
    EXPECT_EQ(back.ReadInteger("RMC Offset"), -3);
    EXPECT_TRUE(back.ReadBool("PPS Falling"));
    EXPECT_EQ(back.ReadFloat("Rx Delay"), 12.5);
    std::int32_t got[4] = {};
    // Four int32 values are 16 bytes; the read returns the number of bytes copied.
    EXPECT_EQ(back.GetDataSize("Sounder Periods"), 16);
    EXPECT_EQ(back.ReadBinaryData("Sounder Periods", got, sizeof got), 16);
    EXPECT_EQ(std::memcmp(got, periods, sizeof got), 0);
    EXPECT_EQ(back.ReadBinaryData("Empty", got, 0), 0);
    std::string blobBack(100, '\0');
    EXPECT_EQ(back.ReadBinaryData("Blob", blobBack.data(), 100), 100);
    EXPECT_EQ(blobBack, blob);
    EXPECT_EQ(back.ReadString("Name \"q\" \\ \xC3\xA9"), "v");

    EXPECT_EQ(back.GetDataType("Station Name"), rdString);
    EXPECT_EQ(back.GetDataType("Path"), rdExpandString);
    EXPECT_EQ(back.GetDataType("Time Ref"), rdInteger);
    EXPECT_EQ(back.GetDataType("Rx Delay"), rdBinary);
    EXPECT_EQ(back.GetDataType("Missing"), rdUnknown);
    // A string's size counts its terminating zero byte: length + 1.
    EXPECT_EQ(back.GetDataSize("Station Name"), static_cast<int>(station.size()) + 1);
    // A missing value reports size -1 and type rdUnknown, and ReadString gives an empty string
    // instead of throwing.
    EXPECT_EQ(back.GetDataSize("Missing"), -1);
    EXPECT_FALSE(back.ValueExists("Missing"));
    EXPECT_EQ(back.ReadString("Missing"), "");

    // Written again, the file is the same: nothing is lost or changed on the way.
    back.WriteInteger("Time Ref", 7);
    // Writing an equal value gives the same bytes as before, so parsing and saving lose nothing
    // and the saved form is fixed.
    EXPECT_EQ(Slurp(user_), text);
}

TEST_F(Registry, NamesThatCannotBeStoredAreRefused) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    const std::string before = Slurp(user_);
    // A name with a line break throws instead of being stored.
    EXPECT_EQ(ErrorOf([&] { reg.WriteString("Two\nLines", "x"); }),
              "Failed to set data for 'Two\nLines'");
    // A key name with a carriage return, or of 256 bytes (one past the 255 limit), is refused by
    // returning false.
    EXPECT_FALSE(reg.OpenKey("Bad\rKey", true));
    EXPECT_FALSE(reg.OpenKey(std::string(256, 'k'), true));
    // A negative size throws. The file check below shows no refused call reached the disk.
    EXPECT_EQ(ErrorOf([&] { reg.WriteBinaryData("Neg", "x", -1); }),
              "Failed to set data for 'Neg'");
    EXPECT_EQ(Slurp(user_), before);

    // Nesting is held to the registry's 512 levels.
    std::string deep;
    // 512 levels is exactly the limit. The open key is then 512 deep, so opening a relative name
    // below it would make level 513 and is refused.
    for (int i = 0; i < 512; ++i)
        deep += "\\k";
    EXPECT_TRUE(reg.OpenKey(deep, true));
    EXPECT_FALSE(reg.OpenKey("one more", true));
    Reload();
    EXPECT_TRUE(TRegistry().KeyExists(deep));
}

// A hive written by hand: each value read as the settings read it.
TEST_F(Registry, ReadsDemandTheTypeAndSizeWritten) {
    // Values written in every type and size that the reads below must sort into success or the two
    // error messages.
    Spit(user_, std::string(kHead) + "[HKEY_CURRENT_USER\\Software\\Palvenor\\Ionarvo\\1.0]\n" +
                    "\"Short Text\"=\"300\"\n"
                    "\"Long Text\"=\"12345\"\n"
                    "\"Four\"=hex:00,00,80,3f\n"
                    "\"Sixteen\"=hex:00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00\n"
                    "\"Dword\"=dword:0000012c\n"
                    "\"Short Dword\"=hex(4):2c,01\n"
                    "\"Six\"=hex:2c,01,00,00,3a,01\n"
                    "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\n"
                    "\"Zero Inside\"=hex(1):61,00,00,00,62,00,00,00\n"
                    "\"Empty Text\"=hex(1):\n"
                    "\"Multi\"=hex(7):61,00,00,00,00,00\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    char buf[8];
    struct Case {
        const char* name;
        std::function<void()> read;
        const char* error;
    };
    // In these cases, data larger than the reader takes gives "Failed to get data" before its type
    // is looked at: Long Text is 6 bytes for a 4-byte integer, and Short Text is 4 bytes for a
    // 0-byte buffer. Data that fits but has the wrong type or size gives "Invalid data type":
    // Short Dword has 2 bytes, and Four has 4 binary bytes for a float. A missing value gives
    // "Failed to get data" for integer and float reads.
    const Case cases[] = {
        {"Short Text", [&] { reg.ReadInteger("Short Text"); }, "Invalid data type for"},
        {"Long Text", [&] { reg.ReadInteger("Long Text"); }, "Failed to get data for"},
        {"Four", [&] { reg.ReadFloat("Four"); }, "Invalid data type for"},
        {"Sixteen", [&] { reg.ReadFloat("Sixteen"); }, "Failed to get data for"},
        {"Dword", [&] { reg.ReadFloat("Dword"); }, "Invalid data type for"},
        {"Dword", [&] { reg.ReadString("Dword"); }, "Invalid data type for"},
        {"Dword", [&] { reg.ReadBinaryData("Dword", buf, 4); }, "Invalid data type for"},
        {"Short Dword", [&] { reg.ReadInteger("Short Dword"); }, "Invalid data type for"},
        {"Four", [&] { reg.ReadInteger("Four"); }, "Invalid data type for"},
        {"Six", [&] { reg.ReadBinaryData("Six", buf, 4); }, "Failed to get data for"},
        {"Short Text", [&] { reg.ReadBinaryData("Short Text", buf, 0); }, "Failed to get data for"},
        {"Multi", [&] { reg.ReadString("Multi"); }, "Invalid data type for"},
        {"Missing", [&] { reg.ReadInteger("Missing"); }, "Failed to get data for"},
        {"Missing", [&] { reg.ReadFloat("Missing"); }, "Failed to get data for"},
    };
    // The message is exactly the prefix followed by the quoted value name.
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.read), std::string(c.error) + " '" + c.name + "'") << c.name;

    EXPECT_EQ(reg.ReadInteger("Dword"), 300);
    EXPECT_EQ(reg.ReadString("Expand"), "%A%");
    // A string read ends at its first zero byte, so "b" after the inner zero is dropped.
    EXPECT_EQ(reg.ReadString("Zero Inside"), "a") << "text ends at its first zero byte";
    EXPECT_EQ(reg.ReadString("Empty Text"), "");
    // Binary reads into a larger buffer return the real size: 6 of the 8 bytes.
    EXPECT_EQ(reg.GetDataSize("Six"), 6);
    EXPECT_EQ(reg.ReadBinaryData("Six", buf, 8), 6);
    // Unlike the integer and float reads, a binary read of a missing value returns 0 and does not
    // throw.
    EXPECT_EQ(reg.ReadBinaryData("Missing", buf, 8), 0);
}

TEST_F(Registry, CopyingAKeyTakesValuesAndSubkeysAndKeepsTheSource) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kOld, true));
    reg.WriteString("Station Name", "OLD");
    reg.WriteFloat("Rx Freq", 7100.5);
    reg.WriteExpandString("Where", "%X%");
    // Relative to the open kOld, both levels of the nested key are created.
    ASSERT_TRUE(reg.OpenKey("Deeper\\Still", true));
    reg.WriteInteger("Level", 3);

    // With false the key is copied, so the source kOld is still there afterwards.
    reg.MoveKey(kOld, kKey, false);
    reg.CloseKey();
    // The reload proves the copy, including the expand-string type and the nested key, was saved.
    Reload();
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.ReadString("Station Name"), "OLD");
    EXPECT_EQ(reg.ReadFloat("Rx Freq"), 7100.5);
    EXPECT_EQ(reg.GetDataType("Where"), rdExpandString);
    ASSERT_TRUE(reg.OpenKey("Deeper\\Still", false));
    EXPECT_EQ(reg.ReadInteger("Level"), 3);
    EXPECT_TRUE(reg.KeyExists(kOld));

    // An existing target is left as it is.
    ASSERT_TRUE(reg.OpenKey(kOld, false));
    // A target that already exists is neither overwritten nor merged: it keeps "OLD".
    reg.WriteString("Station Name", "CHANGED");
    reg.MoveKey(kOld, kKey, false);
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.ReadString("Station Name"), "OLD");

    // A missing source creates nothing, also under the other root.
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // A missing source in the empty machine hive creates neither the target nor the hive file.
    reg.MoveKey(kOld, kKey, false);
    EXPECT_FALSE(reg.KeyExists(kKey));
    EXPECT_FALSE(fs::exists(machine_));
    ASSERT_TRUE(reg.OpenKey(kOld, true));
    reg.WriteFloat("Sample Rate", 11025.3);
    reg.MoveKey(kOld, kKey, false);
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.ReadFloat("Sample Rate"), 11025.3);

    // Into itself, and moved rather than copied.
    reg.MoveKey("\\Software", "\\Software\\Inner", false);
    EXPECT_TRUE(reg.KeyExists("\\Software\\Inner\\Palvenor\\Ionarvo\\0.9"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Inner\\Inner"));
    // With true the source is removed after the copy. The moved tree includes the 1.0 key copied
    // into the machine hive above.
    reg.MoveKey("\\Software\\Inner", "\\Elsewhere", true);
    EXPECT_TRUE(reg.KeyExists("\\Elsewhere\\Palvenor\\Ionarvo\\1.0"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Inner"));
}

// Keys of an older version keep their parents when this version's keys are removed.
TEST_F(Registry, DeletingThisVersionLeavesParentsThatHoldOlderOnes) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kOld, true));
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    // This deletes the key that is currently open; its parent stays because kOld still lies under
    // it.
    EXPECT_TRUE(reg.DeleteKey(kKey));
    ASSERT_TRUE(reg.OpenKey("\\Software\\Palvenor\\Ionarvo", false));
    EXPECT_TRUE(reg.HasSubKeys());
    ASSERT_TRUE(reg.OpenKey(kOld, false));
    ASSERT_TRUE(reg.DeleteKey(kOld));
    // After its open key is deleted, the object finds no subkeys and refuses writes instead of
    // recreating the key.
    EXPECT_FALSE(reg.HasSubKeys()) << "the open key is gone";
    EXPECT_EQ(ErrorOf([&] { reg.WriteString("x", "y"); }), "Failed to set data for 'x'");
    ASSERT_TRUE(reg.OpenKey("\\Software\\Palvenor\\Ionarvo", false));
    // Deleting the last child leaves the empty parent in place; parents go only when deleted by
    // name.
    EXPECT_FALSE(reg.HasSubKeys());
    EXPECT_TRUE(reg.DeleteKey("\\Software\\Palvenor"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Palvenor"));
    // Deleting a key removes only that key and its subtree; the key above it stays.
    EXPECT_TRUE(reg.KeyExists("\\Software"));
}

TEST_F(Registry, ChangesByAnotherProgramAreSeen) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString("Station Name", "MINE");
    // The file is edited behind the layer's back, with no Reload; the next read must see the
    // change.
    std::string text = Slurp(user_);
    text.replace(text.find("MINE"), 4, "THEIRS");
    Spit(user_, text);
    EXPECT_EQ(reg.ReadString("Station Name"), "THEIRS");
    // Once the file is gone, its keys are gone too: the value is missing and a write fails instead
    // of bringing the key back.
    fs::remove(user_);
    EXPECT_FALSE(reg.ValueExists("Station Name"));
    EXPECT_EQ(ErrorOf([&] { reg.WriteString("Station Name", "x"); }),
              "Failed to set data for 'Station Name'")
        << "the key went with the file";
}

// One damaged-file case: a label for the trace, the exact file bytes, and a piece of text the
// error must contain.
struct Damage {
    const char* what;
    std::string text;
    const char* reason;
};

// A key header n levels below the root; 513 is one past the limit.
std::string Deep(int levels) {
    std::string k = "[HKEY_CURRENT_USER";
    for (int i = 0; i < levels; ++i)
        k += "\\d";
    return k + "]\n";
}

// A file that is not a hive is reported, kept aside unchanged, and a new hive is started.
TEST_F(Registry, DamagedHivesAreReportedAndKeptAside) {
    // 3000 bytes from a fixed formula, which the table expects to be reported as binary data.
    std::string junk;
    for (int i = 0; i < 3000; ++i)
        junk.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Palvenor\\Ionarvo\\1.0]\n";
    const Damage cases[] = {
        {"binary junk", junk, "binary data in a text file"},
        {"empty file", "", "line 1: no \"Windows Registry Editor Version 5.00\" header"},
        {"other header", "REGEDIT5\n" + key, "line 1: no"},
        {"cut inside a text", kHead + key + "\"Station Name\"=\"G4A", "line 4: text without"},
        {"cut inside hex", kHead + key + "\"Rx Freq\"=hex:00,00,\\\n  00,00,",
         "line 5: hex data cut"},
        {"cut after a continuation", kHead + key + "\"Rx Freq\"=hex:00,\\\n", "hex data cut short"},
        {"value before a key", std::string(kHead) + "\"a\"=\"b\"\n",
         "line 3: value before any key"},
        {"other root", std::string(kHead) + "[HKEY_LOCAL_MACHINE\\Software]\n",
         "key outside HKEY_CURRENT_USER"},
        {"nested too deep", kHead + Deep(513), "keys nested deeper than 512"},
        {"long key name",
         kHead + std::string("[HKEY_CURRENT_USER\\") + std::string(256, 'n') + "]\n",
         "key name longer than 255 bytes"},
        {"empty key name", std::string(kHead) + "[HKEY_CURRENT_USER\\a\\\\b]\n", "empty key name"},
        {"key deletion", std::string(kHead) + "[-HKEY_CURRENT_USER\\Software]\n", "key deletions"},
        {"value deletion", kHead + key + "\"a\"=-\n", "value deletions"},
        {"dword too wide", kHead + key + "\"a\"=dword:123456789\n", "bad dword"},
        {"dword of text", kHead + key + "\"a\"=dword:\"12\"\n", "bad dword"},
        {"unknown type", kHead + key + "\"a\"=qword:1\n", "unknown value type"},
        {"bad hex", kHead + key + "\"a\"=hex:0g\n", "bad hex byte"},
        {"text after value", kHead + key + "\"a\"=\"b\" c\n", "unexpected text after the value"},
        {"stray line", kHead + key + "Station Name=G4\n", "unexpected text"},
        {"UTF-16 without its mark", Utf16(kHead + key), "binary data in a text file"},
        {"UTF-16 big-endian", "\xFE\xFF" + Utf16(kHead + key).substr(1) + '\0',
         "binary data in a text file"},
        {"UTF-16 cut inside a character", kBom16 + Utf16(kHead + key).substr(1),
         "UTF-16 text cut inside a character"},
        {"UTF-16 of no hive", kBom16 + Utf16("REGEDIT5\r\n" + key), "line 1: no"},
        {"UTF-16 holding a zero", kBom16 + Utf16(kHead + key + "\"a\"=\"b") + std::string(2, '\0'),
         "binary data in a text file"},
        {"open key line", std::string(kHead) + "[HKEY_CURRENT_USER\\Software\n", "closing ']'"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case sets aside under the same fixed-clock name, so the previous case's copy is
        // cleared first.
        fs::remove_all(user_.parent_path());
        Spit(user_, c.text);
        Reload();
        TRegistry reg;
        // The first call that needs the hive parses it; the error names the file, the reason and
        // where it was kept.
        const std::string err = ErrorOf([&] { reg.KeyExists(kKey); });
        EXPECT_NE(err.find("The registry file '" + user_.string() + "' is damaged"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        // The file is set aside as its own path plus ".corrupt-" and the fixed clock's stamp.
        const std::string aside = user_.string() + ".corrupt-20240517T103000Z";
        EXPECT_NE(err.find("kept as '" + aside + "'"), std::string::npos) << err;
        // The set-aside copy holds the exact damaged bytes, and the hive path is empty afterwards:
        // the file was moved, not copied.
        EXPECT_EQ(Slurp(aside), c.text);
        EXPECT_FALSE(fs::exists(user_));
        // Then a new hive; the damaged one stays as it was.
        EXPECT_FALSE(reg.KeyExists(kKey));
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        EXPECT_EQ(FilesIn(user_.parent_path()),
                  (std::vector<std::string>{"user.reg", "user.reg.corrupt-20240517T103000Z"}));
    }
    // A second damaged file at the same second does not replace the first one kept.
    Spit(user_, "garbage");
    Reload();
    EXPECT_NE(ErrorOf([] { TRegistry().HasSubKeys(); }).find(".corrupt-20240517T103000Z-2'"),
              std::string::npos);
    // The first copy still holds the last case's text.
    EXPECT_EQ(Slurp(user_.string() + ".corrupt-20240517T103000Z"),
              cases[std::size(cases) - 1].text);
}

TEST_F(Registry, UnusualButValidHivesReadCleanly) {
    // Valid but unusual: a UTF-8 mark, the older header, CR LF endings, a comment, extra spaces,
    // upper-case type names, one-digit hex bytes, a key named in another case, and a ']' inside a
    // key name.
    const std::string text = "\xEF\xBB\xBFREGEDIT4\r\n\r\n; written by hand\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Palvenor\\Ionarvo\\1.0]  \r\n"
                             "  \"Station Name\" = \"\\q\\\\\"\r\n"
                             "\"Time Ref\"=DWORD:1\r\n"
                             "\"Rx Delay\"=HEX:0,0,0,0,0,0,\\\r\n   29,40\r\n"
                             "[hkey_current_user\\software\\palvenor\\ionarvo\\1.0\\a]b]\r\n"
                             "\"Odd\"=hex(2):41,00,42\r\n"
                             "\"Lone\"=hex(1):00,d8,41,00,00,00\r\n"
                             "\"Big\"=hex(b):01,02,03,04,05,06,07,08\r\n";
    Spit(user_, text);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    // A backslash before an unknown character is kept with it; "\\\\" gives a single backslash.
    EXPECT_EQ(reg.ReadString("Station Name"), "\\q\\") << "an unknown escape is kept";
    EXPECT_EQ(reg.ReadInteger("Time Ref"), 1);
    EXPECT_EQ(reg.ReadFloat("Rx Delay"), 12.5);
    ASSERT_TRUE(reg.OpenKey("a]b", false));
    // hex(2) data of odd length loses its last byte: 41,00,42 reads as "A".
    EXPECT_EQ(reg.ReadString("Odd"), "A") << "an odd last byte is dropped";
    // The unpaired 00,d8 becomes the UTF-8 replacement character U+FFFD, and the following A is
    // kept.
    EXPECT_EQ(reg.ReadString("Lone"), "\xEF\xBF\xBD"
                                      "A");
    // An unknown type reads as rdUnknown but keeps its size.
    EXPECT_EQ(reg.GetDataType("Big"), rdUnknown);
    EXPECT_EQ(reg.GetDataSize("Big"), 8);
    EXPECT_EQ(Slurp(user_), text) << "reading does not write";
    reg.WriteInteger("New", 1);
    const std::string rewritten = Slurp(user_);
    // On the next save the unknown type is written back as it was, and the string is escaped again
    // in the usual form.
    EXPECT_NE(rewritten.find("\"Big\"=hex(b):01,02,03,04,05,06,07,08\n"), std::string::npos);
    EXPECT_NE(rewritten.find("\"Station Name\"=\"\\\\q\\\\\"\n"), std::string::npos);
}

// regedit's export: UTF-16LE with its byte-order mark and CR LF line ends.
TEST_F(Registry, RegeditsUtf16ExportReadsAsTheSameHive) {
    const std::string text =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Palvenor\\Ionarvo\\1.0]\r\n"
        "\"Station Name\"=\"G4 \xC3\xA9\xE2\x82\xAC \xF0\x9F\x93\xA1\"\r\n"
        "\"Time Ref\"=dword:00000001\r\n"
        "\"Rx Delay\"=hex:00,00,00,00,00,00,29,40\r\n"
        "\"Sounder Periods\"=hex:2c,01,00,00,3a,01,\\\r\n  00,00\r\n"
        "\"Where\"=hex(2):25,00,41,00,25,00,00,00\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Palvenor\\Ionarvo\\1.0\\Sub \xC3\xA9]\r\n"
        "@=\"x\"\r\n"
        "\r\n";
    // The mark followed by the little-endian text is how the export is laid out.
    const std::string exported = kBom16 + Utf16(text);
    Spit(user_, exported);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    // The four-byte character survives as a surrogate pair in the file.
    EXPECT_EQ(reg.ReadString("Station Name"), "G4 \xC3\xA9\xE2\x82\xAC \xF0\x9F\x93\xA1");
    EXPECT_EQ(reg.ReadInteger("Time Ref"), 1);
    EXPECT_EQ(reg.ReadFloat("Rx Delay"), 12.5);
    std::int32_t periods[2] = {};
    // The hex data goes on across a continuation that ends in CR LF.
    EXPECT_EQ(reg.ReadBinaryData("Sounder Periods", periods, sizeof periods), 8);
    EXPECT_EQ(periods[0], 300);
    EXPECT_EQ(periods[1], 314);
    EXPECT_EQ(reg.ReadString("Where"), "%A%");
    EXPECT_EQ(reg.GetDataType("Where"), rdExpandString);
    EXPECT_TRUE(reg.KeyExists("Sub \xC3\xA9"));
    // A valid export is read as it is: the file is unchanged and nothing is set aside.
    EXPECT_EQ(Slurp(user_), exported) << "reading does not write";
    EXPECT_EQ(FilesIn(user_.parent_path()), (std::vector<std::string>{"user.reg"}));

    // The next save writes the usual form, the same as from the hive written in UTF-8.
    reg.WriteInteger("Time Ref", 1);
    const std::string saved = Slurp(user_);
    // The save writes UTF-8 with no mark and LF line ends only.
    EXPECT_EQ(saved.rfind(kHead, 0), 0u) << "UTF-8 without a mark";
    EXPECT_EQ(saved.find('\r'), std::string::npos);
    // The same hive read from UTF-8 text and saved gives the same bytes, so the saved form does
    // not depend on how the hive was read.
    Spit(user_, text);
    Reload();
    TRegistry fromUtf8;
    ASSERT_TRUE(fromUtf8.OpenKey(kKey, false));
    fromUtf8.WriteInteger("Time Ref", 1);
    EXPECT_EQ(Slurp(user_), saved);
}

// Dotfile managers keep the hive elsewhere and link it in: saves go through the link.
TEST_F(Registry, ASaveGoesThroughASymbolicLinkToItsTarget) {
    const fs::path kept = dir_ / "dotfiles" / "ionarvo" / "settings.reg";
    const fs::path hop = dir_ / "dotfiles" / "current.reg";
    Spit(kept, std::string(kHead) + "[HKEY_CURRENT_USER\\Software\\Palvenor\\Ionarvo\\1.0]\n" +
                   "\"Station Name\"=\"OLD\"\n");
    // The save must keep this mode on the target.
    chmod(kept.c_str(), 0640);
    fs::create_directories(user_.parent_path());
    // A relative link target is resolved from the link's own folder.
    fs::create_symlink("ionarvo/settings.reg", hop); // relative to the link's folder
    fs::create_symlink(hop, user_);                  // a chain of two links
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.ReadString("Station Name"), "OLD");
    reg.WriteString("Station Name", "NEW");
    // Both links survive the save and the relative one is not rewritten: only the file at the end
    // of the chain is replaced.
    EXPECT_TRUE(fs::is_symlink(user_));
    EXPECT_TRUE(fs::is_symlink(hop));
    EXPECT_EQ(fs::read_symlink(hop), "ionarvo/settings.reg");
    EXPECT_NE(Slurp(kept).find("\"Station Name\"=\"NEW\""), std::string::npos);
    // Owner read and write plus group read, as set before the save.
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No temporary file is left beside the target or beside the link.
    EXPECT_EQ(FilesIn(kept.parent_path()), (std::vector<std::string>{"settings.reg"}));
    EXPECT_EQ(FilesIn(user_.parent_path()), (std::vector<std::string>{"user.reg"}));
    Reload();
    EXPECT_EQ(reg.ReadString("Station Name"), "NEW");

    // A damaged target is set aside beside itself; the link stays and names a new hive.
    Spit(kept, "garbage");
    Reload();
    const std::string err = ErrorOf([&] { reg.KeyExists(kKey); });
    EXPECT_NE(err.find("kept as '" + kept.string() + ".corrupt-20240517T103000Z'"),
              std::string::npos)
        << err;
    EXPECT_TRUE(fs::is_symlink(user_));
    // The new hive is written to the target through the link, which stays a link.
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    EXPECT_TRUE(fs::is_symlink(user_));
    EXPECT_NE(Slurp(kept).find("[HKEY_CURRENT_USER\\Software\\Palvenor\\Ionarvo\\1.0]"),
              std::string::npos);
    EXPECT_EQ(Slurp(kept.string() + ".corrupt-20240517T103000Z"), "garbage");
}

// A link whose target is not there yet: made where the link points when that folder exists,
// refused like an unwritable hive otherwise.
TEST_F(Registry, ADanglingLinkMakesItsTargetOnlyInAFolderThatExists) {
    const struct {
        const char* target;
        bool made;
    } cases[] = {{"dotfiles/user.reg", true}, {"missing/folder/user.reg", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        fs::remove_all(user_.parent_path());
        fs::remove_all(dir_ / "dotfiles");
        fs::create_directories(dir_ / "dotfiles");
        fs::create_directories(user_.parent_path());
        const fs::path target = dir_ / c.target;
        fs::create_symlink(target, user_);
        Reload();
        TRegistry reg;
        // A link to a missing file reads as an empty hive, not a damaged one.
        EXPECT_FALSE(reg.KeyExists(kKey));
        // OpenKey with create succeeds only when the target's folder exists, and no folder is
        // created for it.
        EXPECT_EQ(reg.OpenKey(kKey, true), c.made);
        EXPECT_TRUE(fs::is_symlink(user_));
        EXPECT_EQ(fs::read_symlink(user_), target);
        EXPECT_EQ(fs::exists(target), c.made);
        EXPECT_EQ(fs::exists(target.parent_path()), c.made) << "no folder is made";
        if (c.made) {
            reg.WriteInteger("Time Ref", 1);
            // A newly made target is readable and writable by its owner only.
            EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_NE(Slurp(target).find("\"Time Ref\"=dword:00000001"), std::string::npos);
        } else {
            EXPECT_EQ(ErrorOf([&] { reg.WriteInteger("Time Ref", 1); }),
                      "Failed to set data for 'Time Ref'");
        }
        // The hive's own folder holds only the link in both cases.
        EXPECT_EQ(FilesIn(user_.parent_path()), (std::vector<std::string>{"user.reg"}));
    }
}

TEST_F(Registry, AHiveOfSeveralMegabytesReadsAndWrites) {
    // 50 bytes of 2a for each key's binary value.
    std::string hex = "2a";
    for (int b = 1; b < 50; ++b)
        hex += ",2a";
    std::string text = kHead;
    // 20000 keys, each with a 100-character string and 50 bytes of data, give more than 5 MiB (5
    // << 20 = 5242880 bytes).
    for (int k = 0; k < 20000; ++k) {
        text += "[HKEY_CURRENT_USER\\Bulk\\Key " + std::to_string(k) + "]\n";
        text += "\"Text\"=\"" + std::string(100, static_cast<char>('a' + k % 26)) + "\"\n";
        text += "\"Data\"=hex:" + hex + "\n";
    }
    ASSERT_GT(text.size(), 5u << 20);
    Spit(user_, text);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Bulk\\Key 19999", false));
    // The letter for key 19999 is 'a' + 19999 % 26 = 'a' + 5, that is 'f'.
    EXPECT_EQ(reg.ReadString("Text"), std::string(100, static_cast<char>('a' + 19999 % 26)));
    EXPECT_EQ(reg.GetDataSize("Data"), 50);
    ASSERT_TRUE(reg.OpenKey("\\Bulk", false));
    std::vector<AnsiString> names;
    reg.GetKeyNames(names);
    EXPECT_EQ(names.size(), 20000u);
    // Saving the whole tree and parsing it again keeps every key's data.
    reg.WriteInteger("Count", 20000);
    Reload();
    ASSERT_TRUE(reg.OpenKey("\\Bulk\\Key 7", false));
    EXPECT_EQ(reg.GetDataSize("Data"), 50);
}

// Saves a hive too big for a file-size limit set first: the save's write passes the limit.
void WriteBeyond(rlim_t limit) {
    // Soft and hard limits are both set. A write past it raises SIGXFSZ, which kills the process
    // unless the signal is handled. Callers run this in a death-test child, so the limit never
    // reaches the test process.
    rlimit r{limit, limit};
    setrlimit(RLIMIT_FSIZE, &r);
    TRegistry reg;
    reg.OpenKey(kKey, false);
    // 5000 characters make the new hive far larger than the limit, which is just 40 bytes over the
    // small hive.
    reg.WriteString("Station Name", std::string(5000, 'N'));
}

// Saves killed part-way leave their temporary files; the next save removes them, and nothing
// else that lies beside the hive.
TEST_F(Registry, ASaveRemovesWhatInterruptedSavesLeft) {
    ASSERT_NO_FATAL_FAILURE(SaveSmallHive());
    const fs::path dir = user_.parent_path();
    // 40 bytes over the small hive: the temporary file starts and is cut off inside the new data.
    const rlim_t limit = Slurp(user_).size() + 40;
    for (int kill = 0; kill < 3; ++kill)
        EXPECT_EXIT(WriteBeyond(limit), ::testing::KilledBySignal(SIGXFSZ), "");
    // A planted leftover named the way saves name their temporary files, which the next save must
    // remove.
    Spit(dir / ".user.reg.tmp-abc123", "left by an older version");
    const std::vector<std::string> others = {
        ".machine.reg.tmp-abc123", // another hive's
        ".user.reg.tmp-1234567",   // not a name a save makes
        ".user.reg.tmp-link01",    // a link, and what it names
        "elsewhere",
        "user.reg",
        "user.reg.corrupt-20240517T103000Z",
    };
    for (const std::string& f : others)
        if (f != "user.reg" && f != ".user.reg.tmp-link01") Spit(dir / f, "keep");
    // A link named like a leftover: neither the link nor its target may be removed.
    fs::create_symlink(dir / "elsewhere", dir / ".user.reg.tmp-link01");
    // A folder named like a leftover, which is also kept.
    fs::create_directory(dir / ".user.reg.tmp-dir001");
    // Each killed save removed the one before it: one leftover of its own, the planted one
    // and the folder.
    EXPECT_EQ(FilesIn(dir).size(), others.size() + 3);

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.ReadString("Station Name"), "OLD");
    // Reading does no cleanup; only a save does.
    EXPECT_EQ(FilesIn(dir).size(), others.size() + 3) << "reading removes nothing";
    reg.WriteString("Station Name", "NEW");
    std::vector<std::string> kept = others;
    kept.push_back(".user.reg.tmp-dir001");
    std::sort(kept.begin(), kept.end());
    // Only the killed save's file and the planted one are gone; the link and the folder with
    // leftover-style names remain.
    EXPECT_EQ(FilesIn(dir), kept);
    EXPECT_EQ(Slurp(dir / "elsewhere"), "keep");
}

// Where the hive is a link, leftovers lie beside its target, and from older saves beside the
// link itself.
TEST_F(Registry, ASaveThroughALinkRemovesLeftoversOnBothSides) {
    const fs::path kept = dir_ / "dotfiles" / "settings.reg";
    // The target holds just the header: a valid hive without keys.
    Spit(kept, kHead);
    fs::create_directories(user_.parent_path());
    fs::create_symlink(kept, user_);
    // Leftovers beside the target carry its name; the one beside the link carries the link's name.
    Spit(kept.parent_path() / ".settings.reg.tmp-a1b2c3", "half");
    Spit(user_.parent_path() / ".user.reg.tmp-d4e5f6", "half");
    TRegistry reg;
    // Creating the key saves, and that save clears both folders.
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    EXPECT_EQ(FilesIn(kept.parent_path()), (std::vector<std::string>{"settings.reg"}));
    EXPECT_EQ(FilesIn(user_.parent_path()), (std::vector<std::string>{"user.reg"}));
}

// Another process in the middle of a save (here held still where its file grows past a limit)
// keeps its temporary file while this one saves; once it is gone, the next save removes it.
TEST_F(Registry, ALiveSavesTemporaryFileSurvivesOtherSaves) {
    ASSERT_NO_FATAL_FAILURE(SaveSmallHive());
    const fs::path dir = user_.parent_path();
    const rlim_t limit = Slurp(user_).size() + 40;
    // The child writes one byte on this pipe once it is stuck inside its save.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // Static so the captureless handler lambda, which converts to a plain function pointer, can
    // reach it.
    static int readyFd;
    readyFd = ready[1];
    // Ends the writer however the test ends.
    struct Reaper {
        pid_t pid = -1;
        ~Reaper() {
            if (pid <= 0) return;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } reaper;
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // The child dies if the test process dies first, instead of blocking forever.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(ready[0]);
        // At the write that passes the limit: tell the test, then stay in the save.
        std::signal(SIGXFSZ, [](int) {
            const char c = 'w';
            (void)!write(readyFd, &c, 1);
            while (true)
                pause();
        });
        WriteBeyond(limit);
        // Reached only if the save finished without passing the limit; the child then exits, and
        // the read below gets end of file.
        std::_Exit(3); // the save should not have ended
    }
    reaper.pid = writer;
    // The test closes its write end so the read sees end of file if the child exits without
    // writing.
    close(ready[1]);
    char c = 0;
    const bool inSave = read(ready[0], &c, 1) == 1; // 0: the writer ended without saving
    close(ready[0]);
    std::vector<std::string> files = FilesIn(dir);
    if (inSave) {
        // Sorted names put the dot-named temporary file before user.reg.
        ASSERT_EQ(files.size(), 2u);
        ASSERT_EQ(files[0].rfind(".user.reg.tmp-", 0), 0u);
        const fs::path live = dir / files[0];
        struct stat before = {};
        ASSERT_EQ(stat(live.c_str(), &before), 0);
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, false));
        reg.WriteString("Station Name", "MINE");
        reg.WriteInteger("Time Ref", 1);
        EXPECT_EQ(FilesIn(dir), files) << "the live save's file stays";
        struct stat after = {};
        ASSERT_EQ(stat(live.c_str(), &after), 0);
        // Same inode and still the limit in size: this process's saves neither removed nor rewrote
        // the live file.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, static_cast<off_t>(limit));
        EXPECT_EQ(reg.ReadString("Station Name"), "MINE");
    }
    // The child is reaped here, and pid is cleared so the Reaper does not signal a number that may
    // since be reused.
    kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    reaper.pid = -1;
    // Checked only after cleanup, so a failure here cannot leave the child running.
    ASSERT_TRUE(inSave) << "the writer did not reach the limit";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    // Its owner is dead, so this save removes the leftover file.
    reg.WriteInteger("Time Ref", 2);
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"user.reg"}));
    // Only this process's value is there; the child's save never replaced the hive.
    EXPECT_EQ(reg.ReadString("Station Name"), "MINE");
}

// Checks run in a child process without the rights to write the per-machine hive; the child
// exits 0 when all held and prints what failed otherwise.
void AsUnprivileged(const std::function<std::string()>& checks) {
    // Runs in the death-test child. Exit code 2 means privileges could not be dropped, 1 means
    // some checks failed, and their names are printed to stderr for the failure output.
    const support::Unprivileged user;
    if (!user.Active()) {
        std::fprintf(stderr, "cannot drop privileges\n");
        std::_Exit(2);
    }
    const std::string failed = checks();
    std::fprintf(stderr, "%s", failed.c_str());
    std::_Exit(failed.empty() ? 0 : 1);
}

// Whether a child can take the unprivileged identity (not in every container).
bool CanDropPrivileges() {
    // Decides whether the test runs at all or is skipped.
    return support::Unprivileged{}.Active();
}

TEST_F(Registry, AReadOnlyMachineHiveRefusesFullAccess) {
    if (!CanDropPrivileges()) GTEST_SKIP() << "no unprivileged identity to test with";
    {
        // Makes the machine hive with full rights before access is taken away.
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteFloat("Sample Rate", 11025.3);
    }
    const std::string before = Slurp(machine_);
    // A read-only file in a read-only folder: neither the hive nor a temporary file beside it can
    // be written.
    chmod(machine_.c_str(), 0444);
    chmod(machine_.parent_path().c_str(), 0555);
    fs::create_directories(dir_ / "ro");
    // A read-only folder, so the hive folder under it cannot be made.
    chmod((dir_ / "ro").c_str(), 0555);
    const std::string missing = (dir_ / "ro" / "ionarvo" / "machine.reg").string();

    EXPECT_EXIT(AsUnprivileged([&] {
                    std::string failed;
                    auto check = [&](bool ok, const char* what) {
                        if (!ok) failed += std::string(what) + "\n";
                    };
                    TRegistry reg;
                    reg.SetRootKey(HKEY_LOCAL_MACHINE);
                    // The key can still be seen, but opening it is refused even without create.
                    check(reg.KeyExists(kKey), "the key can be seen");
                    check(!reg.OpenKey(kKey, false), "open refused");
                    check(!reg.OpenKey(kKey, true), "open with create refused");
                    check(!reg.OpenKey("\\Software\\New", true), "create refused");
                    check(!reg.DeleteKey(kKey), "delete refused");
                    // MoveKey returns nothing, so whether it copied is checked through KeyExists.
                    reg.MoveKey(kKey, "\\Copy", false);
                    check(!reg.KeyExists("\\Copy"), "copy refused");
                    check(ErrorOf([&] { reg.WriteFloat("Sample Rate", 1); }) ==
                              "Failed to set data for 'Sample Rate'",
                          "write refused");
                    // Changes the path only inside the child process.
                    SetRegistryHivePath(HKEY_LOCAL_MACHINE, missing);
                    check(!reg.OpenKey(kKey, true), "no hive in a folder that may not be made");
                    check(!fs::exists(fs::path(missing).parent_path()), "no folder made");
                    return failed;
                }),
                ::testing::ExitedWithCode(0), "");
    // The hive is unchanged and no temporary file was left beside it.
    EXPECT_EQ(Slurp(machine_), before);
    EXPECT_EQ(FilesIn(machine_.parent_path()), (std::vector<std::string>{"machine.reg"}));
}

// A program killed while writing leaves the old hive whole; a write that fails reports it.
TEST_F(Registry, ACrashOrFailureWhileWritingLeavesTheOldHive) {
    ASSERT_NO_FATAL_FAILURE(SaveSmallHive());
    const std::string before = Slurp(user_);
    const rlim_t limit = before.size() + 40;
    // The limit is captured by reference and used in both child processes below.
    auto writeBig = [&] { WriteBeyond(limit); };
    // Killed by the file-size limit in the middle of writing the new hive.
    EXPECT_EXIT(writeBig(), ::testing::KilledBySignal(SIGXFSZ), "");
    // The new hive goes to a temporary file first, so the kill leaves the old hive whole.
    EXPECT_EQ(Slurp(user_), before);
    std::vector<std::string> files = FilesIn(user_.parent_path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].rfind(".user.reg.tmp-", 0), 0u);
    // The cut-off file is exactly the limit in size: writing stopped there.
    EXPECT_EQ(fs::file_size(user_.parent_path() / files[0]), limit) << "a half-written file";
    Reload();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.ReadString("Station Name"), "OLD");

    // The same write failing without a crash: reported, nothing changed, nothing left over.
    fs::remove(user_.parent_path() / files[0]);
    // With SIGXFSZ ignored, the oversized write fails instead of killing the child. The save must
    // then throw, keep "OLD" and leave only the hive file, since the earlier leftover was removed
    // just above.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            const std::string err = ErrorOf(writeBig);
            TRegistry again;
            again.OpenKey(kKey, false);
            const bool ok = err == "Failed to set data for 'Station Name'" &&
                            again.ReadString("Station Name") == "OLD" &&
                            FilesIn(user_.parent_path()).size() == 1;
            std::fprintf(stderr, "%s\n", err.c_str());
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The failed save inside the child did not change the file the parent sees.
    EXPECT_EQ(Slurp(user_), before);

    // In the test process, which has no limit, the same kind of save succeeds, and the reload
    // shows it was stored.
    reg.WriteString("Station Name", "NEW");
    Reload();
    EXPECT_EQ(reg.ReadString("Station Name"), "NEW");
}

} // namespace
