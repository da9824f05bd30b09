/*
 * Emulates the Win32 serial-port calls on POSIX terminal devices. CreateFileA turns a COM name
 * into a device path, opens it without blocking and registers a CommPort in a global map whose
 * key, the CommPort's own address, is also the HANDLE it returns. GetCommState and SetCommState
 * translate between a DCB and termios plus the modem lines, and keep the DCB members termios
 * cannot hold in the CommPort. ClearCommError reports queue sizes, ReadFile returns only what is
 * already queued, and CloseHandle removes the entry and closes the descriptor. One mutex guards
 * the map; lookups copy the descriptor out and use it after the lock is released.
 */
#include "comm.h"

#include "configdir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// One open port: its descriptor and the block members termios has no place for.
struct CommPort {
    // -1 until CreateFileA stores the descriptor it opened.
    int fd = -1;
    // The last DCB SetCommState accepted, or the open defaults; GetCommState starts from it and
    // overwrites what termios and the modem lines report.
    DCB kept{};
};

// Guards g_ports only; descriptors copied out of it are used after the lock is released.
std::mutex g_mutex;
// Keys are the CommPort addresses handed out as handles, so any other value fails the lookup.
std::map<HANDLE, std::unique_ptr<CommPort>> g_ports;

// The descriptor of an open port, or -1; the kept members are copied out under the lock.
int FindPort(HANDLE h, DCB* kept = nullptr) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_ports.find(h);
    if (it == g_ports.end()) return -1;
    if (kept) *kept = it->second->kept;
    return it->second->fd;
}

// "COMn" as n, else 0.
unsigned ComNumber(const char* name) {
    // The prefix match ignores case: "com3" and "COM3" both give 3.
    if (strncasecmp(name, "COM", 3) != 0) return 0;
    const char* p = name + 3;
    // An empty number or a leading zero is rejected: "COM", "COM0" and "COM01" give 0, which
    // callers treat as no port.
    if (*p < '1' || *p > '9') return 0;
    unsigned n = 0;
    for (; *p; ++p) {
        // The limit is checked before multiplying, so n cannot overflow; any non-digit rejects the
        // whole name, "COM1:" included.
        if (*p < '0' || *p > '9' || n > 100000) return 0;
        n = n * 10 + static_cast<unsigned>(*p - '0');
    }
    return n;
}

std::string DevicePath(const char* name) {
    // A path starting with '/' is opened as given.
    if (name[0] == '/') return name;
    const unsigned n = ComNumber(name);
    if (n == 0) return std::string();
    const std::string folder = UserConfigFolder();
    if (!folder.empty()) {
        // A per-user link <config>/devices/comN takes the place of the default device; lstat
        // checks the link itself, so it is used even when its target is missing.
        std::string link = folder + "/devices/com" + std::to_string(n);
        struct stat st = {};
        if (lstat(link.c_str(), &st) == 0) return link;
    }
    // COMn counts from 1 and the terminal devices from 0: COM1 opens /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(n - 1);
}

struct Speed {
    DWORD rate;
    speed_t code;
};
// Only these rates are accepted: SetCommState fails for any other BaudRate, and GetCommState
// reports 0 for a speed code not listed.
constexpr Speed kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool SpeedCode(DWORD rate, speed_t* code) {
    for (const Speed& s : kSpeeds)
        if (s.rate == rate) {
            *code = s.code;
            return true;
        }
    return false;
}

DWORD SpeedRate(speed_t code) {
    for (const Speed& s : kSpeeds)
        if (s.code == code) return s.rate;
    return 0;
}

// Modem lines as TIOCM bits; false when the device has none (a pty, some adapters).
bool ReadModemLines(int fd, int* bits) {
    return ioctl(fd, TIOCMGET, bits) == 0;
}

