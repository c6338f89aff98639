/*
 * Checks the real forward transform against a direct double-precision DFT, checks the backward
 * transform against the input, and checks the errors each layer raises. DFT checks sizes and
 * throws ZvoInvalidParameterException or ZvoException. DftKiss is set up through init with batch x
 * size dimensions. FFT::create returns an empty handle for sizes it refuses, and FFT's own size
 * mismatches fail assertions that report kiss_fft.cpp.
 */
#include "dsp/DFT.h"
#include "dsp/DftKiss.h"
#include "dsp/FFT.h"

#include "common/Assert.h"
#include "common/ZvoException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

using namespace MURMO::DSP;
using MURMO::COMMON::ZvoAssertException;
using MURMO::COMMON::ZvoException;
using MURMO::COMMON::ZvoInvalidParameterException;
using ::testing::HasSubstr;

namespace {

constexpr std::size_t kSize = 960;
// A real input of 960 samples has 481 non-redundant bins, 0 through 480.
constexpr std::size_t kBins = kSize / 2 + 1;

// Reference transform in double precision; it fills only the first x.size() / 2 + 1 bins, matching
// the real transform's output length.
std::vector<std::complex<double>> naiveDft(const std::vector<float>& x) {
    std::vector<std::complex<double>> bins(x.size() / 2 + 1);
    for (std::size_t k = 0; k < bins.size(); ++k) {
        for (std::size_t n = 0; n < x.size(); ++n) {
            const double angle =
                -2.0 * std::numbers::pi * static_cast<double>(k * n % x.size()) / static_cast<double>(x.size());
            bins[k] += static_cast<double>(x[n]) * std::complex<double>(std::cos(angle), std::sin(angle));
        }
    }
    return bins;
}

std::vector<float> randomSignal(std::size_t n, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& value : x) {
        value = uniform(generator);
    }
    return x;
}

template <typename Call>
ZvoAssertException catchAssert(Call call) {
    try {
        call();
    } catch (const ZvoAssertException& e) {
        return e;
    }
    ADD_FAILURE() << "no assertion failed";
    return ZvoAssertException(MURMO::COMMON::AssertInfo("", "", 0, ""));
}

template <typename Exception, typename Call>
std::string catchMessage(Call call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.what();
    }
    ADD_FAILURE() << "nothing thrown";
    return {};
}

struct SignalCase {
    const char* name;
    std::function<float(std::size_t)> sample;
};

class DftAgainstNaive : public ::testing::TestWithParam<SignalCase> {};

}  // namespace

