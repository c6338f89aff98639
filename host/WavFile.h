#pragma once

// Mono 16-bit PCM WAV files, read and written in blocks so that memory stays
// the same for any length, or whole.
#include <cstdint>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct WavFile {
    std::uint32_t sample_rate = 0;
    std::vector<std::int16_t> samples;
};

class WavReader {
public:
    // Reads up to the start of the samples. Throws std::runtime_error for a
    // file that cannot be opened (with the reason) or is not a mono 16-bit PCM
    // WAV file.
    explicit WavReader(const std::string& path);

    std::uint32_t sample_rate() const { return sample_rate_; }

    // The samples the data chunk holds, read or not; none when the header
    // leaves the length open (a data chunk size of 0 or 0xFFFFFFFF, as
    // written to a pipe), and the data then runs to the end of the file. A
    // data chunk may declare more than the file holds (sox writing to a pipe
    // declares 0x7FFFF000 bytes): the data then also runs to the end of the
    // file, and this is the whole samples a regular file holds, or for a
    // pipe those the chunk declares.
    std::optional<std::uint64_t> sample_count() const { return sample_count_; }

    // The size a data chunk declares and the bytes of it the file holds.
    struct ShortData {
        std::uint64_t declared_bytes;
        std::uint64_t held_bytes;
    };

    // Set once a read has found the file ending before the end its data
    // chunk declares; none before and for a data chunk of open length.
    std::optional<ShortData> short_data() const { return short_data_; }

    // Fills the front of samples with the next ones and returns how many; fewer
    // than asked only at the end. Throws std::runtime_error when the file
    // holds not one sample of the data its chunk declares, or cannot be read.
    std::size_t read(std::span<std::int16_t> samples);

private:
    std::string path_;
    std::ifstream file_;
    std::uint32_t sample_rate_ = 0;
    std::optional<std::uint64_t> sample_count_;
    // The size the data chunk declares; none when it leaves the length open.
    std::optional<std::uint32_t> declared_bytes_;
    // The data bytes read so far.
    std::uint64_t read_bytes_ = 0;
    std::optional<ShortData> short_data_;
    // Counts down from the samples the data chunk declares, or from the
    // largest count without a declared size.
    std::uint64_t remaining_ = 0;
};

class WavWriter {
public:
    // Its messages name the file name, or path when name is empty (a file
    // written under a temporary name is named as the file it becomes).
    // Throws std::runtime_error, with the reason, when the file cannot be
    // written.
    WavWriter(const std::string& path, std::uint32_t sample_rate, const std::string& name = "");

    // Throws std::runtime_error when writing fails, with the reason, or the
    // samples would not fit in a WAV file.
    void write(std::span<const std::int16_t> samples);

    // Completes the header; throws as write. Without it the header claims no
    // samples.
    void close();

private:
    std::string name_;
    std::ofstream file_;
    std::uint64_t sample_count_ = 0;
};

// The whole file; throws as WavReader.
WavFile read_wav(const std::string& path);

// Throws as WavWriter.
void write_wav(const std::string& path, const WavFile& wav);
