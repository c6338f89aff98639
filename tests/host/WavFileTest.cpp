#include <gtest/gtest.h>
#include <unistd.h>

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
    // Data chunks that declare samples of which the file holds not one.
    const std::string no_audio = good.substr(0, 44), one_byte_of_audio = good.substr(0, 45);
    for (const std::string& bad : {good.substr(0, 30), stereo, no_audio, one_byte_of_audio, std::string("RIFF")}) {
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
// the header: it gives the data chunk a size of 0 or 0xFFFFFFFF, or a guess
// larger than the file (sox: 0x7FFFF000). The data then runs to the end of
// the file, in whole samples (a last odd byte is dropped); a larger size is
// reported with the bytes the file holds, once read, and a regular file
// counts its samples up front. A claim of 4 GB is read to the end without
// allocating what it claims.
TEST(WavFile, ReadsADataChunkOfUnknownOrOverstatedLengthToTheEnd) {
    const std::string path = temp_path("wav_unknown_length.wav");
    const std::vector<std::int16_t> samples = {7, -7, 1000, -32768, 32767};
    write_wav(path, {16000, samples});
    const std::string good = read_bytes(path);
    const struct {
        const char* size;
        // What the data chunk declares, when more than the file holds.
        std::optional<std::uint64_t> declared_bytes;
    } cases[] = {
        {"\0\0\0\0", std::nullopt},
        {"\xff\xff\xff\xff", std::nullopt},
        {"\x00\xf0\xff\x7f", 0x7FFFF000},
        {"\xfe\xff\xff\xff", 0xFFFFFFFE},
        {"\x0d\0\0\0", 13},
    };
    for (const auto& c : cases) {
        for (const std::string& tail : {std::string(), std::string("\x01")}) {
            for (const bool through_a_pipe : {false, true}) {
                const std::string what = ::testing::PrintToString(c.declared_bytes) + ", " +
                                         std::to_string(tail.size()) + " bytes after the last sample" +
                                         (through_a_pipe ? ", through a pipe" : "");
                std::string streamed = good + tail;
                streamed.replace(40, 4, c.size, 4);
                // The pipe holds the whole file, its writing end closed.
                int pipe_ends[2] = {-1, -1};
                std::string source = path;
                if (through_a_pipe) {
                    ASSERT_EQ(pipe(pipe_ends), 0);
                    ASSERT_EQ(write(pipe_ends[1], streamed.data(), streamed.size()), ssize_t(streamed.size()));
                    close(pipe_ends[1]);
                    source = "/dev/fd/" + std::to_string(pipe_ends[0]);
                } else {
                    write_bytes(path, streamed);
                }
                WavReader reader(source);
                if (!c.declared_bytes) {
                    EXPECT_EQ(reader.sample_count(), std::nullopt) << what;
                } else {
                    EXPECT_EQ(reader.sample_count(), through_a_pipe ? *c.declared_bytes / 2 : samples.size()) << what;
                }
                std::vector<std::int16_t> read;
                std::vector<std::int16_t> block(2);
                while (const std::size_t count = reader.read(block)) {
                    read.insert(read.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
                }
                EXPECT_EQ(read, samples) << what;
                EXPECT_EQ(reader.short_data().has_value(), c.declared_bytes.has_value()) << what;
                if (reader.short_data() && c.declared_bytes) {
                    EXPECT_EQ(reader.short_data()->declared_bytes, *c.declared_bytes) << what;
                    EXPECT_EQ(reader.short_data()->held_bytes, 2 * samples.size() + tail.size()) << what;
                }
                if (through_a_pipe) {
                    close(pipe_ends[0]);
                } else {
                    EXPECT_EQ(read_wav(path).samples, samples) << what;
                }
            }
        }
    }
    std::remove(path.c_str());
}

}  // namespace
