/*
 * Reads and writes mono 16-bit PCM WAV files in blocks. The WavReader constructor walks the RIFF
 * chunks up to the data chunk, keeps the sample rate from the format chunk, and leaves the stream
 * at the first sample. read then hands out samples while counting down remaining_ and records any
 * data chunk shorter than it declares. WavWriter writes a 44-byte header with zero sizes up front
 * and appends samples. close patches the two size fields, so it must follow the last write.
 */
#include "host/WavFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace {

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kExtensible = 0xFFFE;
// A 12-byte RIFF/WAVE head, a 24-byte fmt chunk and an 8-byte data chunk head. The RIFF size
// counts everything after its own first 8 bytes, hence kHeaderBytes - 8.
constexpr std::size_t kHeaderBytes = 44;
// The largest data chunk whose RIFF size still fits in 32 bits.
constexpr std::uint64_t kMaxDataBytes = std::numeric_limits<std::uint32_t>::max() - (kHeaderBytes - 8);
// With 0, the data chunk size of a file written before its length was known.
constexpr std::uint32_t kUnknownDataBytes = 0xFFFFFFFF;

std::uint32_t le32(const unsigned char* bytes) {
    // Only the top byte is widened before shifting, because a promoted int shifted by 24 could
    // reach the sign bit; the lower shifts fit in int.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
}

std::uint16_t le16(const unsigned char* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }

void put_le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

std::string header(std::uint32_t sample_rate, std::uint64_t sample_count) {
    // WavWriter::write keeps 2 * sample_count within kMaxDataBytes, so this cast does not wrap.
    // For example, 1000 samples give a data size of 2000 and a RIFF size of 36 + 2000 = 2036.
    const auto data_bytes = static_cast<std::uint32_t>(2 * sample_count);
    std::string out = "RIFF";
    put_le(out, static_cast<std::uint32_t>(kHeaderBytes - 8) + data_bytes, 4);
    out += "WAVEfmt ";
    put_le(out, 16, 4);
    put_le(out, kPcm, 2);
    put_le(out, 1, 2);
    put_le(out, sample_rate, 4);
    put_le(out, 2 * sample_rate, 4);
    put_le(out, 2, 2);
    put_le(out, 16, 2);
    out += "data";
    put_le(out, data_bytes, 4);
    return out;
}

// Samples are little-endian in the file.
void swap_unless_little_endian(std::span<std::int16_t> samples) {
    // On a little-endian host this branch is discarded at compile time.
    if constexpr (std::endian::native != std::endian::little) {
        for (std::int16_t& sample : samples) {
            const auto bits = static_cast<std::uint16_t>(sample);
            sample = static_cast<std::int16_t>((bits >> 8) | (bits << 8));
        }
    }
}

// what, with the reason of the failed call that set errno; what alone when
// none did (errno is cleared before the calls whose failure is reported).
std::runtime_error file_error(const std::string& what) {
    return std::runtime_error(errno == 0 ? what : what + ": " + std::strerror(errno));
}

}  // namespace

WavReader::WavReader(const std::string& path) : path_(path) {
    // Cleared so that file_error adds a reason only when open itself set errno.
    errno = 0;
    file_.open(path, std::ios::binary);
    if (!file_) {
        throw file_error("cannot open " + path);
    }
    std::array<unsigned char, 12> riff{};
    if (!file_.read(reinterpret_cast<char*>(riff.data()), riff.size()) || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
        std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
        throw std::runtime_error(path + ": not a RIFF WAVE file");
    }
    bool have_format = false;
    std::array<unsigned char, 8> chunk{};
    // Each pass reads one 8-byte chunk head: a four-letter id and a little-endian size. If the
    // file ends before a data chunk, the loop stops and the constructor throws below.
    while (file_.read(reinterpret_cast<char*>(chunk.data()), chunk.size())) {
        const std::uint32_t size = le32(chunk.data() + 4);
        if (std::memcmp(chunk.data(), "data", 4) == 0) {
            if (!have_format) {
                throw std::runtime_error(path + ": data chunk before the format chunk");
            }
            // An open length leaves sample_count_ and declared_bytes_ empty, so only the end of
            // the file stops read.
            if (size == 0 || size == kUnknownDataBytes) {
                remaining_ = std::numeric_limits<std::uint64_t>::max();
                return;
            }
            declared_bytes_ = size;
            remaining_ = size / 2;
            // A regular file tells up front how much of the data it holds.
            std::error_code not_regular;
            // For a pipe, file_size reports an error through not_regular, and the declared count
            // stands.
            const std::uintmax_t file_bytes = std::filesystem::file_size(path, not_regular);
            const std::streamoff data_start = file_.tellg();
            // For example, a chunk declaring 4000 bytes, in a 1044-byte file whose data starts at
            // 44, gives min(4000, 1000) / 2 = 500 samples.
            sample_count_ = not_regular ? remaining_
                                        : std::min<std::uint64_t>(size, file_bytes - std::uint64_t(data_start)) / 2;
            return;
        }
        // Chunks are padded to an even length, so an odd size skips one more byte.
        std::uint64_t skip = std::uint64_t(size) + (size & 1);
        if (std::memcmp(chunk.data(), "fmt ", 4) == 0) {
            std::array<unsigned char, 40> format{};
            const std::size_t length = std::min<std::size_t>(size, format.size());
            // Fewer than 16 bytes cannot hold the fields checked below. At most 40 are read, and
            // any longer tail is skipped.
            if (size < 16 || !file_.read(reinterpret_cast<char*>(format.data()), std::streamsize(length))) {
                throw std::runtime_error(path + ": short format chunk");
            }
            const std::uint16_t tag = le16(format.data());
            // The kExtensible tag counts as PCM only when the chunk holds the 16-bit field at
            // offset 24 and that field equals kPcm.
            const bool pcm = tag == kPcm || (tag == kExtensible && size >= 40 && le16(format.data() + 24) == kPcm);
            if (!pcm || le16(format.data() + 2) != 1 || le16(format.data() + 14) != 16) {
                throw std::runtime_error(path + ": only mono 16-bit PCM is accepted");
            }
            sample_rate_ = le32(format.data() + 4);
            have_format = true;
            // Bytes already read are not skipped again: an 18-byte chunk skips 0, and a 50-byte
            // one skips 10.
            skip -= length;
        }
        file_.ignore(static_cast<std::streamsize>(skip));
    }
    throw std::runtime_error(path + ": no data chunk");
}

