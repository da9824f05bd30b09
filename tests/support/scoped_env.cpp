/*
 * Sets or unsets an environment variable for an object's lifetime and restores the earlier value,
 * or its absence, in the destructor.
 */
#include "support/scoped_env.h"

#include <cstdlib>

namespace support {
namespace {

void Put(const char* name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

} // namespace

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // An unset variable leaves before_ empty, so the destructor unsets it again.
    if (const char* before = std::getenv(name)) before_ = before;
    Put(name_, value);
}

ScopedEnv::~ScopedEnv() {
    Put(name_, before_);
}

} // namespace support
