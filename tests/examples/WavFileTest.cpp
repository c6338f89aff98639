/*
 * Checks that a 16-bit mono WAV file written by write_wav reads back with the same sample rate and
 * samples, and that read_wav throws std::runtime_error on corrupted copies of that file. Each
 * corrupted variant is written over the same temporary path, which is removed at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "examples/WavFile.h"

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
    // In the standard WAV header, byte 22 is the low byte of the channel count, so this copy
    // declares two channels.
    stereo[22] = 2;
    std::string oversized_chunk = good;
    // Raising the low byte of the size field at offset 40 makes the declared chunk larger than the
    // bytes that follow it.
    oversized_chunk[40] = '\x7f';
    // The cases are a header cut off after 30 bytes, the two patched copies, and a file holding
    // only the four-byte tag.
    for (const std::string& bad : {good.substr(0, 30), stereo, oversized_chunk, std::string("RIFF")}) {
        write_bytes(path, bad);
        EXPECT_THROW(read_wav(path), std::runtime_error);
    }
    std::remove(path.c_str());
}

}  // namespace
