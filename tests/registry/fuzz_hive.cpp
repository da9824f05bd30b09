// libFuzzer over the hive file: any bytes give an error or a clean read, never a crash, and a
// hive that reads is written back in a form that reads back the same.
#include "registry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Clear(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' || (e->d_name[1] != '\0' && e->d_name[1] != '.'))
            unlink((dir + "/" + e->d_name).c_str());
    closedir(d);
}

// A folder of its own in memory where there is one; removed when the run ends.
std::string Folder() {
    static const std::string dir = [] {
        std::string t = access("/dev/shm", W_OK) == 0 ? "/dev/shm/ionarvo-fuzz-XXXXXX"
                                                      : "/tmp/ionarvo-fuzz-XXXXXX";
        if (!mkdtemp(t.data())) std::abort();
        return t;
    }();
    static const bool cleanup = [] {
        std::atexit([] {
            Clear(dir);
            rmdir(dir.c_str());
        });
        return true;
    }();
    (void)cleanup;
    return dir;
}

std::string Slurp(const std::string& path) {
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

// Visits every key, reading the settings' value names with every typed read.
void Walk(TRegistry& reg, const std::string& path, int depth) {
    if (depth > 600 || !reg.OpenKey(path.empty() ? "\\" : path, false)) {
        if (depth > 600) std::abort(); // deeper than the parser allows
        return;
    }
    static const char* const names[] = {"Station Name",    "Rx Delay", "Time Ref",
                                        "Sounder Periods", "",         "a"};
    for (const char* n : names) {
        if (!reg.ValueExists(n)) continue;
        unsigned char buf[64];
        const int size = reg.GetDataSize(n);
        try {
            reg.ReadString(n);
        } catch (const ERegistryException&) {
        }
        try {
            reg.ReadInteger(n);
        } catch (const ERegistryException&) {
        }
        try {
            reg.ReadFloat(n);
        } catch (const ERegistryException&) {
        }
        try {
            reg.ReadBinaryData(n, buf, size >= 0 && size <= 64 ? size / 4 * 4 : 64);
        } catch (const ERegistryException&) {
        }
        reg.GetDataType(n);
    }
    std::vector<AnsiString> keys;
    reg.GetKeyNames(keys);
    for (const AnsiString& k : keys)
        Walk(reg, path + "\\" + static_cast<const std::string&>(k), depth + 1);
}

// Makes the layer write the hive without changing what it holds; returns the file.
std::string Rewrite(const std::string& path) {
    TRegistry reg;
    if (!reg.OpenKey("\\Fuzz Probe Key", true) || !reg.DeleteKey("\\Fuzz Probe Key")) std::abort();
    return Slurp(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string dir = Folder();
    const std::string path = dir + "/user.reg";
    Clear(dir);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    SetRegistryHivePath(HKEY_CURRENT_USER, path);
    bool parsed = true;
    try {
        TRegistry reg;
        reg.KeyExists("\\Software");
    } catch (const ERegistryException&) {
        parsed = false; // set aside: the next calls start a new hive
    }
    TRegistry reg;
    Walk(reg, "", 0);
    if (parsed) {
        const std::string once = Rewrite(path);
        SetRegistryHivePath(HKEY_CURRENT_USER, path); // parse the written file afresh
        const std::string twice = Rewrite(path);
        if (once != twice) std::abort();
    }
    return 0;
}
