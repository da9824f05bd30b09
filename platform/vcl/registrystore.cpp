#include "registrystore.h"

#include "systime.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hive {

namespace {

// Far above any settings file; keeps a runaway file from filling memory.
constexpr off_t kMaxHiveBytes = 64 * 1024 * 1024;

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

// Where the hive's bytes live: the path with every symbolic link to the file followed, so a
// save replaces the file a dotfile manager links in, not the link. linked tells whether there
// was a link; empty for a chain that does not end (a loop).
std::string Target(const std::string& path, bool& linked) {
    linked = false;
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st = {};
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::string to(PATH_MAX, '\0');
        const ssize_t n = readlink(p.c_str(), to.data(), to.size());
        if (n < 0 || static_cast<size_t>(n) >= to.size()) return "";
        to.resize(static_cast<size_t>(n));
        p = to[0] == '/' ? to : Folder(p) + "/" + to;
        linked = true;
    }
    return "";
}

std::string Name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A save's temporary file is this prefix and the six characters mkostemp adds.
std::string TempPrefix(const std::string& name) {
    return "." + name + ".tmp-";
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A save holds an exclusive lock on its temporary file from just after making it until the file
// is renamed into place. The kernel drops the lock when the writer ends, however it ends (also
// kill -9), and the lock is seen from every process, also in other process-id namespaces, where
// a process id in the name would mean nothing. So a temporary file whose lock can be had is the
// leftover of an interrupted save, and one whose lock is held belongs to a live save and stays.
// Removes the leftovers of the hive file named name in dir.
void RemoveLeftovers(const std::string& dir, const std::string& name) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    const std::string prefix = TempPrefix(name);
    while (const dirent* e = readdir(d)) {
        const std::string entry = e->d_name;
        if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = dir + "/" + entry;
        struct stat named = {};
        if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) continue;
        // Opened for writing, as network file systems grant exclusive locks only then.
        const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held = {};
        // Still the file looked at: the name may have been taken by a save since.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 &&
            lstat(path.c_str(), &named) == 0 && SameFile(held, named))
            unlink(path.c_str());
        close(fd);
    }
    closedir(d);
}

// Makes a save's temporary file from the pattern in tmp and takes its lock; -1 on failure.
int MakeTemp(std::string& tmp) {
    const std::string pattern = tmp;
    for (int tries = 0; tries < 100; ++tries) {
        tmp = pattern;
        const int fd = mkostemp(tmp.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        // On a file system without locks the file stays unlocked; no other save can lock it to
        // remove it there either.
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        // Another save may have taken the file for a leftover before it was locked.
        struct stat held = {};
        struct stat named = {};
        if (fstat(fd, &held) == 0 && lstat(tmp.c_str(), &named) == 0 && SameFile(held, named))
            return fd;
        close(fd);
    }
    return -1;
}

bool IsFolder(const std::string& dir) {
    struct stat st = {};
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& dir, mode_t mode) {
    struct stat st = {};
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

// Renames a file that is not a hive out of the way without replacing an earlier one.
bool SetAside(const std::string& path, std::string& aside) {
    SYSTEMTIME t{};
    GetSystemTime(&t);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, ".corrupt-%04u%02u%02uT%02u%02u%02uZ", t.wYear, t.wMonth,
                  t.wDay, t.wHour, t.wMinute, t.wSecond);
    for (int n = 1; n < 1000; ++n) {
        aside = path + stamp;
        if (n > 1) aside += '-' + std::to_string(n);
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            SyncFolder(Folder(path));
            return true;
        }
        if (errno == EEXIST) continue;
        if (errno != EINVAL) return false;
        // File systems without RENAME_NOREPLACE: look first, then rename.
        struct stat st = {};
        if (lstat(aside.c_str(), &st) == 0) continue;
        if (rename(path.c_str(), aside.c_str()) != 0) return false;
        SyncFolder(Folder(path));
        return true;
    }
    errno = EEXIST;
    return false;
}

} // namespace

Store::Store(std::string path, std::string rootName, mode_t fileMode, mode_t folderMode)
    : path_(std::move(path)), rootName_(std::move(rootName)), fileMode_(fileMode),
      folderMode_(folderMode) {}

void Store::Reset(State state) {
    root_ = std::make_unique<Key>();
    text_.clear();
    state_ = state;
    cached_ = true;
}

bool Store::MayWrite() const {
    if (state_ == State::Unreadable) return false;
    bool linked = false;
    const std::string target = Target(path_, linked);
    if (target.empty()) return false;
    std::string dir = Folder(target);
    if (state_ == State::Loaded)
        return faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 && MayWriteFolder(dir);
    // A link that names no file yet: its target is made only in a folder that exists.
    if (linked) return IsFolder(dir) && MayWriteFolder(dir);
    while (true) {
        struct stat st = {};
        if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) && MayWriteFolder(dir);
        if (errno != ENOENT || dir == "/" || dir == ".") return false;
        dir = Folder(dir);
    }
}

// Temporary file beside the target, synced, renamed over the target, folder synced.
bool Store::Save() {
    const std::string text = Text(*root_, rootName_);
    bool linked = false;
    const std::string target = Target(path_, linked);
    const std::string dir = Folder(target);
    bool ok = !target.empty() && (linked ? IsFolder(dir) : MakeFolders(dir, folderMode_));
    if (ok) {
        RemoveLeftovers(dir, Name(target));
        // Saves made before links were followed wrote beside the link.
        if (linked) RemoveLeftovers(Folder(path_), Name(path_));
    }
    mode_t mode = fileMode_;
    struct stat st = {};
    if (stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
    std::string tmp = dir + "/" + TempPrefix(Name(target)) + "XXXXXX";
    const int fd = ok ? MakeTemp(tmp) : -1;
    if (fd >= 0) {
        // Renamed while still open: the lock marks a live save until the file is in place.
        ok = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0 &&
             rename(tmp.c_str(), target.c_str()) == 0;
        if (!ok) unlink(tmp.c_str());
        close(fd);
    }
    if (fd < 0 || !ok) {
        cached_ = false;
        return false;
    }
    SyncFolder(dir);
    text_ = text;
    state_ = State::Loaded;
    cached_ = true;
    return true;
}

std::string Store::Refresh() {
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            if (!cached_ || state_ != State::Absent) Reset(State::Absent);
        } else {
            Reset(State::Unreadable);
        }
        return "";
    }
    struct stat st = {};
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
        Reset(State::Unreadable);
        return "";
    }
    if (reason.empty()) {
        if (cached_ && state_ == State::Loaded && bytes == text_) return "";
        auto root = std::make_unique<Key>();
        try {
            Parse(bytes, rootName_, *root);
            root_ = std::move(root);
            text_ = std::move(bytes);
            state_ = State::Loaded;
            cached_ = true;
            return "";
        } catch (const ParseError& e) {
            reason = e.reason;
            line = e.line;
        }
    }
    std::string where = "The registry file '" + path_ + "' is damaged (";
    if (line > 0) where += "line " + std::to_string(line) + ": ";
    where += reason + ")";
    // Through a link the damaged file is its target: that goes aside, and the link stays.
    bool linked = false;
    const std::string target = Target(path_, linked);
    std::string aside;
    if (SetAside(target.empty() ? path_ : target, aside)) {
        Reset(State::Absent);
        return where + "; it was kept as '" + aside + "' and a new one is started";
    }
    const std::string why = std::strerror(errno);
    cached_ = false;
    return where + " and could not be set aside (" + why + "); it is left unchanged";
}

} // namespace hive
