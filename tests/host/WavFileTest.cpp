#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/WavFile.h"

namespace {

std::string temp_path(const char* name) { return ::testing::TempDir() + name; }

std::string read_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

TEST(WavFile, RoundTripsAndRefusesMalformedFiles) {
    const std::string path = temp_path("wav_round_trip.wav");
    write_wav(path, {44100, {1, -2, 32767, -32768}});
    const WavFile read = read_wav(path);
    EXPECT_EQ(read.sample_rate, 44100u);
    EXPECT_EQ(read.samples, (std::vector<std::int16_t>{1, -2, 32767, -32768}));

    const std::string good = read_bytes(path);
    std::string stereo = good;
    stereo[22] = 2;
    std::string oversized_chunk = good;
    oversized_chunk[40] = '\x7f';
    // A data chunk that claims 4 GB and ends after two samples is refused
    // once the bytes run out, not after allocating what it claims.
    std::string claims_four_gigabytes = good;
    claims_four_gigabytes.replace(40, 4, "\xfe\xff\xff\xff");
    for (const std::string& bad :
         {good.substr(0, 30), stereo, oversized_chunk, claims_four_gigabytes, std::string("RIFF")}) {
        write_bytes(path, bad);
        EXPECT_THROW(read_wav(path), std::runtime_error);
    }
    EXPECT_THROW(WavReader("/dev/zero"), std::runtime_error);
    std::remove(path.c_str());
}

// Written in pieces and read in blocks of another size, a file holds the
// samples in order; chunks other than the format and the data are skipped, and
// the extensible format with a PCM subformat is read as plain PCM.
TEST(WavFile, StreamsInBlocksAndSkipsOtherChunks) {
    const std::string path = temp_path("wav_blocks.wav");
    std::vector<std::int16_t> samples(10007);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(i * 7919);
    }
    WavWriter writer(path, 16000);
    for (std::size_t at = 0; at < samples.size(); at += 333) {
        writer.write(std::span(samples).subspan(at, std::min<std::size_t>(333, samples.size() - at)));
    }
    writer.close();

    const std::string plain = read_bytes(path);
    const std::string list_chunk = std::string("LIST\x03\0\0\0abc", 11) + '\0';
    std::string extensible = plain.substr(0, 12) + std::string("fmt \x28\0\0\0", 8) + plain.substr(20, 16) +
                             std::string("\x16\0\x10\0\x04\0\0\0\x01\0", 10) + std::string(14, '\0') +
                             list_chunk + plain.substr(36);
    extensible[20] = '\xfe';
    extensible[21] = '\xff';
    for (const std::string& bytes : {plain, extensible}) {
        write_bytes(path, bytes);
        WavReader reader(path);
        EXPECT_EQ(reader.sample_rate(), 16000u);
        EXPECT_EQ(reader.sample_count(), samples.size());
        std::vector<std::int16_t> read;
        std::vector<std::int16_t> block(1000);
        while (const std::size_t count = reader.read(block)) {
            read.insert(read.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
        }
        EXPECT_EQ(read, samples);
    }
    std::remove(path.c_str());
}

// A writer that streams to a pipe does not know the length when it writes
// the header and gives the data chunk a size of 0 or 0xFFFFFFFF: the data
// then runs to the end of the file, in whole samples (a last odd byte is
// dropped).
TEST(WavFile, ReadsADataChunkOfUnknownLengthToTheEnd) {
    const std::string path = temp_path("wav_unknown_length.wav");
    const std::vector<std::int16_t> samples = {7, -7, 1000, -32768, 32767};
    write_wav(path, {16000, samples});
    const std::string good = read_bytes(path);
    for (const char* size : {"\0\0\0\0", "\xff\xff\xff\xff"}) {
        for (const std::string& tail : {std::string(), std::string("\x01")}) {
            std::string streamed = good + tail;
            streamed.replace(40, 4, size, 4);
            write_bytes(path, streamed);
            WavReader reader(path);
            EXPECT_EQ(reader.sample_count(), std::nullopt);
            std::vector<std::int16_t> read;
            std::vector<std::int16_t> block(2);
            while (const std::size_t count = reader.read(block)) {
                read.insert(read.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
            }
            EXPECT_EQ(read, samples) << tail.size() << " bytes after the last sample";
            EXPECT_EQ(read_wav(path).samples, samples);
        }
    }
    std::remove(path.c_str());
}

}  // namespace
