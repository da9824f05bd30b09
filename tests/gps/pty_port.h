// A pseudo-terminal standing in for a serial device, and NMEA sentence text for the tests.
#pragma once

#include <cstdio>
#include <string>

// The master side belongs to the test; the slave path is what the code under test opens.
class PtyPort {
public:
    PtyPort();
    ~PtyPort();
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    const std::string& SlavePath() const { return slave_; }
    int Master() const { return master_; }
    // Writes all of text to the master side.
    void Send(const std::string& text);
    // Bytes waiting on the slave side as seen through the descriptor some opener in this process
    // holds on it; -1 when no one holds it.
    int Queued() const;
    // Waits (bounded) until the slave side holds exactly n bytes; the line discipline hands
    // written bytes on asynchronously.
    bool WaitQueued(int n) const;
    // Opens the test's own view of the slave side, before the code under test takes the port
    // (it may take it exclusively).
    bool Watch();
    // After Watch: writes text and waits (bounded) until the slave side can read all of it,
    // whatever the code under test has left unread there; false when it never arrives. For
    // runs that go through seconds of audio in a millisecond and must find each sentence in
    // the buffer it belongs to.
    bool SendReadable(const std::string& text);

private:
    int master_ = -1;
    int watch_ = -1; // the test's own opening of the slave side, for SendReadable
    std::string slave_;
};

// "$GPRMC,hhmmss[frac],status,...*cs\r\n" with real receiver fields around the time; another
// talker ("GN", "GL", ...) in place of "GP".
std::string Rmc(int h, int m, int s, char status = 'A', const std::string& frac = "",
                const std::string& talker = "GP");
// "$" + body + "*" + checksum + "\r\n".
std::string Sentence(const std::string& body);
