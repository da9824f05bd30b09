// The texts of the wave-input result codes.
#include "mmsystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(WaveErrorText, EveryCodeHasItsOwnText) {
    const MMRESULT codes[] = {MMSYSERR_NOERROR,    MMSYSERR_ERROR,     MMSYSERR_BADDEVICEID,
                              MMSYSERR_NOTENABLED, MMSYSERR_ALLOCATED, MMSYSERR_INVALHANDLE,
                              MMSYSERR_NODRIVER,   MMSYSERR_NOMEM,     MMSYSERR_NOTSUPPORTED,
                              MMSYSERR_BADERRNUM,  MMSYSERR_INVALFLAG, MMSYSERR_INVALPARAM,
                              MMSYSERR_HANDLEBUSY, WAVERR_BADFORMAT,   WAVERR_STILLPLAYING,
                              WAVERR_UNPREPARED,   WAVERR_SYNC};
    std::set<std::string> seen;
    for (MMRESULT code : codes) {
        // The prefill lets the set below catch codes whose call leaves the buffer alone, since a
        // second unwritten buffer would repeat this text.
        char text[MAXERRORLENGTH] = "untouched";
        EXPECT_EQ(waveInGetErrorTextA(code, text, sizeof text), MMSYSERR_NOERROR) << code;
        EXPECT_GT(std::string(text).size(), 5u) << code;
        // The insert returns false in its second member when an earlier code already produced the
        // same text.
        EXPECT_TRUE(seen.insert(text).second) << "shared text: " << text;
    }
}

TEST(WaveErrorText, UnknownCodeShortBufferAndNoBuffer) {
    char text[MAXERRORLENGTH];
    EXPECT_EQ(waveInGetErrorTextA(999, text, sizeof text), MMSYSERR_BADERRNUM);
    EXPECT_NE(std::string(text).find("999"), std::string::npos) << text;

    char shortText[8];
    // With no zero byte in the buffer, the string check below passes only if the call wrote its
    // own terminator.
    std::memset(shortText, 'x', sizeof shortText);
    EXPECT_EQ(waveInGetErrorTextA(MMSYSERR_INVALHANDLE, shortText, sizeof shortText),
              MMSYSERR_NOERROR);
    // Eight bytes hold seven characters of the text plus the terminator.
    EXPECT_STREQ(shortText, "the wav");

    // A null buffer and a zero size are both refused as bad parameters.
    EXPECT_EQ(waveInGetErrorTextA(MMSYSERR_NODRIVER, nullptr, 10), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInGetErrorTextA(MMSYSERR_NODRIVER, text, 0), MMSYSERR_INVALPARAM);
}

} // namespace
