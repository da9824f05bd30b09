/*
 * Wraps a POSIX file descriptor so that each WriteWhole either lands completely or is cut back
 * off. A failure flag then stays set until Close, and so Create, clears it.
 */
#include "wholelinefile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

WholeLineFile::~WholeLineFile() {
    Close();
}

bool WholeLineFile::Create(const std::string& path) {
    Close();
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0;
}

bool WholeLineFile::WriteWhole(std::string_view text) {
    if (fd_ < 0 || failed_) return false;
    // Marks where this text begins; if the write fails, the file is truncated back to this point.
    const off_t start = lseek(fd_, 0, SEEK_CUR);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (start >= 0 && ftruncate(fd_, start) == 0) lseek(fd_, start, SEEK_SET);
            failed_ = true;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void WholeLineFile::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    failed_ = false;
}
