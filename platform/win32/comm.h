// Serial ports: the Windows communications calls, over termios.
//
// Port names given to CreateFileA:
//   "COMn" (any case, n >= 1): the per-user device map first, a symlink named "comn" in the
//       folder devices of UserConfigFolder() (configdir.h; usually ~/.config/ionarvo/devices),
//       e.g. com1 -> /dev/ttyUSB0; without one, or when no config folder is known,
//       /dev/ttyS{n-1}.
//   "/path": that device as it stands.
//   Any other name fails.
// A port is opened non-blocking and exclusively (TIOCEXCL and an flock on the device), so a second
// opener, in this process or another, fails while it is open.
#pragma once

#include "windef.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define OPEN_EXISTING 3u

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2

#define ONESTOPBIT 0
#define TWOSTOPBITS 2

#define DTR_CONTROL_DISABLE 0
#define DTR_CONTROL_ENABLE 1

#define RTS_CONTROL_DISABLE 0
#define RTS_CONTROL_ENABLE 1
#define RTS_CONTROL_HANDSHAKE 2

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

// Device control block. Members termios cannot hold (limits, error and event characters, the
// error and DSR options) are kept per handle and given back as last set.
struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;              // bits per second, a standard rate
    DWORD fBinary : 1;           // always on
    DWORD fParity : 1;           // parity checked on input
    DWORD fOutxCtsFlow : 1;      // CTS gates output
    DWORD fOutxDsrFlow : 1;      // kept only
    DWORD fDtrControl : 2;       // DTR_CONTROL_*
    DWORD fDsrSensitivity : 1;   // kept only
    DWORD fTXContinueOnXoff : 1; // kept only
    DWORD fOutX : 1;             // XON/XOFF on output
    DWORD fInX : 1;              // XON/XOFF on input
    DWORD fErrorChar : 1;        // kept only
    DWORD fNull : 1;             // kept only
    DWORD fRtsControl : 2;       // RTS_CONTROL_*
    DWORD fAbortOnError : 1;     // kept only
    WORD XonLim;                 // kept only
    WORD XoffLim;                // kept only
    BYTE ByteSize;               // data bits, 5..8
    BYTE Parity;                 // NOPARITY, ODDPARITY, EVENPARITY
    BYTE StopBits;               // ONESTOPBIT, TWOSTOPBITS
    char XonChar;
    char XoffChar;
    char ErrorChar; // kept only
    char EofChar;
    char EvtChar; // kept only
};

struct COMSTAT {
    DWORD cbInQue;  // bytes received and not yet read
    DWORD cbOutQue; // bytes written and not yet sent
};

// Returns INVALID_HANDLE_VALUE when the port does not exist, is busy or the arguments ask for
// anything but opening an existing port.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE templateFile);
// FALSE on a handle that is not an open port or a device that is not a terminal.
BOOL GetCommState(HANDLE port, DCB* dcb);
// Raw mode, no timing on reads; DTR/RTS set as asked where the device has modem lines.
// FALSE when a member asks for what the device cannot do.
BOOL SetCommState(HANDLE port, const DCB* dcb);
// Line errors are not reported (always 0); stat may be null.
BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* stat);
// Reads what is there, up to toRead bytes; never waits. Overlapped I/O is not supported.
BOOL ReadFile(HANDLE port, LPVOID buffer, DWORD toRead, DWORD* read, LPOVERLAPPED overlapped);
BOOL CloseHandle(HANDLE port);
