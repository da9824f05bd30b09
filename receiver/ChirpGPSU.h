// The GPS receiver on a serial port: assembles NMEA sentences, keeps the GPS time's validity and
// steps the signal processor's whole seconds to the time of the RMC sentence (GPRMC, GNRMC and
// the other satellite-navigation talkers alike). GUI thread only.
#pragma once

#include "windef.h"

#include <cstdint>
#include <string>

class ChirpSP;

class ChirpGPS {
public:
    // Port "COM1", not valid, offset 0, not open, clock = clock. Always true.
    bool Init(ChirpSP* clock);
    // Closes any open port, opens and configures port (4800 8N1, no flow control, DTR/RTS off).
    // True when the port is open and configured; a port that opened but could not be configured
    // stays open.
    bool Open(std::string port);
    void Close();
    // After every captured buffer: the validity time-out, then the bytes already queued (at most
    // 220), never waiting.
    void Poll();
    // Feeds received bytes to the sentence assembler; each completed line goes to ParseRMC.
    void Assemble(const char* bytes, int count);
    // One assembled line, the characters after "$" (zero-terminated); only RMC sentences are read.
    void ParseRMC(const char* line);
    bool IsValid() const { return Valid; }
    void SetOffset(int seconds) { Offset = seconds; }
    int GetOffset() const { return Offset; }
    std::string GetPort() const { return Port; }

private:
    std::string Port;             // serial port name given to Open ("COM1" after Init)
    HANDLE PortHandle = nullptr;  // the open port, from CreateFileA
    ChirpSP* Clock = nullptr;     // whose hours, minutes, seconds are read and set
    bool Valid = false;           // RMC status "A" seen, nothing has made the time invalid
    std::int32_t Offset = 0;      // NMEA time offset, s, subtracted from the sentence time
    bool IsOpen = false;          // PortHandle holds an open port
    std::int32_t LastRMCTick = 0; // millisecond counter at the last RMC of any status, ms
};

extern ChirpGPS TheChirpGPS;

// Closes TheChirpGPS's port and returns it, the sentence being assembled and the run of agreeing
// differences to their state at program start, so that no test's GPS state reaches the next.
void ResetChirpGPSUnit();
