// Bytes from the serial port into the sentence assembler, in the pieces a poll would hand over.
// Input: 4 bytes of offset, 3 bytes of clock time, then the stream; each stream byte below 8
// ends a read.
#include "ChirpGPSU.h"
#include "ChirpSPU.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

ChirpSP& Clock() {
    static ChirpSP clock{};
    return clock;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) return 0;
    static ChirpGPS gps;
    gps.Init(&Clock());
    std::int32_t offset;
    std::memcpy(&offset, data, sizeof offset);
    gps.SetOffset(offset);
    Clock().SetHours(data[4] % 24);
    Clock().SetMinutes(data[5] % 60);
    Clock().SetSeconds(data[6] % 60);

    const char* bytes = reinterpret_cast<const char*>(data + 7);
    const std::size_t n = size - 7;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= n; ++i) {
        if (i == n || static_cast<std::uint8_t>(bytes[i]) < 8 || i - start == 220) {
            gps.Assemble(bytes + start, static_cast<int>(i - start));
            start = i;
        }
    }
    // Whatever arrived, the clock is only ever set to a time of day.
    if (Clock().GetHours() < 0 || Clock().GetHours() > 23 || Clock().GetMinutes() < 0 ||
        Clock().GetMinutes() > 59 || Clock().GetSeconds() < 0 || Clock().GetSeconds() > 59)
        std::abort();
    return 0;
}