std::size_t WavReader::read(std::span<std::int16_t> samples) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(samples.size(), remaining_));
    if (count == 0) {
        return 0;
    }
    errno = 0;
    file_.read(reinterpret_cast<char*>(samples.data()), std::streamsize(2 * count));
    // Only bad() throws. Reaching end of file sets fail, and gcount below then tells how much
    // arrived.
    if (file_.bad()) {
        throw file_error("cannot read " + path_);
    }
    read_bytes_ += static_cast<std::uint64_t>(file_.gcount());
    // Whole samples only: a last odd byte is dropped.
    const auto got = static_cast<std::size_t>(file_.gcount()) / 2;
    // For example, a chunk declaring 1000 bytes with 601 held reads 300 samples, records {1000,
    // 601} and drops the odd byte.
    if (got < count && declared_bytes_) {
        if (read_bytes_ < 2) {
            throw std::runtime_error(path_ + ": no audio: the data chunk declares " +
                                     std::to_string(*declared_bytes_) + " bytes and the file holds " +
                                     std::to_string(read_bytes_));
        }
        short_data_ = ShortData{*declared_bytes_, read_bytes_};
    }
    swap_unless_little_endian(samples.first(got));
    // After a short read remaining_ becomes 0, so later calls return 0 without touching the
    // stream.
    remaining_ = got < count ? 0 : remaining_ - got;
    return got;
}

WavWriter::WavWriter(const std::string& path, std::uint32_t sample_rate, const std::string& name)
    : name_(name.empty() ? path : name) {
    errno = 0;
    file_.open(path, std::ios::binary | std::ios::trunc);
    // The zero-size header puts the samples after byte 44. An open or write failure shows in the
    // stream state checked next.
    file_ << header(sample_rate, 0);
    if (!file_) {
        throw file_error("cannot write " + name_);
    }
}

void WavWriter::write(std::span<const std::int16_t> samples) {
    // The test is written as a subtraction so the sum is never formed. sample_count_ stays within
    // kMaxDataBytes / 2 because every write passes this check.
    if (samples.size() > (kMaxDataBytes / 2) - sample_count_) {
        throw std::runtime_error(name_ + ": too many samples for a WAV file");
    }
    errno = 0;
    // The input is const and byte swapping needs a writable copy; the fixed block keeps memory the
    // same for any length.
    std::array<std::int16_t, 4096> block;
    for (std::size_t at = 0; at < samples.size(); at += block.size()) {
        const std::span<std::int16_t> part(block.data(), std::min(block.size(), samples.size() - at));
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), part.size(), part.begin());
        swap_unless_little_endian(part);
        file_.write(reinterpret_cast<const char*>(part.data()), std::streamsize(2 * part.size()));
    }
    sample_count_ += samples.size();
    // Stream failure is sticky, so one check after the loop catches a failure in any block.
    if (!file_) {
        throw file_error("cannot write " + name_);
    }
}

void WavWriter::close() {
    // The rate here is never written: only the RIFF size at offset 4 and the data size at offset
    // 40 are copied into the file.
    const std::string complete = header(0, sample_count_);
    errno = 0;
    file_.seekp(4);
    file_.write(complete.data() + 4, 4);
    file_.seekp(40);
    file_.write(complete.data() + 40, 4);
    file_.close();
    if (!file_) {
        throw file_error("cannot write " + name_);
    }
}

WavFile read_wav(const std::string& path) {
    WavReader reader(path);
    WavFile wav{reader.sample_rate(), {}};
    std::array<std::int16_t, 65536> block;
    // read returns 0 only once the data is exhausted, and each pass appends just the samples
    // filled.
    while (const std::size_t count = reader.read(block)) {
        wav.samples.insert(wav.samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return wav;
}

void write_wav(const std::string& path, const WavFile& wav) {
    WavWriter writer(path, wav.sample_rate);
    writer.write(wav.samples);
    writer.close();
}
