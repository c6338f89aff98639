// Mono 16-bit PCM WAV files, read whole and written whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MonoWav {
  int sample_rate = 0;
  std::vector<int16_t> samples;
};

// Throws std::runtime_error if the file is not a mono 16-bit PCM WAV.
MonoWav read_mono_wav(const std::string& path);
void write_mono_wav(const std::string& path, const MonoWav& wav);
