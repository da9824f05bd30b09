// The GPS receiver: sentence assembly, RMC validity and time from every satellite talker, the
// clock step, the validity time-out, and NMEA through a pseudo-terminal as the serial port.
#include "ChirpGPSU.h"
#include "ChirpSPU.h"
#include "comm.h"
#include "pty_port.h"
#include "systime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The program's clock; only its whole seconds are used here.
ChirpSP& Clock() {
    static ChirpSP clock{};
    return clock;
}

void SetClock(int h, int m, int s) {
    Clock().SetHours(h);
    Clock().SetMinutes(m);
    Clock().SetSeconds(s);
}

std::string ClockText() {
    char t[32];
    std::snprintf(t, sizeof t, "%02d:%02d:%02d", Clock().GetHours(), Clock().GetMinutes(),
                  Clock().GetSeconds());
    return t;
}

void Feed(ChirpGPS& gps, const std::string& bytes) {
    gps.Assemble(bytes.data(), static_cast<int>(bytes.size()));
}

class GpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        tick_ = 100000;
        SetTickCountSource([] { return tick_; });
        // The run of agreeing differences and the line being assembled belong to the unit.
        ResetChirpGPSUnit();
        gps.Init(&Clock());
        SetClock(12, 0, 0);
    }
    void TearDown() override {
        gps.Close();
        SetTickCountSource({});
    }
    // Feeds n copies of a sentence; returns the 1-based sentence on which the clock changed, or 0.
    int StepsAfter(const std::string& sentence, int n) {
        const std::string before = ClockText();
        for (int i = 1; i <= n; ++i) {
            Feed(gps, sentence);
            if (ClockText() != before) return i;
        }
        return 0;
    }

    static inline DWORD tick_ = 0;
    ChirpGPS& gps = TheChirpGPS;
};

TEST_F(GpsTest, InitStartsInvalidOnComOne) {
    EXPECT_FALSE(gps.IsValid());
    EXPECT_EQ(gps.GetPort(), "COM1");
    EXPECT_EQ(gps.GetOffset(), 0);
    gps.SetOffset(-42);
    EXPECT_EQ(gps.GetOffset(), -42);
}

TEST_F(GpsTest, StatusComesFromTheFieldAfterTheTime) {
    struct Case {
        std::string line;
        bool valid; // Valid afterwards, starting from true
    } cases[] = {
        {Rmc(12, 0, 0), true},
        {Rmc(12, 0, 0, 'V'), false},
        // Real receiver output: decimals in the time field.
        {"$GPRMC,030719.000,A,3747.0873,S,17518.8938,E,0.69,181.39,311214,,,A*7D\r\n", true},
        {Rmc(12, 0, 0, 'V', ".000"), false},
        {Rmc(12, 0, 0, 'A', ".5"), true},
        {"$GPRMC,,A,,,,,,,,,,\r\n", true}, // valid, but no time to compare
        {"$GPRMC,120000\r\n", false},      // no status field at all
        {"$GPRMC\r\n", false},
        {"$GPRMC,120000,\r\n", false},
        // Another satellite talker's RMC is read alike.
        {Sentence("GNRMC,120000.00,V,,,,,,,311214,,,N"), false},
        // Not RMC, or not from a satellite talker: ignored, Valid stays as it was.
        {Sentence("GPGGA,120000,3747.0873,S,17518.8938,E,1,08,0.9,545.4,M,46.9,M,,"), true},
        {Sentence("XXRMC,120000.00,V,,,,,,,311214,,,N"), true},
        {"$GPRM\r\n", true},
        {"\r\n", true},
    };
    for (const Case& c : cases) {
        Feed(gps, Rmc(12, 0, 0));
        ASSERT_TRUE(gps.IsValid());
        Feed(gps, c.line);
        EXPECT_EQ(gps.IsValid(), c.valid) << c.line;
    }
}

TEST_F(GpsTest, RealSentenceChecksumIsWhatReceiversSend) {
    EXPECT_EQ(Rmc(3, 7, 19, 'A', ".000"),
              "$GPRMC,030719.000,A,3747.0873,S,17518.8938,E,0.69,181.39,311214,,,A*7D\r\n");
}