// Raises or drops one modem line; a device without lines is not an error.
bool SetModemLine(int fd, int bit, bool on) {
    if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0) return true;
    // ENOTTY and EINVAL come from devices without modem lines, such as a pty; they count as
    // success, while other errors fail.
    return errno == ENOTTY || errno == EINVAL;
}

} // namespace

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE templateFile) {
    (void)security;
    (void)flags;
    (void)templateFile;
    // Only existing devices are opened; a null or empty name and every other creation mode fail.
    if (name == nullptr || name[0] == '\0' || creation != OPEN_EXISTING)
        return INVALID_HANDLE_VALUE;
    const std::string path = DevicePath(name);
    if (path.empty()) return INVALID_HANDLE_VALUE;

    // Read and write give O_RDWR, write alone O_WRONLY, anything else, 0 included, O_RDONLY.
    const int mode = (access & GENERIC_READ) && (access & GENERIC_WRITE) ? O_RDWR
                     : (access & GENERIC_WRITE)                          ? O_WRONLY
                                                                         : O_RDONLY;
    // O_NOCTTY keeps the port from becoming the process's controlling terminal, and O_NONBLOCK
    // keeps open and later reads from waiting.
    const int fd = open(path.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return INVALID_HANDLE_VALUE;

    // Share mode 0 asks for exclusive use; any other value opens without locking.
    if (shareMode == 0) {
        // flock holds against any opener that locks as we do (root included); TIOCEXCL against
        // every other opener of a terminal except root.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return INVALID_HANDLE_VALUE;
        }
        // The result of TIOCEXCL is not checked; the flock taken above already holds.
        if (isatty(fd)) ioctl(fd, TIOCEXCL);
    }

    auto port = std::make_unique<CommPort>();
    port->fd = fd;
    // These defaults are what GetCommState reports for a device without modem lines until
    // SetCommState stores a DCB.
    port->kept.fBinary = 1;
    port->kept.fDtrControl = DTR_CONTROL_ENABLE; // the driver raises DTR and RTS on open
    port->kept.fRtsControl = RTS_CONTROL_ENABLE;
    // The address stays valid and unique while the entry is in the map, since the map owns the
    // CommPort.
    HANDLE h = port.get();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_ports.emplace(h, std::move(port));
    return h;
}

BOOL GetCommState(HANDLE port, DCB* dcb) {
    DCB kept{};
    const int fd = FindPort(port, &kept);
    // An unknown handle or a null dcb gives FALSE and leaves *dcb untouched.
    if (fd < 0 || dcb == nullptr) return FALSE;
    termios t{};
    if (tcgetattr(fd, &t) != 0) return FALSE;

    DCB d = kept;
    d.DCBlength = sizeof(DCB);
    // Taken from the input speed; a code outside kSpeeds gives 0.
    d.BaudRate = SpeedRate(cfgetispeed(&t));
    d.fBinary = 1;
    d.fParity = (t.c_iflag & INPCK) ? 1 : 0;
    switch (t.c_cflag & CSIZE) {
    case CS5:
        d.ByteSize = 5;
        break;
    case CS6:
        d.ByteSize = 6;
        break;
    case CS7:
        d.ByteSize = 7;
        break;
    default:
        d.ByteSize = 8;
        break;
    }
    // Only none, odd and even are reported; termios as set here holds no mark or space parity.
    if (!(t.c_cflag & PARENB))
        d.Parity = NOPARITY;
    else
        d.Parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    d.StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    d.fOutxCtsFlow = (t.c_cflag & CRTSCTS) ? 1 : 0;
    d.fOutX = (t.c_iflag & IXON) ? 1 : 0;
    d.fInX = (t.c_iflag & IXOFF) ? 1 : 0;
    d.XonChar = static_cast<char>(t.c_cc[VSTART]);
    d.XoffChar = static_cast<char>(t.c_cc[VSTOP]);
    d.EofChar = static_cast<char>(t.c_cc[VEOF]);

    int lines = 0;
    // When the lines cannot be read, the kept DTR setting stands.
    if (ReadModemLines(fd, &lines))
        d.fDtrControl = (lines & TIOCM_DTR) ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    // CRTSCTS set means handshake; else the RTS line's state, and without readable lines the kept
    // setting.
    if (t.c_cflag & CRTSCTS)
        d.fRtsControl = RTS_CONTROL_HANDSHAKE;
    else if (ReadModemLines(fd, &lines))
        d.fRtsControl = (lines & TIOCM_RTS) ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    *dcb = d;
    return TRUE;
}

