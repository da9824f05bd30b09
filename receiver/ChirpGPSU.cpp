#include "ChirpGPSU.h"

#include "ChirpSPU.h"
#include "comm.h"
#include "systime.h"

#include <algorithm>
#include <cstring>
#include <limits>

ChirpGPS TheChirpGPS;

namespace {

constexpr int kLineMax = 82;    // longest NMEA sentence, "$" and CR LF included
constexpr DWORD kReadMax = 220; // bytes taken from the port per poll
constexpr long long kDay = 86400;

// Satellite-navigation talkers whose recommended-minimum sentence is read: GPS, several systems
// combined, GLONASS, Galileo, BeiDou (both spellings), QZSS, NavIC.
constexpr char kTalkers[][3] = {"GP", "GN", "GL", "GA", "GB", "BD", "GQ", "GI"};

// One receiver per program: the sentence being assembled and the run of agreeing differences.
char NmeaLine[kLineMax + 1]; // characters after "$" up to the line feed, zero-terminated
std::int32_t NmeaLinePos;    // next write position, 0..81 between bytes
std::int32_t LastClockDiff;  // GPS minus clock second of the day, s, of the run's first sentence
std::int32_t AgreeCount;     // valid sentences since then repeating a non-zero difference, 0..4
char LastTalker[2];          // talker of the last sentence compared with the clock
std::int32_t LastTime = -1;  // its hhmmss as seconds, as sent; -1 before the first

// Talker and sentence: one of kTalkers followed by "RMC".
bool IsRmc(const char* line) {
    for (const char* t : kTalkers)
        if (line[0] == t[0] && line[1] == t[1]) return std::strncmp(line + 2, "RMC", 3) == 0;
    return false;
}

// The run time's millisecond counter: the tick count less its value at start, signed 32-bit.
std::int32_t MsCounter() {
    static const DWORD start = GetTickCount();
    return static_cast<std::int32_t>(GetTickCount() - start);
}

// hhmmss from the first six characters of the time field; false unless all six are digits.
bool ReadTime(const char* field, const char* end, long long* seconds) {
    if (end - field < 6) return false;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        const char a = field[2 * i], b = field[2 * i + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9') return false;
        v[i] = (a - '0') * 10 + (b - '0');
    }
    *seconds = v[0] * 3600LL + v[1] * 60LL + v[2];
    return true;
}

} // namespace

void ResetChirpGPSUnit() {
    TheChirpGPS.Close();
    TheChirpGPS = ChirpGPS{};
    std::memset(NmeaLine, 0, sizeof NmeaLine);
    NmeaLinePos = 0;
    LastClockDiff = 0;
    AgreeCount = 0;
    std::memset(LastTalker, 0, sizeof LastTalker);
    LastTime = -1;
}

bool ChirpGPS::Init(ChirpSP* clock) {
    MsCounter(); // the counter starts here at the latest
    Port = "COM1";
    Valid = false;
    Offset = 0;
    IsOpen = false;
    Clock = clock;
    return true;
}

bool ChirpGPS::Open(std::string port) {
    if (IsOpen) {
        CloseHandle(PortHandle);
        IsOpen = false;
    }
    Valid = false;
    Port = port;
    PortHandle = CreateFileA(Port.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             0, nullptr);
    if (PortHandle == INVALID_HANDLE_VALUE) return false;
    IsOpen = true;

    DCB dcb{};
    if (!GetCommState(PortHandle, &dcb)) return false;
    dcb.BaudRate = 4800;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.fParity = 0;
    dcb.StopBits = ONESTOPBIT;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = 0;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = 0;
    return SetCommState(PortHandle, &dcb) != FALSE;
}

void ChirpGPS::Close() {
    Valid = false;
    if (IsOpen) {
        CloseHandle(PortHandle);
        IsOpen = false;
    }
}

void ChirpGPS::Poll() {
    if (Valid) {
        const std::int32_t now = MsCounter();
        // Wrapping difference, so a counter passing 2^31 still gives the true elapsed time.
        const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                                       static_cast<std::uint32_t>(LastRMCTick));
        if (elapsed < 0)
            LastRMCTick = now;
        else if (elapsed * 0.001 >= 2.0)
            Valid = false;
    }
    if (!IsOpen) return;

    DWORD errors = 0;
    COMSTAT stat{};
    if (!ClearCommError(PortHandle, &errors, &stat) || stat.cbInQue == 0) return;
    char buffer[kReadMax];
    const DWORD wanted = std::min(stat.cbInQue, kReadMax);
    DWORD got = 0;
    if (!ReadFile(PortHandle, buffer, wanted, &got, nullptr)) got = 0;
    Assemble(buffer, static_cast<int>(std::min(got, wanted)));
}

void ChirpGPS::Assemble(const char* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        const char b = bytes[i];
        if (b == '$') {
            NmeaLinePos = 0;
            continue;
        }
        if (NmeaLinePos < 0 || NmeaLinePos >= kLineMax) NmeaLinePos = 0;
        NmeaLine[NmeaLinePos++] = b;
        if (b == '\n') {
            NmeaLine[NmeaLinePos] = 0;
            ParseRMC(NmeaLine);
        }
        if (NmeaLinePos >= kLineMax) NmeaLinePos = 0;
    }
}

void ChirpGPS::ParseRMC(const char* line) {
    if (!IsRmc(line)) return;
    LastRMCTick = MsCounter();

    // The time field follows "xxRMC,"; the status is the field after it, wherever the time
    // field ends (receivers may send decimals: "030719.000").
    const char* field = line[5] != '\0' ? line + 6 : line + 5;
    const char* end = std::strchr(field, ',');
    if (end == nullptr || end[1] != 'A') {
        Valid = false;
        return;
    }
    Valid = true;

    long long sentence = 0;
    if (!ReadTime(field, end, &sentence) || Clock == nullptr) return;
    // A receiver that reports each fix under two talkers (GPRMC and GNRMC) sends every second
    // twice: the second report neither counts towards the step nor breaks the run, so such a
    // stream steps the clock as either talker alone would.
    if (sentence == LastTime && std::memcmp(line, LastTalker, 2) != 0) return;
    LastTime = static_cast<std::int32_t>(sentence);
    std::memcpy(LastTalker, line, 2);
    // Reduced into the day whatever the offset, so the clock is only ever set to a time of day.
    long long gps = (sentence - Offset) % kDay;
    if (gps < 0) gps += kDay;
    const long long clk =
        Clock->GetHours() * 3600LL + Clock->GetMinutes() * 60LL + Clock->GetSeconds();
    const auto diff = static_cast<std::int32_t>(
        std::clamp<long long>(gps - clk, std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max()));

    if (diff != LastClockDiff || diff == 0) {
        LastClockDiff = diff;
        AgreeCount = 0;
        return;
    }
    if (++AgreeCount < 5) return;
    Clock->SetHours(static_cast<int>(gps / 3600));
    Clock->SetMinutes(static_cast<int>((gps / 60) % 60));
    Clock->SetSeconds(static_cast<int>(gps % 60));
    AgreeCount = 0;
}