TEST_F(GpsTest, SixAgreeingSentencesStepTheClock) {
    for (const std::string frac : {"", ".000", ".25"}) {
        SCOPED_TRACE("time field decimals '" + frac + "'");
        SetClock(10, 0, 0); // 3 s slow
        EXPECT_EQ(StepsAfter(Rmc(10, 0, 3, 'A', frac), 10), 6);
        EXPECT_EQ(ClockText(), "10:00:03");
        EXPECT_TRUE(gps.IsValid());
        // Now in step: a zero difference never counts.
        EXPECT_EQ(StepsAfter(Rmc(10, 0, 3, 'A', frac), 10), 0);
    }
}

TEST_F(GpsTest, RmcOfEverySatelliteTalkerIsReadAsGprmc) {
    struct Case {
        std::string line;
        bool read;  // counts as an RMC sentence: sets Valid, holds off the time-out
        bool valid; // Valid afterwards (ignored lines leave it true)
    } cases[] = {
        // Receivers of today, in their own format: u-blox M8 (NMEA 4.0), F9P (4.11, with the
        // navigation status field), SiRF V, GLONASS-, BeiDou-, Galileo-, QZSS- and NavIC-only.
        {Sentence("GNRMC,103512.00,A,5230.12345,N,01322.54321,E,0.021,,151226,,,A"), true, true},
        {Sentence("GNRMC,103512.00,A,5230.1234567,N,01322.5432109,E,0.012,,151226,,,A,V"), true,
         true},
        {Sentence("GNRMC,103512.000,A,5230.1234,N,01322.5432,E,0.10,45.20,151226,,,A"), true, true},
        {Sentence("GLRMC,103512.000,A,5530.1234,N,03736.5432,E,0.10,45.20,151226,,,A"), true, true},
        {Sentence("BDRMC,103512.000,A,3954.1234,N,11623.5432,E,0.05,0.00,151226,,,A"), true, true},
        {Sentence("GBRMC,103512.000,A,3954.1234,N,11623.5432,E,0.05,0.00,151226,,,A"), true, true},
        {Sentence("GARMC,103512.00,A,4807.0380,N,01131.0000,E,0.02,,151226,,,A"), true, true},
        {Sentence("GQRMC,103512.00,A,3541.1234,N,13945.5432,E,0.02,,151226,,,A"), true, true},
        {Sentence("GIRMC,103512.00,A,2836.1234,N,07712.5432,E,0.02,,151226,,,A"), true, true},
        {Sentence("GPRMC,103512.00,A,5230.12345,N,01322.54321,E,0.021,,151226,,,A"), true, true},
        // No fix yet: read, and not valid.
        {Sentence("GNRMC,103512.00,V,,,,,,,151226,,,N"), true, false},
        {Sentence("GLRMC,103512.000,V,,,,,,,151226,,,N"), true, false},
        {Sentence("GNRMC,,V,,,,,,,,,,N"), true, false},
        // Other talkers and other sentences of the same receivers: ignored.
        {Sentence("XXRMC,103512.00,A,5230.12345,N,01322.54321,E,0.021,,151226,,,A"), false, true},
        {Sentence("GXRMC,103512.00,A,5230.12345,N,01322.54321,E,0.021,,151226,,,A"), false, true},
        {Sentence("gnRMC,103512.00,A,5230.12345,N,01322.54321,E,0.021,,151226,,,A"), false, true},
        {Sentence("GNRMB,A,0.66,L,003,004,4917.24,N,12309.57,W,001.3,052.5,000.5,V"), false, true},
        {Sentence("GNGGA,103512.00,5230.12345,N,01322.54321,E,1,12,0.62,48.3,M,45.9,M,,"), false,
         true},
        {Sentence("GPGGA,103512.00,5230.12345,N,01322.54321,E,1,08,0.9,48.3,M,45.9,M,,"), false,
         true},
        {Sentence("GNGLL,5230.12345,N,01322.54321,E,103512.00,A,A"), false, true},
        {Sentence("PUBX,04,103512.00,151226,469512.00,2345,18,0,0.0,21,11"), false, true},
        {"$GNRM\r\n", false, true},
        {"$G\r\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetClock(10, 35, 9); // 3 s slow
        Feed(gps, Rmc(10, 35, 9));
        ASSERT_TRUE(gps.IsValid());
        tick_ += 1000;
        EXPECT_EQ(StepsAfter(c.line, 8), c.read && c.valid ? 6 : 0);
        EXPECT_EQ(gps.IsValid(), c.valid);
        EXPECT_EQ(ClockText(), c.read && c.valid ? "10:35:12" : "10:35:09");
        // The time-out runs from the last sentence read, 1 s after the GPRMC above.
        tick_ += 1999;
        gps.Poll();
        EXPECT_EQ(gps.IsValid(), c.read && c.valid);
        tick_ += 1;
        gps.Poll();
        EXPECT_FALSE(gps.IsValid());
    }
}

// One second's sentences, from each talker in turn, with the clock 3 s slow and running on by a
// second between seconds as the pulse carries it. Returns the clock's time of day after each
// second; the GPS sets it once its time has agreed for six seconds.
std::vector<std::string> ClockPerSecond(const std::function<void(const std::string&)>& feed,
                                        const std::vector<std::string>& talkers, int seconds) {
    std::vector<std::string> clock;
    SetClock(10, 0, 0);
    for (int k = 0; k < seconds; ++k) {
        const int gps = 36003 + k;
        for (const std::string& t : talkers)
            feed(Rmc(gps / 3600, gps / 60 % 60, gps % 60, 'A', ".00", t));
        clock.push_back(ClockText());
        // The next pulse.
        const int next =
            Clock().GetHours() * 3600 + Clock().GetMinutes() * 60 + Clock().GetSeconds() + 1;
        SetClock(next / 3600, next / 60 % 60, next % 60);
    }
    return clock;
}

// "GP+GN" for a stream of those two talkers.
std::string Joined(const std::vector<std::string>& talkers) {
    std::string s;
    for (const std::string& t : talkers)
        s += (s.empty() ? "" : "+") + t;
    return s;
}

// The clock while a receiver reporting through GPRMC alone is followed: 3 s slow for five
// seconds, set on the sixth, in step afterwards.
const std::vector<std::string> kGprmcClock = {"10:00:00", "10:00:01", "10:00:02", "10:00:03",
                                              "10:00:04", "10:00:08", "10:00:09", "10:00:10",
                                              "10:00:11", "10:00:12", "10:00:13", "10:00:14"};

TEST_F(GpsTest, MixedTalkersSetTheClockAsOneAlone) {
    const std::vector<std::vector<std::string>> streams = {
        {"GP"}, {"GN"}, {"GP", "GN"}, {"GN", "GP"}, {"GN", "GL"}, {"GP", "GL", "GA", "GB"},
    };
    for (const auto& talkers : streams) {
        SCOPED_TRACE(Joined(talkers));
        ResetChirpGPSUnit();
        gps.Init(&Clock());
        EXPECT_EQ(ClockPerSecond([this](const std::string& s) { Feed(gps, s); }, talkers, 12),
                  kGprmcClock);
        EXPECT_TRUE(gps.IsValid());
    }

    // A second's report under another talker neither counts nor breaks the run, even where the
    // clock moved between the two; a repeat under the same talker counts as before.
    SetClock(10, 0, 0);
    Feed(gps, Rmc(10, 0, 0));
    EXPECT_EQ(StepsAfter(Rmc(10, 0, 3), 3), 0);
    SetClock(10, 0, 1);
    EXPECT_EQ(StepsAfter(Rmc(10, 0, 3, 'A', "", "GN"), 3), 0);
    SetClock(10, 0, 0);
    EXPECT_EQ(StepsAfter(Rmc(10, 0, 3), 3), 3);
    EXPECT_EQ(ClockText(), "10:00:03");
}

TEST_F(GpsTest, ChangedDifferenceRestartsTheRun) {
    SetClock(10, 0, 0);
    EXPECT_EQ(StepsAfter(Rmc(10, 0, 3), 5), 0);
    // One sentence with another difference: that one starts the new run.
    EXPECT_EQ(StepsAfter(Rmc(10, 0, 4), 5), 0);
    EXPECT_EQ(StepsAfter(Rmc(10, 0, 4), 1), 1);
    EXPECT_EQ(ClockText(), "10:00:04");
}

TEST_F(GpsTest, SentencesThatDoNotCountLeaveTheRunAlone) {
    // Not valid, no three numbers, or another sentence: neither break nor advance the run.
    const std::string between[] = {
        Rmc(10, 0, 3, 'V'),
        Rmc(10, 0, 3, 'V', ".000"),
        "$GPRMC,12a456,A,3747.0873,S,17518.8938,E,0.69,181.39,311214,,,A\r\n",
        "$GPRMC,1234,A,3747.0873,S\r\n",
        "$GPRMC,-1-2-3,A\r\n",
        "$GPRMC,,A,\r\n",
        Sentence("GPGGA,100003,3747.0873,S,17518.8938,E,1,08,0.9,545.4,M,46.9,M,,"),
    };
    for (const std::string& b : between) {
        SCOPED_TRACE(b);
        SetClock(10, 0, 0);
        Feed(gps, Rmc(10, 0, 0)); // difference 0: the run starts afresh
        EXPECT_EQ(StepsAfter(Rmc(10, 0, 3), 3), 0);
        EXPECT_EQ(StepsAfter(b, 3), 0);
        EXPECT_EQ(StepsAfter(Rmc(10, 0, 3), 3), 3);
        EXPECT_EQ(ClockText(), "10:00:03");
    }
}

TEST_F(GpsTest, OffsetIsSubtractedWithinTheDay) {
    struct Case {
        int offset;
        int h, m, s;      // sentence time
        const char* want; // clock after the step
    } cases[] = {
        {13, 0, 0, 5, "23:59:52"},
        {-10, 23, 59, 55, "00:00:05"},
        {0, 23, 59, 60, "00:00:00"}, // leap second
        // A day or more: reduced into the day, never a time outside it.
        {86400 + 13, 0, 0, 5, "23:59:52"},
        {-3 * 86400 - 10, 23, 59, 55, "00:00:05"},
        {86400, 1, 2, 3, "01:02:03"},
        {INT_MAX, 0, 0, 0, "20:45:53"}, // -(2147483647 mod 86400) + 86400
        {INT_MIN, 0, 0, 0, "03:14:08"}, // 2147483648 mod 86400
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        gps.SetOffset(c.offset);
        SetClock(6, 30, 0); // far from every expected time
        EXPECT_EQ(StepsAfter(Rmc(c.h, c.m, c.s), 6), 6);
        EXPECT_EQ(ClockText(), c.want);
    }
}

TEST_F(GpsTest, LinesAreAssembledAcrossCallsAndRestartAtDollar) {
    SetClock(10, 0, 0);
    const std::string s = Rmc(10, 0, 3);
    for (size_t cut : {size_t(1), size_t(13), s.size() - 1}) {
        Feed(gps, s.substr(0, cut));
        Feed(gps, s.substr(cut));
    }
    // A "$" inside a line throws away what came before it.
    Feed(gps, "$GPRMC,100003,V,garbled" + s);
    Feed(gps, "junk between sentences" + s);
    EXPECT_EQ(ClockText(), "10:00:00");
    Feed(gps, s); // the sixth whole sentence
    EXPECT_EQ(ClockText(), "10:00:03");
}

TEST_F(GpsTest, OverlongLinesWrapInsideTheBuffer) {
    // The longest sentence (82 characters with "$" and CR LF) is used; past 82 stored
    // characters without a line feed the line starts over at its beginning, so the tail of a
    // longer one is no GPRMC.
    auto padded = [](size_t total) {
        std::string s = "$GPRMC,120000.000,A,3747.0873,S,17518.8938,E,0.69,181.39,311214,,,A";
        s.append(total - s.size() - 5, '0');
        return s + "*00\r\n";
    };
    Feed(gps, Rmc(12, 0, 0, 'V'));
    Feed(gps, padded(82));
    EXPECT_TRUE(gps.IsValid());
    Feed(gps, Rmc(12, 0, 0, 'V'));
    Feed(gps, padded(84));
    EXPECT_FALSE(gps.IsValid());
    Feed(gps, std::string(10000, 'x') + "\n" + std::string(5000, ',') + "A\r\n");
    EXPECT_FALSE(gps.IsValid());
    Feed(gps, Rmc(12, 0, 0));
    EXPECT_TRUE(gps.IsValid());
}

TEST_F(GpsTest, ValidityTimesOutTwoSecondsAfterTheLastRmc) {
    Feed(gps, Rmc(12, 0, 0));
    tick_ += 1999;
    gps.Poll();
    EXPECT_TRUE(gps.IsValid());
    // Other sentences do not hold it up.
    Feed(gps, Sentence("GPGGA,120001,3747.0873,S,17518.8938,E,1,08,0.9,545.4,M,46.9,M,,"));
    tick_ += 1;
    gps.Poll();
    EXPECT_FALSE(gps.IsValid());

    // A status "V" sentence also restarts the wait, though it leaves the time invalid.
    Feed(gps, Rmc(12, 0, 0));
    tick_ += 1500;
    Feed(gps, Rmc(12, 0, 0, 'V'));
    Feed(gps, Sentence("GPRMC,,A,,,,,,,,,,")); // valid again, no time
    tick_ += 1999;
    gps.Poll();
    EXPECT_TRUE(gps.IsValid());
}

TEST_F(GpsTest, CounterGoingBackRestartsTheWait) {
    Feed(gps, Rmc(12, 0, 0));
    tick_ -= 5000;
    gps.Poll(); // negative elapsed: the wait starts again from now
    EXPECT_TRUE(gps.IsValid());
    tick_ += 1999;
    gps.Poll();
    EXPECT_TRUE(gps.IsValid());
    tick_ += 1;
    gps.Poll();
    EXPECT_FALSE(gps.IsValid());
}

TEST_F(GpsTest, TickCountWrapKeepsTheTrueElapsedTime) {
    tick_ = 0xFFFFFF00u;
    Feed(gps, Rmc(12, 0, 0));
    tick_ += 1999; // wraps through zero
    gps.Poll();
    EXPECT_TRUE(gps.IsValid());
    tick_ += 1;
    gps.Poll();
    EXPECT_FALSE(gps.IsValid());
}

// NMEA through a pseudo-terminal as the serial port.
class GpsPortTest : public GpsTest {
protected:
    void SetUp() override {
        GpsTest::SetUp();
        ASSERT_TRUE(gps.Open(pty.SlavePath()));
        EXPECT_EQ(gps.GetPort(), pty.SlavePath());
        EXPECT_FALSE(gps.IsValid());
    }
    void Deliver(const std::string& bytes) {
        pty.Send(bytes);
        ASSERT_TRUE(pty.WaitQueued(static_cast<int>(bytes.size())));
        gps.Poll();
    }
    PtyPort pty;
};

TEST_F(GpsPortTest, SentencesMakeTheTimeValidAndStepTheClock) {
    SetClock(10, 0, 0);
    for (int i = 1; i <= 5; ++i) {
        Deliver(Rmc(10, 0, 3, 'A', ".000"));
        EXPECT_TRUE(gps.IsValid());
        EXPECT_EQ(ClockText(), "10:00:00") << "after sentence " << i;
    }
    Deliver(Rmc(10, 0, 3, 'A', ".000"));
    EXPECT_EQ(ClockText(), "10:00:03");

    // Silence: invalid at the first poll 2 s on.
    tick_ += 2000;
    gps.Poll();
    EXPECT_FALSE(gps.IsValid());
}

TEST_F(GpsPortTest, MultiConstellationReceiverSetsTheClockAsAGprmcOne) {
    const std::vector<std::vector<std::string>> receivers = {{"GP"}, {"GN"}, {"GP", "GN"}};
    for (const auto& talkers : receivers) {
        SCOPED_TRACE(Joined(talkers));
        ResetChirpGPSUnit();
        gps.Init(&Clock());
        ASSERT_TRUE(gps.Open(pty.SlavePath()));
        std::vector<bool> valid;
        const auto deliver = [&](const std::string& s) {
            Deliver(s);
            valid.push_back(gps.IsValid());
        };
        EXPECT_EQ(ClockPerSecond(deliver, talkers, 12), kGprmcClock);
        EXPECT_EQ(valid, std::vector<bool>(12 * talkers.size(), true));
        tick_ += 2000;
        gps.Poll();
        EXPECT_FALSE(gps.IsValid());
    }
}

TEST_F(GpsPortTest, ReadsAtMost220BytesAPoll) {
    std::string bytes;
    while (bytes.size() < 300)
        bytes += Rmc(12, 0, 0);
    bytes.resize(300);
    pty.Send(bytes);
    ASSERT_TRUE(pty.WaitQueued(300));
    gps.Poll();
    EXPECT_EQ(pty.Queued(), 80);
    EXPECT_TRUE(gps.IsValid());
    gps.Poll();
    EXPECT_EQ(pty.Queued(), 0);
    gps.Poll(); // nothing waiting
}

TEST_F(GpsPortTest, GarbageHalfSentencesAndOtherTalkersLeaveItInvalid) {
    SetClock(10, 0, 0);
    std::string noise;
    unsigned x = 12345;
    for (int i = 0; i < 2000; ++i) {
        x = x * 1103515245u + 12345u;
        const char c = static_cast<char>(x >> 16);
        noise += c == '$' ? '#' : c;
    }
    for (size_t i = 0; i < noise.size(); i += 200)
        Deliver(noise.substr(i, 200));
    Deliver(Rmc(10, 0, 3).substr(0, 30)); // half a sentence, then an unknown talker
    Deliver(Sentence("XXRMC,100003.00,A,3747.0873,S,17518.8938,E,0.69,181.39,311214,,,A"));
    Deliver(Sentence("GPGGA,100003,3747.0873,S,17518.8938,E,1,08,0.9,545.4,M,46.9,M,,"));
    EXPECT_FALSE(gps.IsValid());
    EXPECT_EQ(ClockText(), "10:00:00");
    // The receiver recovers at the next whole sentence.
    Deliver(Rmc(10, 0, 3));
    EXPECT_TRUE(gps.IsValid());
}

TEST_F(GpsPortTest, NothingAttachedNeverValidNeverSetsTheClock) {
    SetClock(10, 0, 0);
    for (int i = 0; i < 50; ++i) {
        tick_ += 93;
        gps.Poll();
    }
    EXPECT_FALSE(gps.IsValid());
    EXPECT_EQ(ClockText(), "10:00:00");
}

TEST_F(GpsPortTest, ClosedPortReadsNothingAndCloseIsIdempotent) {
    Deliver(Rmc(12, 0, 0));
    EXPECT_TRUE(gps.IsValid());
    gps.Close();
    EXPECT_FALSE(gps.IsValid());
    gps.Close();
    gps.Poll();
    EXPECT_FALSE(gps.IsValid());
    // The port was given up: it opens again, and reopening an open port closes it first.
    ASSERT_TRUE(gps.Open(pty.SlavePath()));
    ASSERT_TRUE(gps.Open(pty.SlavePath()));
    Deliver(Rmc(12, 0, 0));
    EXPECT_TRUE(gps.IsValid());
}

TEST_F(GpsTest, PortsThatCannotBeUsedFailToOpen) {
    for (const char* port : {"", "/nonexistent/ttyUSB9", "COM250", "nonsense"}) {
        EXPECT_FALSE(gps.Open(port)) << port;
        EXPECT_EQ(gps.GetPort(), port);
        EXPECT_FALSE(gps.IsValid());
    }
    // Opens, but is no serial line: false, and the port stays open (held) until closed.
    const std::string file = testing::TempDir() + "ionarvo-not-a-port";
    ASSERT_TRUE(std::ofstream(file)) << "cannot make " << file;
    EXPECT_FALSE(gps.Open(file));
    HANDLE h = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    gps.Close();
    h = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                    nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    std::remove(file.c_str());
    EXPECT_FALSE(gps.Open("/dev/null"));
}

TEST_F(GpsTest, BusyPortFailsToOpen) {
    PtyPort pty;
    ChirpGPS other;
    other.Init(&Clock());
    ASSERT_TRUE(other.Open(pty.SlavePath()));
    EXPECT_FALSE(gps.Open(pty.SlavePath()));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ChirpGPS elsewhere;
        elsewhere.Init(&Clock());
        _exit(elsewhere.Open(pty.SlavePath()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "busy in another process";
    other.Close();
    EXPECT_TRUE(gps.Open(pty.SlavePath()));
}

} // namespace
