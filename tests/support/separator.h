// The user's decimal separator for one scope, put back at its end. Every test starts with the
// point (the test programs' main sets it); a test of the comma says so with one of these.
#pragma once

#include "sysutils.h"

namespace support {

class ScopedSeparator {
public:
    explicit ScopedSeparator(char c) : saved_(DecimalSeparator) { DecimalSeparator = c; }
    ~ScopedSeparator() { DecimalSeparator = saved_; }
    ScopedSeparator(const ScopedSeparator&) = delete;
    ScopedSeparator& operator=(const ScopedSeparator&) = delete;

private:
    char saved_;
};

} // namespace support
