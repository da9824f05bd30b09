// Wave input: the Windows multimedia capture calls, on ALSA.
//
// waveInOpen on WAVE_MAPPER (or device 0) opens ALSA's capture PCM "default" through its plug
// layer, so a card running at another rate or format still delivers what was asked. Each open
// device has a capture thread that reads periods of the oldest queued header's size and fills
// the queued headers in order; each filled header gets dwBytesRecorded and WHDR_DONE, loses
// WHDR_INQUEUE, and (with CALLBACK_WINDOW) is announced by posting MM_WIM_DATA to the window,
// wParam = the device handle, lParam = the header's address. Audio that arrives while no header
// is queued is dropped, as a real device drops it.
//
// Every call is thread-safe and may be made from inside the MM_WIM_DATA handler. A header
// belongs to the device only between waveInAddBuffer and the moment it is marked done (filled,
// or returned by waveInReset); the device never touches it outside that span.
//
// Audio lost below the device (an overrun, a suspend, a stall longer than the sound system
// keeps) is never joined across the gap: the header being filled ends there and every queued
// header is returned done, so the program sees a ring that ran out, its own sign of lost audio,
// and the audio after the gap goes into the headers it queues afterwards. The headers go back
// when the program next adds one (that one with them, so the header it queued last is done when
// it next looks), or after 20 ms if it adds none.
//
// Tests put an in-process source under the device instead of ALSA: see wavesource.h.
#pragma once

#include "windef.h"

#include <atomic>
#include <cstdint>

using DWORD_PTR = std::uintptr_t;
using MMRESULT = UINT;

struct HWAVEIN__;
using HWAVEIN = HWAVEIN__*;
using LPHWAVEIN = HWAVEIN*;

struct WAVEFORMATEX {
    WORD wFormatTag;      // WAVE_FORMAT_PCM
    WORD nChannels;       // 1 or 2
    DWORD nSamplesPerSec; // frames per second
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign; // bytes per frame
    WORD wBitsPerSample;
    WORD cbSize; // extra format bytes (none for PCM)
};
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

struct WAVEHDR {
    LPSTR lpData;          // the program's buffer
    DWORD dwBufferLength;  // its length in bytes
    DWORD dwBytesRecorded; // bytes filled, whole frames only
    DWORD_PTR dwUser;      // the program's own
    DWORD dwFlags;         // WHDR_*
    DWORD dwLoops;         // unused for input
    WAVEHDR* lpNext;       // unused
    DWORD_PTR reserved;    // unused
};
using LPWAVEHDR = WAVEHDR*;

constexpr WORD WAVE_FORMAT_PCM = 1;

// What both programs capture: 16-bit PCM, two channels, 11025 frames per second.
inline WAVEFORMATEX StereoCaptureFormat() {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 11025;
    f.nAvgBytesPerSec = 44100;
    f.nBlockAlign = 4;
    f.wBitsPerSample = 16;
    f.cbSize = 0;
    return f;
}

constexpr UINT WAVE_MAPPER = static_cast<UINT>(-1);

constexpr DWORD CALLBACK_TYPEMASK = 0x00070000;
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_WINDOW = 0x00010000;
constexpr DWORD CALLBACK_THREAD = 0x00020000;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;
constexpr DWORD CALLBACK_EVENT = 0x00050000;
constexpr DWORD WAVE_FORMAT_QUERY = 0x0001;

constexpr DWORD WHDR_DONE = 0x00000001;
constexpr DWORD WHDR_PREPARED = 0x00000002;
constexpr DWORD WHDR_BEGINLOOP = 0x00000004;
constexpr DWORD WHDR_ENDLOOP = 0x00000008;
constexpr DWORD WHDR_INQUEUE = 0x00000010;

// The flags of a header as the device last wrote them. The one way to look at a header that may
// still be queued: the capture thread writes its flags meanwhile.
inline DWORD HeaderFlags(const WAVEHDR& h) {
    return std::atomic_ref<DWORD>(const_cast<DWORD&>(h.dwFlags)).load(std::memory_order_acquire);
}

constexpr UINT MM_WIM_OPEN = 0x3BE;
constexpr UINT MM_WIM_CLOSE = 0x3BF;
constexpr UINT MM_WIM_DATA = 0x3C0;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MMSYSERR_HANDLEBUSY = 12;
constexpr MMRESULT WAVERR_BASE = 32;
constexpr MMRESULT WAVERR_BADFORMAT = WAVERR_BASE + 0;
constexpr MMRESULT WAVERR_STILLPLAYING = WAVERR_BASE + 1;
constexpr MMRESULT WAVERR_UNPREPARED = WAVERR_BASE + 2;
constexpr MMRESULT WAVERR_SYNC = WAVERR_BASE + 3;

constexpr UINT MAXERRORLENGTH = 256;

// Opens the capture device for 16-bit PCM, 1 or 2 channels. dwCallback is the HWND for
// CALLBACK_WINDOW; CALLBACK_NULL posts nothing. Opening does not start recording.
MMRESULT waveInOpen(LPHWAVEIN phwi, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                    DWORD_PTR dwInstance, DWORD fdwOpen);
// Refused with WAVERR_STILLPLAYING while headers are queued; ends the capture thread.
MMRESULT waveInClose(HWAVEIN hwi);
// Sets WHDR_PREPARED (already prepared: no error).
MMRESULT waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
// Clears WHDR_PREPARED and keeps WHDR_DONE; WAVERR_STILLPLAYING while the header is queued.
MMRESULT waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
// Queues a prepared header (WAVERR_UNPREPARED otherwise) at the end of the queue; a header
// already queued gives WAVERR_STILLPLAYING; one shorter than a frame MMSYSERR_INVALPARAM.
MMRESULT waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
// Starts recording; already recording: no error.
MMRESULT waveInStart(HWAVEIN hwi);
// Stops recording and returns every queued header, done, in queue order (a partly filled one
// keeps what it holds).
MMRESULT waveInReset(HWAVEIN hwi);
// Our text for a code; for a code that came from a sound-system failure the text carries the
// sound system's own reason, as given by the latest failure that returned that code. Unknown
// codes give MMSYSERR_BADERRNUM and a text that names the number.
MMRESULT waveInGetErrorTextA(MMRESULT mmrError, LPSTR pszText, UINT cchText);