BOOL SetCommState(HANDLE port, const DCB* dcb) {
    const int fd = FindPort(port);
    if (fd < 0 || dcb == nullptr) return FALSE;

    speed_t speed = B0;
    // Every check runs before tcsetattr, so a rejected DCB leaves the port as it was.
    if (!SpeedCode(dcb->BaudRate, &speed)) return FALSE;
    tcflag_t size = 0;
    switch (dcb->ByteSize) {
    case 5:
        size = CS5;
        break;
    case 6:
        size = CS6;
        break;
    case 7:
        size = CS7;
        break;
    case 8:
        size = CS8;
        break;
    default:
        return FALSE;
    }
    // Mark and space parity, which sort above EVENPARITY in the Win32 values, are rejected.
    if (dcb->Parity > EVENPARITY) return FALSE;
    if (dcb->StopBits != ONESTOPBIT && dcb->StopBits != TWOSTOPBITS) return FALSE;
    if (dcb->fDtrControl > DTR_CONTROL_ENABLE) return FALSE;
    // DTR_CONTROL_HANDSHAKE and RTS_CONTROL_TOGGLE lie above these limits and are rejected.
    if (dcb->fRtsControl > RTS_CONTROL_HANDSHAKE) return FALSE;

    termios t{};
    if (tcgetattr(fd, &t) != 0) return FALSE;
    // cfmakeraw turns off canonical input, echo and character translation; the flow-control and
    // framing bits are then rebuilt from the DCB.
    cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CREAD turns the receiver on; CLOCAL makes the port ignore carrier detect.
    t.c_cflag |= size | CREAD | CLOCAL;
    if (dcb->Parity != NOPARITY) t.c_cflag |= PARENB;
    if (dcb->Parity == ODDPARITY) t.c_cflag |= PARODD;
    // Incoming bytes are parity-checked only when parity framing is on.
    if (dcb->fParity && dcb->Parity != NOPARITY) t.c_iflag |= INPCK;
    if (dcb->StopBits == TWOSTOPBITS) t.c_cflag |= CSTOPB;
    // CTS output flow and RTS handshake share the one CRTSCTS flag, so either sets it and
    // GetCommState then reports both.
    if (dcb->fOutxCtsFlow || dcb->fRtsControl == RTS_CONTROL_HANDSHAKE) t.c_cflag |= CRTSCTS;
    if (dcb->fOutX) t.c_iflag |= IXON;
    if (dcb->fInX) t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = static_cast<cc_t>(dcb->XonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(dcb->XoffChar);
    t.c_cc[VEOF] = static_cast<cc_t>(dcb->EofChar);
    // Reads return what is queued at once.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    if (tcsetattr(fd, TCSANOW, &t) != 0) return FALSE;

    // tcsetattr succeeds when any part took; the parts we rely on must all have.
    termios now{};
    if (tcgetattr(fd, &now) != 0) return FALSE;
    const tcflag_t checked = CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS;
    // The read-back compares speed, framing and flow flags and checks that canonical mode stayed
    // off.
    if (cfgetispeed(&now) != speed || (now.c_cflag & checked) != (t.c_cflag & checked) ||
        (now.c_lflag & ICANON) != 0)
        return FALSE;

    // DTR is raised for DTR_CONTROL_ENABLE and dropped for DTR_CONTROL_DISABLE.
    if (!SetModemLine(fd, TIOCM_DTR, dcb->fDtrControl == DTR_CONTROL_ENABLE)) return FALSE;
    // Under RTS handshake the driver drives RTS, so the line is left alone.
    if (dcb->fRtsControl != RTS_CONTROL_HANDSHAKE &&
        !SetModemLine(fd, TIOCM_RTS, dcb->fRtsControl == RTS_CONTROL_ENABLE))
        return FALSE;

    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_ports.find(port);
    // The handle may have been closed by another thread since the lookup; then nothing is stored
    // and the call fails.
    if (it == g_ports.end()) return FALSE;
    it->second->kept = *dcb;
    return TRUE;
}

BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* stat) {
    const int fd = FindPort(port);
    if (fd < 0) return FALSE;
    int in = 0;
    if (ioctl(fd, FIONREAD, &in) != 0) return FALSE;
    int out = 0;
    if (ioctl(fd, TIOCOUTQ, &out) != 0) out = 0;
    // No line errors are tracked, so errors always reads 0.
    if (errors) *errors = 0;
    if (stat) {
        // Counts below zero are reported as 0; an output queue that cannot be read is reported as
        // 0 too.
        stat->cbInQue = in > 0 ? static_cast<DWORD>(in) : 0;
        stat->cbOutQue = out > 0 ? static_cast<DWORD>(out) : 0;
    }
    return TRUE;
}

BOOL ReadFile(HANDLE port, LPVOID buffer, DWORD toRead, DWORD* read, LPOVERLAPPED overlapped) {
    if (read) *read = 0;
    const int fd = FindPort(port);
    // Overlapped reads are not supported, and a null buffer is allowed only for a zero-byte read.
    if (fd < 0 || overlapped != nullptr || (buffer == nullptr && toRead > 0)) return FALSE;
    // A zero-byte read succeeds without touching the device.
    if (toRead == 0) return TRUE;
    ssize_t n = 0;
    do {
        n = ::read(fd, buffer, toRead);
    } while (n < 0 && errno == EINTR);
    // EAGAIN means nothing is queued: success with 0 bytes read, in line with the non-waiting
    // reads SetCommState sets up. Other errors fail with *read still 0.
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? TRUE : FALSE;
    if (read) *read = static_cast<DWORD>(n);
    return TRUE;
}

BOOL CloseHandle(HANDLE port) {
    std::unique_ptr<CommPort> p;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_ports.find(port);
        // A handle that is unknown or already closed gives FALSE.
        if (it == g_ports.end()) return FALSE;
        p = std::move(it->second);
        // The entry leaves the map under the lock, so later lookups fail; the descriptor is then
        // closed outside the lock.
        g_ports.erase(it);
    }
    // The exclusive flag can outlive us on the terminal; give it up before the last close.
    if (isatty(p->fd)) ioctl(p->fd, TIOCNXCL);
    close(p->fd);
    return TRUE;
}
