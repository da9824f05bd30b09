// The serial layer over a pseudo-terminal: naming, exclusive open, configuration, reads.
#include "comm.h"
#include "pty_port.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Read-write, share mode 0 and OPEN_EXISTING, the way the program opens its receiver port; every
// test checks the result against INVALID_HANDLE_VALUE.
HANDLE OpenPort(const std::string& name) {
    return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                       nullptr);
}

// The GPS receiver's line: 4800 baud 8N1, no flow control, DTR and RTS held off.
void GpsLine(DCB& dcb) {
    dcb.BaudRate = 4800;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    // With DTR and RTS disabled, the pty's lack of modem lines does not make SetCommState fail.
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
}

// Points the per-user config folder at a fresh temporary folder for one test.
class ConfigHome {
public:
    ConfigHome() {
        // The devices folder must exist before Map can place links in it.
        fs::create_directories(dir_ / "ionarvo" / "devices");
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // had_ tells an unset variable apart from one set to an empty string, so the destructor
        // restores exactly what it found.
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    ~ConfigHome() {
        if (had_)
            setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    void Map(const std::string& com, const std::string& target) {
        // A symlink named after the port, for example "com7", pointing at the device the name
        // should open.
        fs::create_symlink(target, dir_ / "ionarvo" / "devices" / com);
    }

private:
    support::TempDir temp_{"ionarvo-comm-"};
    // Initialized after temp_, which is declared first.
    fs::path dir_ = temp_.Path();
    bool had_ = false;
    std::string old_;
};

TEST(Comm, DevicePathOpensAndCloses) {
    PtyPort pty;
    HANDLE h = OpenPort(pty.SlavePath());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));
    // A second close of the same handle reports failure.
    EXPECT_FALSE(CloseHandle(h)); // closed once only
    // Closing released it: it opens again.
    h = OpenPort(pty.SlavePath());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));
}

TEST(Comm, ComNamesResolveThroughTheDeviceMap) {
    PtyPort pty;
    ConfigHome home;
    home.Map("com7", pty.SlavePath());
    // Both spellings open through the lower-case "com7" link, so port names match without regard
    // to case.
    for (const char* name : {"COM7", "com7"}) {
        HANDLE h = OpenPort(name);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
        DCB dcb{};
        EXPECT_TRUE(GetCommState(h, &dcb)); // it is the terminal, not some file
        CloseHandle(h);
    }
    // Unmapped numbers fall back to /dev/ttyS{n-1}; far ones do not exist.
    EXPECT_EQ(OpenPort("COM250"), INVALID_HANDLE_VALUE);
    // A mapping to nothing fails rather than falling back.
    home.Map("com1", "/nonexistent/device");
    // The com1 link points nowhere, and the open fails instead of trying the fallback device.
    EXPECT_EQ(OpenPort("COM1"), INVALID_HANDLE_VALUE);
}

TEST(Comm, BadNamesAndArgumentsFail) {
    // Each of these is refused: empty, no number, zero, non-numeric or trailing characters, a name
    // that is neither a COM name nor an existing path.
    for (const char* name : {"", "COM", "COM0", "COMx", "COM1x", "tty0", "/nonexistent/ttyS0"})
        EXPECT_EQ(OpenPort(name), INVALID_HANDLE_VALUE) << '"' << name << '"';
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    PtyPort pty;
    EXPECT_EQ(
        CreateFileA(pty.SlavePath().c_str(), GENERIC_READ, 0, nullptr, 2 /* create */, 0, nullptr),
        INVALID_HANDLE_VALUE);
}