TEST_P(DftAgainstNaive, ForwardMatchesDoublePrecisionDft) {
    std::vector<float> x(kSize);
    for (std::size_t n = 0; n < kSize; ++n) {
        x[n] = GetParam().sample(n);
    }
    DFT dft(kSize, 1);
    std::vector<std::complex<float>> bins;
    EXPECT_TRUE(dft.computeForward(x, bins));

    const auto expected = naiveDft(x);
    ASSERT_EQ(bins.size(), kBins);
    for (std::size_t k = 0; k < kBins; ++k) {
        // The absolute tolerance of 2e-3 applies even to large bins: the DC case puts 960 * 0.75 =
        // 720 in bin 0, and the cosine puts 480 in bin 37.
        EXPECT_NEAR(bins[k].real(), expected[k].real(), 2e-3) << "bin " << k;
        EXPECT_NEAR(bins[k].imag(), expected[k].imag(), 2e-3) << "bin " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, DftAgainstNaive,
    ::testing::Values(SignalCase{"Impulse", [](std::size_t n) { return n == 7 ? 1.0f : 0.0f; }},
                      SignalCase{"Dc", [](std::size_t) { return 0.75f; }},
                      SignalCase{"CosineOnBin37",
                                 [](std::size_t n) {
                                     return static_cast<float>(
                                         std::cos(2.0 * std::numbers::pi * 37.0 * static_cast<double>(n) / kSize));
                                 }},
                      SignalCase{"Noise", [x = randomSignal(kSize, 1)](std::size_t n) { return x[n]; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DftTest, BackwardRestoresTheInput) {
    const std::vector<float> x = randomSignal(kSize, 2);
    DFT dft(kSize, 1);
    std::vector<std::complex<float>> bins;
    std::vector<float> back;
    dft.computeForward(x, bins);
    EXPECT_TRUE(dft.computeBackward(bins, back));
    ASSERT_EQ(back.size(), kSize);
    for (std::size_t n = 0; n < kSize; ++n) {
        // DFT's backward result is compared with x directly, so it already carries the 1/N scaling
        // that FFT's raw backward leaves out.
        EXPECT_NEAR(back[n], x[n], 1e-5) << n;
    }
}

TEST(DftTest, RawBackwardIsUnscaled) {
    const std::vector<float> x = randomSignal(kSize, 3);
    const auto fft = FFT::create(kSize);
    ASSERT_TRUE(fft);
    std::vector<std::complex<float>> bins(kBins);
    std::vector<float> back(kSize);
    EXPECT_TRUE(fft->computeForward(x.data(), x.size(), bins.data(), bins.size()));
    EXPECT_TRUE(fft->computeBackward(bins.data(), bins.size(), back.data(), back.size()));
    for (std::size_t n = 0; n < kSize; ++n) {
        // A raw round trip multiplies every sample by N = 960, so 0.5 comes back as 480; the 1e-2
        // tolerance is absolute on that scaled value.
        EXPECT_NEAR(back[n], kSize * x[n], 1e-2) << n;
    }
}

TEST(DftTest, ConstructionRefusesUnsupportedShapes) {
    const struct {
        std::size_t signalSize;
        std::size_t batchSize;
        const char* message;
    } cases[] = {
        {960, 2, "KISS FFT does not support batching yet"},
        {0, 2, "KISS FFT does not support batching yet"},
        {0, 1, "Signal size must be greater than 0"},
        {961, 1, "Failed to create dfti descriptor"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(catchMessage<ZvoInvalidParameterException>([&] { DFT dft(c.signalSize, c.batchSize); }), c.message)
            << c.signalSize << " x " << c.batchSize;
    }
    DftKiss kiss;
    // Three dimensions are refused; init takes exactly {batchSize, signalSize}.
    const std::vector<std::size_t> threeDims{1, kSize, 1};
    EXPECT_EQ(catchMessage<ZvoInvalidParameterException>([&] { kiss.init(threeDims); }),
              "DFT must have 2 dimensions: batchSize x signalSize");
}

TEST(DftTest, WrongSizesAreRefused) {
    DFT dft(kSize, 1);
    std::vector<std::complex<float>> bins;
    std::vector<float> samples;
    const std::string forward =
        catchMessage<ZvoException>([&] { dft.computeForward(std::vector<float>(kSize - 1), bins); });
    // The short input is reported from murmo_dsp_fft.cpp, with computeForward as the function.
    EXPECT_THAT(forward, HasSubstr("murmo_dsp_fft.cpp"));
    EXPECT_THAT(forward, HasSubstr("\nFunction: computeForward\nMessage: Wrong input size"));
    const std::string backward =
        catchMessage<ZvoException>([&] { dft.computeBackward(std::vector<std::complex<float>>(kBins - 1), samples); });
    EXPECT_THAT(backward, HasSubstr("\nFunction: computeBackward\nMessage: Wrong input size"));
}

TEST(DftTest, DftKissRefusesMissingBuffers) {
    DftKiss kiss;
    kiss.init({1, kSize});
    std::vector<std::complex<float>> bins(kBins);
    std::vector<std::complex<float>> none;
    // An empty vector is reported as null, for the input as well as the output.
    EXPECT_THAT(catchMessage<ZvoException>([&] { kiss.computeForward({}, bins); }),
                HasSubstr("\nFunction: computeForward\nMessage: Input is null"));
    EXPECT_THAT(catchMessage<ZvoException>([&] { kiss.computeForward(std::vector<float>(kSize), none); }),
                HasSubstr("\nFunction: computeForward\nMessage: Output is null"));
}

TEST(DftTest, FftSizeMismatchesFailAssertions) {
    const auto fft = FFT::create(kSize);
    ASSERT_TRUE(fft);
    std::vector<float> samples(kSize);
    std::vector<std::complex<float>> bins(kBins);
    const struct {
        const char* function;
        std::function<void()> call;
    } cases[] = {
        {"computeForward", [&] { fft->computeForward(std::vector<float>(kSize - 2), bins); }},
        {"computeForward", [&] { fft->computeForward(samples.data(), kSize, bins.data(), kBins - 1); }},
        {"computeBackward", [&] { fft->computeBackward(std::vector<std::complex<float>>(kBins + 1), samples); }},
        {"computeBackward", [&] { fft->computeBackward(bins.data(), kBins, samples.data(), kSize - 2); }},
    };
    for (const auto& c : cases) {
        const ZvoAssertException e = catchAssert(c.call);
        EXPECT_EQ(e.message, "Input size must be equal to size");
        EXPECT_EQ(e.function, c.function);
        EXPECT_EQ(e.file, "kiss_fft.cpp");
    }
}

TEST(DftTest, FftRefusesSizesKissCannotTransform) {
    // Sizes 0, 961 and 2^32 give an empty handle, while size 2 gives a usable one.
    EXPECT_FALSE(FFT::create(0));
    EXPECT_FALSE(FFT::create(961));
    EXPECT_FALSE(FFT::create(std::size_t{1} << 32));
    EXPECT_TRUE(FFT::create(2));
}
