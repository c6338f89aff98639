/*
 * Checks the Hanning and Vorbis window generators: the shape of each window, that the vector and
 * pointer forms of the Vorbis generator agree, and the order in which the pointer forms'
 * assertions report a bad size or a null output.
 */
#include "dsp/WindowFunctions.h"

#include "common/Assert.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace MURMO::DSP;
using MURMO::COMMON::ZvoAssertException;

TEST(WindowFunctionsTest, HanningIsSymmetricWithZeroEnds) {
    std::vector<float> two(2, -1.0f);
    generateHanningWindowVector(2, two.data(), two.size());
    // With N = 2, both points are the zero ends, and they overwrite the -1 fill.
    EXPECT_EQ(two, (std::vector<float>{0.0f, 0.0f}));

    std::vector<float> five(5);
    generateHanningWindowVector(5, five.data(), five.size());
    // These values equal 0.5 * (1 - cos(2 * pi * n / 4)) for n = 0 to 4: zero at both ends and 1
    // at the centre.
    const std::vector<float> expected{0.0f, 0.5f, 1.0f, 0.5f, 0.0f};
    for (std::size_t i = 0; i < five.size(); ++i) {
        EXPECT_NEAR(five[i], expected[i], 1e-7) << i;
    }
}

TEST(WindowFunctionsTest, VorbisIsPowerComplementaryAtHalfHop) {
    constexpr std::size_t kSize = 960;
    std::vector<float> window(kSize);
    generateVorbisWindowVector(window);
    EXPECT_EQ(window[0], 0.0f);
    EXPECT_EQ(window[kSize / 2], 1.0f);
    // The window is 0 at index 0 and 1 at N / 2, but not 0 at N - 1, so it does not mirror around
    // its centre the way the Hanning one does.
    EXPECT_GT(window[kSize - 1], 0.0f);
    for (std::size_t i = 0; i < kSize / 2; ++i) {
        // The squares at i and i + N / 2 sum to 1, so the window applied twice and overlap-added
        // at a hop of N / 2 keeps unit gain.
        const double sum = static_cast<double>(window[i]) * window[i] +
                           static_cast<double>(window[i + kSize / 2]) * window[i + kSize / 2];
        EXPECT_NEAR(sum, 1.0, 1e-6) << i;
    }

    std::vector<float> viaPointer(kSize);
    generateVorbisWindowVector(kSize, viaPointer.data(), viaPointer.size());
    EXPECT_EQ(viaPointer, window);
}

TEST(WindowFunctionsTest, BadArgumentsFailAssertionsInOrder) {
    float storage[4] = {};
    const struct {
        std::size_t N;
        float* out;
        std::size_t outSize;
        const char* message;
    } cases[] = {
        {1, storage, 1, "Window size must be greater than 1"},
        {0, nullptr, 4, "Window size must be greater than 1"},
        {4, nullptr, 3, "Window size must be equal to output size"},
        {4, nullptr, 4, "Output pointer must not be null"},
    };
    using Generator = void (*)(std::size_t, float*, std::size_t);
    const std::pair<Generator, const char*> generators[] = {
        {&generateHanningWindowVector, "generateHanningWindowVector"},
        {static_cast<Generator>(&generateVorbisWindowVector), "generateVorbisWindowVector"},
    };
    for (const auto& [generate, function] : generators) {
        for (const auto& c : cases) {
            try {
                generate(c.N, c.out, c.outSize);
                ADD_FAILURE() << function << " accepted N = " << c.N;
            } catch (const ZvoAssertException& e) {
                EXPECT_EQ(e.message, c.message) << function;
                EXPECT_EQ(e.function, function);
                EXPECT_EQ(e.file, "murmo_dsp_window_functions.cpp");
            }
        }
    }
    // The vector overload applies the same size rule, so a one-element vector throws.
    std::vector<float> single(1);
    EXPECT_THROW(generateVorbisWindowVector(single), ZvoAssertException);
}
