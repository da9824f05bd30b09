#include "regularfilebuf.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFileBuf::~RegularFileBuf() {
    Close();
}

bool RegularFileBuf::Open(const char* path) {
    Close();
    // The name is checked before opening, so a device is never opened; the opened file is checked
    // again because the name may have changed in between, and opening without waiting keeps a
    // FIFO put there in that gap from holding us.
    struct stat st = {};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void RegularFileBuf::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    setg(nullptr, nullptr, nullptr);
}

RegularFileBuf::int_type RegularFileBuf::underflow() {
    if (fd_ < 0) return traits_type::eof();
    ssize_t n = 0;
    do
        n = read(fd_, buffer_, sizeof buffer_);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(buffer_[0]);
}
