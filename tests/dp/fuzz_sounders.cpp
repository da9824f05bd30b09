// The sounder-file parser over arbitrary bytes: every entry it keeps has a name of 1 to 39
// characters, and lookups over the result stay within their 40-character buffer.
#include "ChirpDPU.h"
#include "dp_access.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ChirpDB db;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    db.Load(in);
    for (const ChirpDBEntry& e : ChirpDBTestAccess::Entries(db)) {
        const std::size_t n = strnlen(e.Name, sizeof e.Name);
        if (n == 0 || n >= sizeof e.Name) std::abort();
        char out[40];
        db.Lookup(e.Period, e.Chirptime, out);
        // An entry's own period and chirptime find it, or an earlier entry, or "US Navy".
        if (strnlen(out, sizeof out) >= sizeof out) std::abort();
        db.Lookup(e.Period, e.Chirptime + 0.5f * static_cast<float>(e.Period), out);
        if (strnlen(out, sizeof out) >= sizeof out) std::abort();
    }
    return 0;
}
