// Reading a file that must be a regular file, such as a list the user keeps beside the program.
#pragma once

#include <streambuf>

// A read-only stream buffer over a regular file. Anything else at the path (a FIFO, a device, a
// folder, a dangling link) is refused without being opened, so reading never waits for a writer,
// never runs on without end (/dev/zero) and never sets off what opening a device does. A failed
// read ends the input.
class RegularFileBuf : public std::streambuf {
public:
    RegularFileBuf() = default;
    ~RegularFileBuf() override;
    RegularFileBuf(const RegularFileBuf&) = delete;
    RegularFileBuf& operator=(const RegularFileBuf&) = delete;

    // False when path is not a regular file or cannot be opened; closes what was open first.
    bool Open(const char* path);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

protected:
    int_type underflow() override;

private:
    int fd_ = -1;
    char buffer_[4096] = {};
};
