// For its lifetime the process acts as an ordinary user, to whom files and folders with their
// write permission removed are closed: a root process takes the identity "nobody" (effective ids
// only, given back at the end); any other process is such a user already. Active() is false
// when a root process could not change identity.
#pragma once

namespace support {

class Unprivileged {
public:
    Unprivileged();
    ~Unprivileged();
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;
    bool Active() const { return active_; }

private:
    bool switched_ = false;
    bool active_ = false;
};

} // namespace support
