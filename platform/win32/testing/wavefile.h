// The header of a RIFF WAVE sound file, for the in-process wave source.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

struct WavFileFormat {
    std::uint16_t formatTag = 0;     // 1 = PCM (an extensible header's subformat when it has one)
    std::uint16_t channels = 0;      // samples per frame
    std::uint32_t rate = 0;          // frames per second
    std::uint16_t blockAlign = 0;    // bytes per frame
    std::uint16_t bitsPerSample = 0; // bits per sample
    std::uint64_t dataOffset = 0;    // byte offset of the first frame in the file
    std::uint64_t frames = 0;        // whole frames present (a truncated file counts what is there)
};

// Reads the header up to the start of the sound data. False, with a reason, when the stream is
// not a WAVE file with a format chunk before its data chunk.
bool ReadWavHeader(std::istream& in, WavFileFormat& format, std::string& error);
