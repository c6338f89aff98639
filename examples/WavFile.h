#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Mono 16-bit PCM WAV files.
struct WavFile {
    std::uint32_t sample_rate = 0;
    std::vector<std::int16_t> samples;
};

// Throws std::runtime_error for a file that cannot be read or is not a
// well-formed mono 16-bit PCM WAV file.
WavFile read_wav(const std::string& path);

// Throws std::runtime_error when the file cannot be written.
void write_wav(const std::string& path, const WavFile& wav);
