// One line into the RMC parser. Input: 4 bytes of offset, then the line (up to its first zero).
// The line is repeated six times so agreeing differences reach the clock step.
#include "ChirpGPSU.h"
#include "ChirpSPU.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    static ChirpSP clock{};
    static ChirpGPS gps;
    gps.Init(&clock);
    std::int32_t offset;
    std::memcpy(&offset, data, sizeof offset);
    gps.SetOffset(offset);
    clock.SetHours(7);
    clock.SetMinutes(30);
    clock.SetSeconds(0);

    // Exactly as long as the input: the parser must stop at the terminating zero.
    std::vector<char> line(data + 4, data + size);
    line.push_back('\0');
    for (int i = 0; i < 6; ++i)
        gps.ParseRMC(line.data());
    if (clock.GetHours() < 0 || clock.GetHours() > 23 || clock.GetMinutes() < 0 ||
        clock.GetMinutes() > 59 || clock.GetSeconds() < 0 || clock.GetSeconds() > 59)
        std::abort();
    return 0;
}
