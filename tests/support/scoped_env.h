// An environment variable set (or unset) for one scope, with what was there put back after.
#pragma once

#include <optional>
#include <string>

namespace support {

class ScopedEnv {
public:
    // value nullopt: the variable is unset for the scope.
    ScopedEnv(const char* name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> before_;
};

} // namespace support
