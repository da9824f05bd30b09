// Writing a log file line by line, where a line on disk is either whole or not there at all.
#pragma once

#include <string>
#include <string_view>

// A file written straight through, one whole piece of text at a time: after a crash or a full
// disk it ends with the last piece that went in completely.
class WholeLineFile {
public:
    WholeLineFile() = default;
    ~WholeLineFile();
    WholeLineFile(const WholeLineFile&) = delete;
    WholeLineFile& operator=(const WholeLineFile&) = delete;

    // Creates path, or empties it when it exists (mode 0666 less the umask); closes what was
    // open first. False when it cannot be opened for writing.
    bool Create(const std::string& path);
    // Appends text whole. When it does not all go in (a full disk, a file-size limit), the file
    // is cut back to where text began and takes nothing more until it is created again; false
    // then, from then on, and when no file is open.
    bool WriteWhole(std::string_view text);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    bool failed_ = false;
};
