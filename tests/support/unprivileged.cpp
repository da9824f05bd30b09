/*
 * Lowers a root process's effective user and group ids to 65534 for the object's lifetime and
 * makes it root again at the end.
 */
#include "support/unprivileged.h"

#include <cstdlib>
#include <unistd.h>

namespace support {

namespace {
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
} // namespace

Unprivileged::Unprivileged() {
    if (geteuid() != 0) {
        active_ = true;
        return;
    }
    // The group goes first, while the effective uid 0 still allows it; on failure nothing has
    // changed and active_ stays false.
    if (setegid(kNogroup) != 0) return;
    if (seteuid(kNobody) != 0) {
        if (setegid(0) != 0) std::abort(); // as below
        return;
    }
    switched_ = active_ = true;
}

Unprivileged::~Unprivileged() {
    if (!switched_) return;
    if (seteuid(0) != 0 || setegid(0) != 0) std::abort(); // the tests after would be wrong
}

} // namespace support
