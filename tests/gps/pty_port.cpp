/*
 * Pseudo-terminal fixture for the serial tests, plus builders for NMEA sentence text. The
 * constructor opens and unlocks a master and records the slave's path, which the code under test
 * opens. Tests write through Send and watch the slave's input queue either by finding whichever
 * descriptor in this process holds the slave (Queued) or through the test's own non-blocking
 * opening made by Watch. Every wait is bounded by support::WaitUntil. Sentence frames a body with
 * a checksum and a CRLF, and Rmc wraps a time of day in fixed receiver fields.
 */
#include "pty_port.h"

#include "support/wait.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

PtyPort::PtyPort() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave cannot be opened until grantpt and unlockpt have both succeeded.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    const char* name = ptsname(master_);
    if (name == nullptr) throw std::runtime_error("no pseudo-terminal name");
    slave_ = name;
}

PtyPort::~PtyPort() {
    if (watch_ >= 0) close(watch_);
    if (master_ >= 0) close(master_);
}

void PtyPort::Send(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text, so the loop continues from where it stopped; a
        // zero return throws too, so the loop cannot spin forever.
        const ssize_t n = write(master_, text.data() + done, text.size() - done);
        if (n <= 0) throw std::runtime_error("pty write failed");
        done += static_cast<size_t>(n);
    }
}

int PtyPort::Queued() const {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int result = -1;
    while (dirent* e = readdir(dir)) {
        const int fd = std::atoi(e->d_name);
        // Skips "." and "..", whose first character is not a digit, and the descriptor of the
        // directory being read.
        if (e->d_name[0] < '0' || e->d_name[0] > '9' || fd == dirfd(dir)) continue;
        char target[PATH_MAX];
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        // readlink writes no terminator, so one byte is kept free and the NUL is added below.
        const ssize_t len = readlink(link.c_str(), target, sizeof target - 1);
        if (len <= 0) continue;
        target[len] = '\0';
        int n = 0;
        if (slave_ == target && ioctl(fd, FIONREAD, &n) == 0) {
            result = n;
            break;
        }
    }
    closedir(dir);
    return result;
}

bool PtyPort::WaitQueued(int n) const {
    return support::WaitUntil([&] { return Queued() == n; }, std::chrono::seconds(5));
}

bool PtyPort::Watch() {
    // Opened once and reused; non-blocking so that opening and polling never wait on the line.
    if (watch_ < 0) watch_ = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    return watch_ >= 0;
}

bool PtyPort::SendReadable(const std::string& text) {
    int before = 0;
    if (watch_ < 0 || ioctl(watch_, FIONREAD, &before) != 0) return false;
    Send(text);
    // Bytes already unread are counted in, so with 10 bytes waiting, sending 6 waits for at least
    // 16.
    const int want = before + static_cast<int>(text.size());
    return support::WaitUntil(
        [&] {
            int queued = 0;
            return ioctl(watch_, FIONREAD, &queued) == 0 && queued >= want;
        },
        std::chrono::seconds(5), std::chrono::microseconds(200));
}

std::string Sentence(const std::string& body) {
    // The checksum is the XOR of every byte between '$' and '*', so it always fits the two hex
    // digits written below.
    unsigned cs = 0;
    for (char c : body)
        cs ^= static_cast<unsigned char>(c);
    char tail[8];
    // "*XX\r\n" is five characters plus the NUL, within the eight-byte tail.
    std::snprintf(tail, sizeof tail, "*%02X\r\n", cs);
    return "$" + body + tail;
}

std::string Rmc(int h, int m, int s, char status, const std::string& frac,
                const std::string& talker) {
    char time[16];
    // Two digits each for hours, minutes and seconds, giving the hhmmss field that frac may
    // extend.
    std::snprintf(time, sizeof time, "%02d%02d%02d", h, m, s);
    return Sentence(talker + "RMC," + time + frac + "," + status +
                    ",3747.0873,S,17518.8938,E,0.69,181.39,311214,,,A");
}
