/*
 * Writes a RIFF WAVE file: the header, a 16-byte fmt chunk, an optional LIST chunk, then the data,
 * filled by the caller's callback at most one second of frames at a time.
 */
#include "support/wav.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace support {

void WriteWav(const std::filesystem::path& p, std::uint32_t rate, std::uint16_t channels,
              std::uint32_t frames, const WavFill& fill, const std::string& listChunk) {
    std::ofstream o(p, std::ios::binary);
    // RIFF fields are little-endian, so the lowest byte is put first.
    auto le32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            o.put(static_cast<char>(v >> (8 * i)));
    };
    auto le16 = [&](std::uint16_t v) {
        o.put(static_cast<char>(v));
        o.put(static_cast<char>(v >> 8));
    };
    // Each sample is 2 bytes, so a stereo frame is 4 bytes.
    const std::uint32_t blockAlign = channels * 2u;
    const std::uint32_t dataBytes = frames * blockAlign;
    const std::uint32_t listBytes = static_cast<std::uint32_t>(listChunk.size());
    const std::uint32_t listPadded = listBytes + (listBytes & 1);
    o.write("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: WAVE (4), the fmt chunk (24) and the
    // data header (8) make 36, plus the LIST chunk's header, body and pad byte.
    le32(36 + (listBytes ? 8 + listPadded : 0) + dataBytes);
    o.write("WAVEfmt ", 8);
    le32(16);
    le16(1); // PCM
    le16(channels);
    le32(rate);
    le32(rate * blockAlign);
    le16(static_cast<std::uint16_t>(blockAlign));
    le16(16);
    if (listBytes) {
        o.write("LIST", 4);
        // The chunk size is the unpadded length; the pad byte below is left out of it but counted
        // in the RIFF size.
        le32(listBytes);
        o.write(listChunk.data(), listBytes);
        if (listBytes & 1) o.put('\0');
    }
    o.write("data", 4);
    le32(dataBytes);
    std::vector<std::int16_t> block(static_cast<std::size_t>(rate) * channels);
    // With 25000 frames at 11025 Hz the blocks are 11025, 11025 and 2950 frames.
    for (std::uint32_t done = 0; done < frames; done += rate) {
        const std::uint32_t n = std::min(rate, frames - done);
        fill(done, block.data(), n);
        o.write(reinterpret_cast<const char*>(block.data()),
                static_cast<std::streamsize>(n) * blockAlign);
    }
}

} // namespace support