TEST(Comm, SecondOpenerFailsInThisProcessAndAnother) {
    PtyPort pty;
    HANDLE h = OpenPort(pty.SlavePath());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // While h is open, a second open from the same process is refused.
    EXPECT_EQ(OpenPort(pty.SlavePath()), INVALID_HANDLE_VALUE);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child exits 0 only when its own open is refused; _exit keeps it from running the
    // parent's test teardown.
    if (child == 0) _exit(OpenPort(pty.SlavePath()) == INVALID_HANDLE_VALUE ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "another process opened a busy port";
    CloseHandle(h);
}

TEST(Comm, StateOfSomethingNotATerminalFails) {
    // /dev/null opens like any path, but the comm calls on it fail because it is not a terminal.
    HANDLE h = OpenPort("/dev/null");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DCB dcb{};
    EXPECT_FALSE(GetCommState(h, &dcb));
    dcb.BaudRate = 4800;
    dcb.ByteSize = 8;
    EXPECT_FALSE(SetCommState(h, &dcb));
    CloseHandle(h);
    // Handles that are not open ports.
    EXPECT_FALSE(GetCommState(INVALID_HANDLE_VALUE, &dcb));
    EXPECT_FALSE(SetCommState(nullptr, &dcb));
    // h was closed above, so calls on it fail from here on.
    EXPECT_FALSE(ClearCommError(h, nullptr, nullptr));
    DWORD got = 7;
    char buf[4];
    EXPECT_FALSE(ReadFile(h, buf, sizeof buf, &got, nullptr));
    // got is cleared even though the read failed, overwriting the 7 set above.
    EXPECT_EQ(got, 0u);
}

TEST(Comm, SetsRawLineWithoutFlowControl) {
    PtyPort pty;
    HANDLE h = OpenPort(pty.SlavePath());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(h, &dcb));
    GpsLine(dcb);
    // A field with no termios counterpart is stored with the handle and returned by the next
    // GetCommState.
    dcb.XonLim = 1234;                  // no termios place: kept for the next read
    ASSERT_TRUE(SetCommState(h, &dcb)); // a pty has no modem lines: not an error

    // Termios requests on the master act on the slave's settings.
    termios t{};
    // Checks the raw setup: 8 data bits, no parity, one stop bit, no hardware or software flow
    // control, modem lines ignored, and no canonical mode, echo, signals or CR translation.
    ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B4800));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INPCK), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);

    DCB back{};
    ASSERT_TRUE(GetCommState(h, &back));
    EXPECT_EQ(back.BaudRate, 4800u);
    EXPECT_EQ(back.ByteSize, 8);
    EXPECT_EQ(back.Parity, NOPARITY);
    EXPECT_EQ(back.StopBits, ONESTOPBIT);
    EXPECT_EQ(back.fOutX, 0u);
    EXPECT_EQ(back.XonLim, 1234);
    // GetCommState fills in the structure's own length.
    EXPECT_EQ(back.DCBlength, sizeof(DCB));
    CloseHandle(h);
}

TEST(Comm, RefusesWhatTheLineCannotDo) {
    PtyPort pty;
    HANDLE h = OpenPort(pty.SlavePath());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DCB good{};
    ASSERT_TRUE(GetCommState(h, &good));
    GpsLine(good);
    struct Case {
        const char* what;
        void (*spoil)(DCB&);
    } cases[] = {
        {"odd rate", [](DCB& d) { d.BaudRate = 4801; }},
        {"zero rate", [](DCB& d) { d.BaudRate = 0; }},
        {"nine bits", [](DCB& d) { d.ByteSize = 9; }},
        {"mark parity", [](DCB& d) { d.Parity = 3; }},
        {"one and a half stop bits", [](DCB& d) { d.StopBits = 1; }},
        {"DTR handshake", [](DCB& d) { d.fDtrControl = 2; }},
        {"RTS toggle", [](DCB& d) { d.fRtsControl = 3; }},
    };
    // Each case spoils a fresh copy of the good settings, so exactly one field is wrong at a time.
    for (const Case& c : cases) {
        DCB d = good;
        c.spoil(d);
        EXPECT_FALSE(SetCommState(h, &d)) << c.what;
    }
    // After every refusal, the good settings are still accepted on the same handle.
    EXPECT_TRUE(SetCommState(h, &good));
    CloseHandle(h);
}

TEST(Comm, ReadsOnlyWhatIsQueuedWithoutWaiting) {
    PtyPort pty;
    HANDLE h = OpenPort(pty.SlavePath());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(h, &dcb));
    dcb.BaudRate = 4800;
    // Only the rate is changed; the other fields go back as GetCommState returned them.
    ASSERT_TRUE(SetCommState(h, &dcb));

    COMSTAT st{};
    // Preset to nonzero values so the zeros checked below show ClearCommError and ReadFile wrote
    // them.
    DWORD errors = 9;
    ASSERT_TRUE(ClearCommError(h, &errors, &st));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(st.cbInQue, 0u);
    char buf[64];
    DWORD got = 99;
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr)); // nothing there: no wait
    EXPECT_EQ(got, 0u);

    pty.Send("hello\r\nworld"); // raw: CR, LF pass unchanged
    // "hello\r\nworld" is 5 + 2 + 5 = 12 bytes; the wait is needed because the line discipline
    // passes written bytes on asynchronously.
    ASSERT_TRUE(pty.WaitQueued(12));
    ASSERT_TRUE(ClearCommError(h, nullptr, &st));
    EXPECT_EQ(st.cbInQue, 12u);
    ASSERT_TRUE(ReadFile(h, buf, 5, &got, nullptr));
    EXPECT_EQ(std::string(buf, got), "hello");
    // The second read returns the 7 bytes left, fewer than the buffer holds, without waiting for
    // more.
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(std::string(buf, got), "\r\nworld");
    ASSERT_TRUE(ClearCommError(h, nullptr, &st));
    EXPECT_EQ(st.cbInQue, 0u);
    CloseHandle(h);
}

} // namespace
