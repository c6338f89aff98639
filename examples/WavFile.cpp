/*
 * Reads and writes mono 16-bit PCM WAV files as whole byte strings held in memory. read_wav loads
 * the entire file, walks the RIFF chunks from offset 12, takes the sample rate from the format
 * chunk and decodes the first data chunk that follows it. write_wav builds the 44-byte header of a
 * single format and data chunk, appends the samples and writes everything in one go. The
 * little-endian helpers do all byte-order work.
 */
#include "examples/WavFile.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Assembles from the highest byte down: bytes 01 02 03 04 give 0x04030201. Callers keep at + 4
// within the vector.
std::uint32_t le32(const std::vector<char>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

std::uint16_t le16(const std::vector<char>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

void put_le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

WavFile read_wav(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open " + path);
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        throw std::runtime_error(path + ": not a RIFF WAVE file");
    }
    WavFile wav;
    bool have_format = false;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = le32(bytes, at + 4);
        const std::size_t body = at + 8;
        // Compared against the bytes left after the header, so body + size cannot overflow; a
        // chunk claiming more than the file holds is refused.
        if (size > bytes.size() - body) {
            throw std::runtime_error(path + ": chunk size beyond the end of the file");
        }
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0) {
            if (size < 16) {
                throw std::runtime_error(path + ": short format chunk");
            }
            // Body offsets 0, 2 and 14 are the format tag (1 is PCM), the channel count and the
            // bits per sample.
            if (le16(bytes, body) != 1 || le16(bytes, body + 2) != 1 || le16(bytes, body + 14) != 16) {
                throw std::runtime_error(path + ": only mono 16-bit PCM is accepted");
            }
            wav.sample_rate = le32(bytes, body + 4);
            have_format = true;
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            if (!have_format) {
                throw std::runtime_error(path + ": data chunk before the format chunk");
            }
            // An odd size leaves its last byte unread, and decoding stops here, so chunks after
            // the data are never examined.
            wav.samples.resize(size / 2);
            for (std::size_t i = 0; i < wav.samples.size(); ++i) {
                wav.samples[i] = static_cast<std::int16_t>(le16(bytes, body + 2 * i));
            }
            return wav;
        }
        // Chunks are padded to even length: a 5-byte chunk at 12 is followed by the next at 12 + 8
        // + 5 + 1 = 26.
        at = body + size + (size & 1);
    }
    throw std::runtime_error(path + ": no data chunk");
}

void write_wav(const std::string& path, const WavFile& wav) {
    // Keeps 36 + data_size, the RIFF size field, within 32 bits.
    if (wav.samples.size() > (0xFFFFFFFFu - 36) / 2) {
        throw std::runtime_error(path + ": too many samples for a WAV file");
    }
    const std::uint32_t data_size = static_cast<std::uint32_t>(wav.samples.size() * 2);
    std::string out = "RIFF";
    put_le(out, 36 + data_size, 4);
    out += "WAVEfmt ";
    put_le(out, 16, 4);
    put_le(out, 1, 2);
    put_le(out, 1, 2);
    put_le(out, wav.sample_rate, 4);
    put_le(out, wav.sample_rate * 2, 4);
    put_le(out, 2, 2);
    put_le(out, 16, 2);
    out += "data";
    put_le(out, data_size, 4);
    for (const std::int16_t sample : wav.samples) {
        put_le(out, static_cast<std::uint16_t>(sample), 2);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // A stream that failed to open is also in a failed state, so this one check covers both
    // opening and writing.
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}
