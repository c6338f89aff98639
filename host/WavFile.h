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
    // file that cannot be opened or is not a mono 16-bit PCM WAV file.
    explicit WavReader(const std::string& path);

    std::uint32_t sample_rate() const { return sample_rate_; }

    // The samples the data chunk holds, read or not; none when the header
    // leaves the length open (a data chunk size of 0 or 0xFFFFFFFF, as
    // written to a pipe), and the data then runs to the end of the file.
    std::optional<std::uint64_t> sample_count() const { return sample_count_; }

    // Fills the front of samples with the next ones and returns how many; fewer
    // than asked only at the end. Throws std::runtime_error when the file ends
    // before its data chunk does, or cannot be read.
    std::size_t read(std::span<std::int16_t> samples);

private:
    std::string path_;
    std::ifstream file_;
    std::uint32_t sample_rate_ = 0;
    std::optional<std::uint64_t> sample_count_;
    // Counts down from sample_count_, or from the largest count without one.
    std::uint64_t remaining_ = 0;
};

class WavWriter {
public:
    // Throws std::runtime_error when the file cannot be written.
    WavWriter(const std::string& path, std::uint32_t sample_rate);

    // Throws std::runtime_error when writing fails or the samples would not
    // fit in a WAV file.
    void write(std::span<const std::int16_t> samples);

    // Completes the header; throws as write. Without it the header claims no
    // samples.
    void close();

private:
    std::string path_;
    std::ofstream file_;
    std::uint64_t sample_count_ = 0;
};

// The whole file; throws as WavReader.
WavFile read_wav(const std::string& path);

// Throws as WavWriter.
void write_wav(const std::string& path, const WavFile& wav);
