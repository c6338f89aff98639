/*
 * Reads and writes mono 16-bit PCM WAV files through a whole-file byte buffer. Reading loads every
 * byte, checks the RIFF/WAVE header, then walks the chunks: it takes the sample rate from "fmt "
 * and decodes the first "data" chunk found after it. Writing emits a fixed 44-byte header followed
 * by the samples. The le/put helpers assemble little-endian values byte by byte, so neither path
 * depends on the host's byte order.
 */
#include "wav_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

// p[3] is widened to uint32_t before the shift because, as a promoted int, a value of 128 or more
// shifted left by 24 would overflow.
uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

void put32(std::ofstream& out, uint32_t v) {
  const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  out.write(reinterpret_cast<const char*>(b), 4);
}
void put16(std::ofstream& out, uint16_t v) {
  const unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
  out.write(reinterpret_cast<const char*>(b), 2);
}

}  // namespace

MonoWav read_mono_wav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVE", 4))
    throw std::runtime_error(path + " is not a WAV file");
  MonoWav wav;
  bool have_format = false;
  // The loop needs 8 bytes for the chunk id and size; a shorter trailing fragment ends the walk.
  for (size_t pos = 12; pos + 8 <= bytes.size();) {
    const unsigned char* chunk = bytes.data() + pos;
    size_t size = le32(chunk + 4);
    size_t body = pos + 8;
    // A declared size past the end of the file is cut to the bytes actually present, so a
    // truncated data chunk still yields its samples.
    size = std::min(size, bytes.size() - body);
    // At least 16 body bytes are needed because the bits-per-sample field sits at offset 22 from
    // the chunk start.
    if (!std::memcmp(chunk, "fmt ", 4) && size >= 16) {
      uint16_t format = le16(chunk + 8), channels = le16(chunk + 10), bits = le16(chunk + 22);
      if ((format != 1 && format != 0xFFFE) || channels != 1 || bits != 16)
        throw std::runtime_error(path + ": need mono 16-bit PCM");
      wav.sample_rate = int(le32(chunk + 12));
      have_format = true;
    } else if (!std::memcmp(chunk, "data", 4)) {
      // Samples cannot be decoded without a known rate and format, so a data chunk seen first is
      // rejected.
      if (!have_format) throw std::runtime_error(path + ": data before fmt chunk");
      // An odd trailing byte is dropped, since each sample takes two bytes.
      wav.samples.resize(size / 2);
      for (size_t i = 0; i < wav.samples.size(); ++i) wav.samples[i] = int16_t(le16(bytes.data() + body + 2 * i));
      return wav;
    }
    // Chunks are padded to even lengths, so a 7-byte chunk advances the position by 8.
    pos = body + size + (size & 1);
  }
  throw std::runtime_error(path + ": no data chunk");
}

void write_mono_wav(const std::string& path, const MonoWav& wav) {
  std::ofstream out(path, std::ios::binary);
  if (!out) throw std::runtime_error("cannot write " + path);
  const uint32_t data_bytes = uint32_t(wav.samples.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size counts everything after this field: 4 for "WAVE", 24 for the fmt chunk, 8 for
  // the data header, plus the data.
  put32(out, 36 + data_bytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);
  put16(out, 1);
  put32(out, uint32_t(wav.sample_rate));
  // Byte rate and block align assume one channel of 2-byte samples.
  put32(out, uint32_t(wav.sample_rate * 2));
  put16(out, 2);
  put16(out, 16);
  out.write("data", 4);
  put32(out, data_bytes);
  for (int16_t s : wav.samples) put16(out, uint16_t(s));
  // Stream errors stick, so this single check at the end catches a failure in any earlier write.
  if (!out) throw std::runtime_error("write failed: " + path);
}
