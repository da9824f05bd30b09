/*
 * Parses a RIFF WAVE header from a seekable stream by walking its chunks from byte 12, keeping the
 * fields of the latest "fmt " chunk and stopping at the "data" chunk. The file size, found by
 * seeking to the end, bounds the walk and trims a data size that runs past it. On success the
 * stream's state is cleared and it stands at the first byte of sound data.
 */
#include "wavefile.h"

#include <array>

namespace {

// Builds the value byte by byte, so the host's byte order never matters.
std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t Le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Compares the byte count rather than the stream state, so a truncated chunk header or format body
// is caught.
bool ReadBytes(std::istream& in, unsigned char* dst, std::size_t n) {
    in.read(reinterpret_cast<char*>(dst), static_cast<std::streamsize>(n));
    return static_cast<std::size_t>(in.gcount()) == n;
}

constexpr std::uint16_t kExtensible = 0xFFFE;

} // namespace

bool ReadWavHeader(std::istream& in, WavFileFormat& format, std::string& error) {
    in.seekg(0, std::ios::end);
    const std::streamoff fileSize = in.tellg();
    in.seekg(0, std::ios::beg);
    if (!in || fileSize < 12) {
        error = "not a WAVE file";
        return false;
    }
    std::array<unsigned char, 12> riff{};
    if (!ReadBytes(in, riff.data(), riff.size()) || Le32(riff.data()) != 0x46464952 /*RIFF*/ ||
        Le32(riff.data() + 8) != 0x45564157 /*WAVE*/) {
        error = "not a WAVE file";
        return false;
    }
    bool haveFormat = false;
    std::uint64_t pos = 12;
    while (pos + 8 <= static_cast<std::uint64_t>(fileSize)) {
        std::array<unsigned char, 8> chunk{};
        in.seekg(static_cast<std::streamoff>(pos));
        if (!ReadBytes(in, chunk.data(), chunk.size())) break;
        const std::uint32_t id = Le32(chunk.data());
        const std::uint64_t size = Le32(chunk.data() + 4);
        const std::uint64_t body = pos + 8;
        if (id == 0x20746D66 /*"fmt "*/) {
            std::array<unsigned char, 40> f{};
            // At most 40 bytes are read, enough for the extensible layout; a plain 16-byte chunk
            // leaves the rest of f zero.
            if (size < 16 || !ReadBytes(in, f.data(), size < f.size() ? size : f.size())) {
                error = "the format chunk is damaged";
                return false;
            }
            format.formatTag = Le16(f.data());
            format.channels = Le16(f.data() + 2);
            format.rate = Le32(f.data() + 4);
            format.blockAlign = Le16(f.data() + 12);
            format.bitsPerSample = Le16(f.data() + 14);
            // An extensible header keeps its real format tag in the first two bytes of its
            // subformat, at offset 24.
            if (format.formatTag == kExtensible && size >= 40)
                format.formatTag = Le16(f.data() + 24);
            haveFormat = true;
        } else if (id == 0x61746164 /*"data"*/) {
            if (!haveFormat) {
                error = "the data chunk comes before the format chunk";
                return false;
            }
            if (format.blockAlign == 0) {
                error = "the format chunk gives no frame size";
                return false;
            }
            // A streamed file may give a size past its end; count what is really there.
            std::uint64_t present = static_cast<std::uint64_t>(fileSize) - body;
            // For example, a size of 4000 in a 1044-byte file whose body starts at 44 counts 1000
            // bytes, which at blockAlign 4 gives 250 frames.
            std::uint64_t bytes = size < present ? size : present;
            format.dataOffset = body;
            format.frames = bytes / format.blockAlign;
            in.clear();
            return true;
        }
        // For example, an odd size of 5 at pos 12 moves on to 12 + 8 + 5 + 1 = 26.
        pos = body + size + (size & 1); // chunks are padded to even length
    }
    error = haveFormat ? "the file has no sound data" : "the file has no format chunk";
    return false;
}
