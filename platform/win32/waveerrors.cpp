/*
 * Keeps, for each wave-input result code, the text of its latest failure and hands it out through
 * waveInGetErrorTextA. WaveFail records or clears a reason under one mutex. waveInGetErrorTextA
 * reads it under the same mutex, falls back to the built-in text from OwnText, and copies the
 * result into the caller's buffer, cut to fit.
 */
#include "waveerrors.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Guards g_reasons, which WaveFail and waveInGetErrorTextA may reach from different threads.
std::mutex g_mutex;
// The reason of the latest failure of each code that had one.
std::map<MMRESULT, std::string> g_reasons;

// Gives the built-in text of a known code, or nullptr for any code not listed; the caller turns a
// nullptr into a numbered text.
const char* OwnText(MMRESULT code) {
    switch (code) {
    case MMSYSERR_NOERROR:
        return "no error";
    case MMSYSERR_ERROR:
        return "unspecified sound input error";
    case MMSYSERR_BADDEVICEID:
        return "no sound input device has this number";
    case MMSYSERR_NOTENABLED:
        return "the sound input driver is not enabled";
    case MMSYSERR_ALLOCATED:
        return "the sound input device is busy";
    case MMSYSERR_INVALHANDLE:
        return "the wave input handle is not valid";
    case MMSYSERR_NODRIVER:
        return "no sound input device";
    case MMSYSERR_NOMEM:
        return "not enough memory for sound input";
    case MMSYSERR_NOTSUPPORTED:
        return "this wave input function is not supported";
    case MMSYSERR_BADERRNUM:
        return "unknown error number";
    case MMSYSERR_INVALFLAG:
        return "an invalid flag was given";
    case MMSYSERR_INVALPARAM:
        return "an invalid parameter was given";
    case MMSYSERR_HANDLEBUSY:
        return "the wave input handle is in use on another thread";
    case WAVERR_BADFORMAT:
        return "the sound input device does not accept this format";
    case WAVERR_STILLPLAYING:
        return "buffers are still queued on the sound input device";
    case WAVERR_UNPREPARED:
        return "the buffer header is not prepared";
    case WAVERR_SYNC:
        return "the sound input device is synchronous";
    default:
        return nullptr;
    }
}

} // namespace

MMRESULT WaveFail(const WaveStatus& status) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // An empty text removes the stored reason, so the built-in text applies again for this code.
    if (status.text.empty())
        g_reasons.erase(status.code);
    else
        g_reasons[status.code] = status.text;
    return status.code;
}

MMRESULT WaveFail(MMRESULT code) {
    return WaveFail(WaveStatus{code, {}});
}

MMRESULT waveInGetErrorTextA(MMRESULT mmrError, LPSTR pszText, UINT cchText) {
    if (pszText == nullptr || cchText == 0) return MMSYSERR_INVALPARAM;
    std::string text;
    MMRESULT result = MMSYSERR_NOERROR;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_reasons.find(mmrError);
        if (it != g_reasons.end()) text = it->second;
    }
    if (text.empty()) {
        if (const char* own = OwnText(mmrError)) {
            text = own;
        } else {
            // Still a readable text: callers may show the buffer without looking at the result.
            text = "unknown sound input error " + std::to_string(mmrError);
            result = MMSYSERR_BADERRNUM;
        }
    }
    // Cuts the text to fit and leaves room for the terminator. With cchText 8, "no error" (8
    // characters) copies 7 and the buffer reads "no erro"; the result stays MMSYSERR_NOERROR.
    std::size_t n = std::min<std::size_t>(text.size(), cchText - 1);
    std::memcpy(pszText, text.data(), n);
    pszText[n] = '\0';
    return result;
}
