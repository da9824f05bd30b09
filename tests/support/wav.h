// 16-bit PCM WAV files for the sound sources and the sound server to play.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace support {

// Writes `frames` interleaved frames from frame `first` on into `out`.
using WavFill = std::function<void(std::uint64_t first, std::int16_t* out, std::uint32_t frames)>;

// Writes a file of `frames` frames of `channels` channels at `rate` Hz, made by `fill` a second
// at a time. A non-empty `listChunk` becomes a "LIST" chunk before the data (padded to an even
// size), for readers that must step over chunks they do not know.
void WriteWav(const std::filesystem::path& p, std::uint32_t rate, std::uint16_t channels,
              std::uint32_t frames, const WavFill& fill, const std::string& listChunk = {});

} // namespace support
