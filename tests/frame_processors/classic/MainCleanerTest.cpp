/*
 * Checks MainCleaner's main path against hand-built references. ReferenceFeatures recomputes in
 * double precision, with a direct DFT, a Vorbis window and the 150-band layout, the features the
 * cleaning network should receive. A fixed-gains test checks synthesis against the spectrum times
 * the squared gains. Parameterised cases check that bypass and level 0 return the input delayed by
 * startDelaySamples, and that no band of brown noise comes out louder. Further tests cover hop
 * scheduling for 10 ms calls, freeze hysteresis, peak skipping, tensor checks at construction,
 * reshaping an open input and refusal of ill-fitting sizes.
 */
#include "frame_processors/classic/MainCleaner.h"

#include "common/Assert.h"
#include "common/ZvoException.h"
#include "tests/frame_processors/classic/BandPowers.h"
#include "tests/frame_processors/classic/ClassicFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>

namespace MURMO::TEST::Classic {
namespace {

using Audio::NoiseCancellation::MainCleaner;
using INFER::ExecutableNetworkConfiguration;

constexpr double kPi = std::numbers::pi;

std::shared_ptr<ExecutableNetworkConfiguration> networkConfig(const std::string& fileUid) {
    auto config = std::make_shared<ExecutableNetworkConfiguration>();
    config->fileUid = fileUid;
    return config;
}

// A cleaner over the given mock network (and detector networks by file uid).
std::unique_ptr<MainCleaner> makeCleaner(const FrameSizes& sizes, const NcFpConfig& config,
                                         std::shared_ptr<INFER::IExecutableNetwork> network,
                                         std::shared_ptr<INFER::IExecutableNetwork> vad = nullptr,
                                         std::shared_ptr<INFER::IExecutableNetwork> csd = nullptr) {
    // "vad" and "csd" map to their own networks, which may be null; every other uid, including
    // "nc", gets the cleaning network.
    const MainCleaner::NetworkLoader loader = [&](const std::shared_ptr<ExecutableNetworkConfiguration>& c) {
        if (c->fileUid == "vad") return vad;
        if (c->fileUid == "csd") return csd;
        return network;
    };
    return std::make_unique<MainCleaner>(sizes, config, networkConfig("nc"), networkConfig("vad"),
                                         networkConfig("csd"), loader);
}

// Gains rise from 0.2 by 0.005 per band to 0.2 + 149 × 0.005 = 0.945, all inside (0, 1).
std::vector<float> gainsNetworkAnswer() { return ramp(kBands, 0.2f, 0.005f); }

std::vector<float> sine(std::size_t n, double frequency, double amplitude) {
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i) {
        samples[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * frequency * static_cast<double>(i) / kRate));
    }
    return samples;
}

std::vector<float> noise(std::size_t n, float amplitude, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> distribution(-amplitude, amplitude);
    std::vector<float> samples(n);
    for (float& x : samples) x = distribution(engine);
    return samples;
}

// Runs the stream through the cleaner frame by frame; returns the joined output.
std::vector<float> cleanStream(MainCleaner& cleaner, const std::vector<float>& stream, std::size_t frame) {
    std::vector<float> joined;
    std::vector<float> out;
    // A trailing partial frame is dropped, so the joined output can be shorter than the stream.
    for (std::size_t start = 0; start + frame <= stream.size(); start += frame) {
        EXPECT_TRUE(
            cleaner.process(std::vector<float>(stream.begin() + start, stream.begin() + start + frame), out));
        EXPECT_EQ(out.size(), frame);
        joined.insert(joined.end(), out.begin(), out.end());
    }
    return joined;
}

// The Vorbis window sin(π/2 · sin²(πi/n)) is power-complementary: the squares of two windows
// offset by half a length sum to 1.
std::vector<double> vorbis(std::size_t n) {
    std::vector<double> w(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double s = std::sin(kPi * static_cast<double>(i) / static_cast<double>(n));
        w[i] = std::sin(kPi / 2.0 * s * s);
    }
    return w;
}

// A direct O(n²) DFT of a real input that keeps only bins 0..n/2; reducing k·i modulo n keeps the
// angle small for precision.
std::vector<std::complex<double>> dft(const std::vector<double>& x) {
    const std::size_t n = x.size();
    std::vector<std::complex<double>> bins(n / 2 + 1);
    for (std::size_t k = 0; k < bins.size(); ++k) {
        for (std::size_t i = 0; i < n; ++i) {
            bins[k] += x[i] * std::polar(1.0, -2.0 * kPi * static_cast<double>(k * i % n) / static_cast<double>(n));
        }
    }
    return bins;
}

// The inverse of dft for even n: bins 0 and n/2 count once, and bins 1..n/2−1 count twice through
// their real parts in place of the conjugate half; the sum is then divided by n.
std::vector<double> inverseDft(const std::vector<std::complex<double>>& bins, std::size_t n) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = bins[0].real() + bins[n / 2].real() * ((i % 2) ? -1.0 : 1.0);
        for (std::size_t k = 1; k < n / 2; ++k) {
            sum += 2.0 * (bins[k] * std::polar(1.0, 2.0 * kPi * static_cast<double>(k * i % n) / static_cast<double>(n)))
                             .real();
        }
        x[i] = sum / static_cast<double>(n);
    }
    return x;
}

// The band of each of the 480 used bins at compressRate 3: 60 single bins,
// then 30 bands each of 2, 4 and 8 bins.
std::size_t bandOf(std::size_t bin) {
    if (bin < 60) return bin;
    if (bin < 120) return 60 + (bin - 60) / 2;
    if (bin < 240) return 90 + (bin - 120) / 4;
    return 120 + (bin - 240) / 8;
}

// The shipped feature computation in double precision, hop by hop.
class ReferenceFeatures {
public:
    explicit ReferenceFeatures(const NcFpConfig& config)
        : config(config), window(vorbis(960)), history(3, std::vector<double>(kBands, std::log(1000.0))) {}

    std::vector<double> hop(const float* frame) {
        std::vector<double> windowed(960);
        double energy = 0.0;
        for (std::size_t i = 0; i < 960; ++i) {
            windowed[i] = frame[i] * window[i];
            energy += static_cast<double>(frame[i]) * frame[i];
        }
        energy /= 960.0;
        // Only hops whose mean square reaches rescaleRange.en enter the running loudness average.
        if (energy >= config.rescaleRange.en) {
            loudnessSum += energy;
            ++loudnessCount;
        }
        // The average starts from one seeded entry of 2000², so before any loud hop the gain is
        // ampl / 2000.
        const double gain = config.rescaleRange.ampl / std::sqrt(loudnessSum / static_cast<double>(loudnessCount));
        const auto bins = dft(windowed);
        std::vector<double> bands(kBands, 0.0);
        // Bins 1..480 are used and bin 0 is skipped. Each band sums the squared magnitudes of its
        // gain-scaled bins.
        for (std::size_t j = 0; j < 480; ++j) bands[bandOf(j)] += std::norm(bins[1 + j] * gain);
        for (double& b : bands) b = std::log(b + 1000.0);
        history.push_back(bands);
        std::vector<double> features;
        // The four newest frames, oldest first, each normalised per band as (value − mu) / sd: 4 ×
        // 150 = 600 features.
        for (std::size_t f = history.size() - 4; f < history.size(); ++f) {
            for (std::size_t b = 0; b < kBands; ++b) {
                features.push_back((history[f][b] - config.normalizationParams.weightMu[b]) /
                                   config.normalizationParams.weightSd[b]);
            }
        }
        return features;
    }

private:
    NcFpConfig config;
    std::vector<double> window;
    std::vector<std::vector<double>> history;
    double loudnessSum = 2000.0 * 2000.0;
    std::size_t loudnessCount = 1;
};

TEST(MainCleaner, FeaturesOfASineMatchTheReferenceFromTheFirstHop) {
    const NcFpConfig config = shippedConfig();
    auto network = RecordingNetwork::simple(kFeatures, kBands, RecordingNetwork::constant(gainsNetworkAnswer()));
    auto cleaner = makeCleaner(frameSizesFor(30), config, network);
    const std::vector<float> signal = sine(4 * 960, 440.0, 3000.0);
    // Four 960-sample calls give eight 480-sample hops.
    cleanStream(*cleaner, signal, 960);

    std::vector<float> stream(480, 0.0f);  // the primed half frame
    stream.insert(stream.end(), signal.begin(), signal.end());
    ReferenceFeatures reference(config);
    ASSERT_EQ(network->recorded.size(), 8u);
    for (std::size_t hop = 0; hop < network->recorded.size(); ++hop) {
        // Hop h reads the 960 samples starting at 480·h of the zero-prefixed stream, so hop 0 sees
        // 480 zeros and then signal.
        const std::vector<double> expected = reference.hop(stream.data() + 480 * hop);
        const std::vector<float>& actual = network->recorded[hop];
        ASSERT_EQ(actual.size(), kFeatures);
        for (std::size_t i = 0; i < kFeatures; ++i) {
            ASSERT_NEAR(actual[i], expected[i], 2e-3) << "hop " << hop << " feature " << i;
        }
    }
}

TEST(MainCleaner, FixedGainsGiveTheSpectrumTimesTheSquaredGains) {
    const std::vector<float> gains = gainsNetworkAnswer();
    auto network = RecordingNetwork::simple(kFeatures, kBands, RecordingNetwork::constant(gains));
    auto cleaner = makeCleaner(frameSizesFor(10), shippedConfig(), network);
    const std::vector<float> frame = noise(960, 2000.0f, 3);

    std::vector<float> out;
    // A single 960-sample frame is driven through features, inference and synthesis by hand, so
    // out holds features, then gains, then samples.
    ASSERT_TRUE(cleaner->calcFeatures(frame.data(), out));
    ASSERT_TRUE(cleaner->infer(out));
    ASSERT_TRUE(cleaner->synthesize(out));

    const std::vector<double> window = vorbis(960);
    std::vector<double> windowed(960);
    for (std::size_t i = 0; i < 960; ++i) windowed[i] = frame[i] * window[i];
    auto bins = dft(windowed);
    // Bin 0 is outside the filtered range; bins 1 and 2 share its gain, the
    // smallest of the three.
    for (std::size_t k = 0; k < 3; ++k) bins[k] = 0.0;
    for (std::size_t k = 3; k < bins.size(); ++k) {
        // Bin k belongs to band bandOf(k − 1) because the filtered range starts at bin 1.
        const double g = gains[bandOf(k - 1)];
        bins[k] *= g * g;
    }
    const std::vector<double> expected = inverseDft(bins, 960);
    ASSERT_EQ(out.size(), 960u);
    // Synthesis windows the result once more, so the reference is multiplied by the window before
    // comparing.
    for (std::size_t i = 0; i < 960; ++i) EXPECT_NEAR(out[i], expected[i] * window[i], 2e-2) << i;
}

struct TransparentCase {
    std::size_t streamMs;
    bool bypass;  // else level 0
};

class MainCleanerTransparent : public testing::TestWithParam<TransparentCase> {};

TEST_P(MainCleanerTransparent, ReturnsTheInputDelayedByTheStartDelay) {
    const auto [streamMs, bypass] = GetParam();
    const FrameSizes sizes = frameSizesFor(streamMs);
    std::mt19937 engine(5);
    // Gains are random on every run, so a transparent output cannot come from a fixed mask; engine
    // is captured by reference and outlives the cleaner's use.
    auto network = RecordingNetwork::simple(kFeatures, kBands, [&](const std::vector<float>&, std::size_t) {
        std::uniform_real_distribution<float> distribution(0.0f, 1.0f);
        std::vector<float> gains(kBands);
        for (float& g : gains) g = distribution(engine);
        return gains;
    });
    auto cleaner = makeCleaner(sizes, shippedConfig(), network);
    if (bypass) {
        cleaner->perFrameConfiguration.bypass = 1;
    } else {
        cleaner->perFrameConfiguration.noiseSuppressionLevel = 0.0f;
    }
    const std::size_t frame = sizes.workingSamplesPerInputFrame;
    // Whole frames covering more than 9600 samples: for 320-sample frames, 9600 / 320 + 1 = 31
    // frames.
    const std::vector<float> input = noise(frame * (9600 / frame + 1), 1000.0f, 7);
    const std::vector<float> output = cleanStream(*cleaner, input, frame);

    const std::size_t delay = sizes.startDelaySamples;
    ASSERT_GT(delay, 0u);
    ASSERT_EQ(output.size(), input.size());
    for (std::size_t t = 0; t < output.size(); ++t) {
        // The output is zero before the start delay and the input shifted by the delay after it.
        const float expected = t < delay ? 0.0f : input[t - delay];
        ASSERT_NEAR(output[t], expected, 2e-2) << "sample " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(StreamFrames, MainCleanerTransparent,
                         testing::Values(TransparentCase{10, true}, TransparentCase{15, true},
                                         TransparentCase{20, true}, TransparentCase{30, true},
                                         TransparentCase{32, true}, TransparentCase{40, true},
                                         TransparentCase{10, false}, TransparentCase{15, false},
                                         TransparentCase{20, false}, TransparentCase{30, false},
                                         TransparentCase{32, false}, TransparentCase{40, false}),
                         [](const testing::TestParamInfo<TransparentCase>& info) {
                             // Names read, for example, "10msBypass" or "32msLevel0".
                             return std::to_string(info.param.streamMs) + "ms" +
                                    (info.param.bypass ? "Bypass" : "Level0");
                         });

struct NoiseAloneCase {
    std::string name;
    std::size_t filterRangeStart;  // 1: bin 0 is null
    std::vector<float> lowBandGains;  // bands 0, 1 and 2; the others get `otherGains`
    float otherGains;
};

class MainCleanerNoiseAlone : public testing::TestWithParam<NoiseAloneCase> {};

// Brown noise carries most of its power at DC and below the first bands. The
// mask must scale it there, not turn it into a ripple at the hop rate
// (66.7 Hz), which would stand above the noise's own level at 50-100 Hz.
TEST_P(MainCleanerNoiseAlone, NoBandComesOutLouderThanItWentIn) {
    const NoiseAloneCase& param = GetParam();
    NcFpConfig config = shippedConfig();
    config.rescaleRange.filterRangeStart = param.filterRangeStart;
    // The filtered range always spans 480 bins, starting at bin 0 or bin 1.
    config.rescaleRange.filterRangeEnd = param.filterRangeStart + 480;
    std::vector<float> gains(kBands, param.otherGains);
    std::copy(param.lowBandGains.begin(), param.lowBandGains.end(), gains.begin());
    auto network = RecordingNetwork::simple(kFeatures, kBands, RecordingNetwork::constant(gains));
    const FrameSizes sizes = frameSizesFor(10);
    auto cleaner = makeCleaner(sizes, config, network);
    const std::vector<float> input = randomWalk(3 * kRate, 12000.0f, 21);
    const std::vector<float> output = cleanStream(*cleaner, input, sizes.workingSamplesPerInputFrame);

    const std::size_t delay = sizes.startDelaySamples;
    // The first 0.1 s (3200 samples) is left out. The input's last delay samples and the output's
    // first delay samples are dropped, so both slices cover the same input samples.
    const std::size_t settle = kRate / 10;
    const std::vector<double> before =
        bandPowers(std::vector<float>(input.begin() + settle, input.end() - delay), kRate);
    const std::vector<double> after =
        bandPowers(std::vector<float>(output.begin() + settle + delay, output.end()), kRate);
    ASSERT_EQ(after.size(), kLevelBandEdges.size() - 1);
    for (std::size_t b = 0; b < after.size(); ++b) {
        // No band may gain more than 0.1 dB.
        EXPECT_LE(10.0 * std::log10(after[b] / before[b]), 0.1)
            << "band from " << kLevelBandEdges[b] << " Hz to " << kLevelBandEdges[b + 1] << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(
    LowBandGains, MainCleanerNoiseAlone,
    testing::Values(NoiseAloneCase{"NullDcBinOtherwiseOpen", 1, {1.0f, 1.0f, 1.0f}, 1.0f},
                    NoiseAloneCase{"ClosedDcOpenAbove", 0, {0.1f, 1.0f, 1.0f}, 1.0f},
                    NoiseAloneCase{"OpenDcClosedAbove", 0, {1.0f, 0.1f, 0.1f}, 0.1f}),
    [](const testing::TestParamInfo<NoiseAloneCase>& info) { return info.param.name; });

TEST(MainCleaner, TenMillisecondFramesRunTwoHopsInThree) {
    auto network = RecordingNetwork::simple(kFeatures, kBands, RecordingNetwork::constant(gainsNetworkAnswer()));
    auto cleaner = makeCleaner(frameSizesFor(10), shippedConfig(), network);
    const std::vector<float> input = noise(320 * 9, 1000.0f, 11);
    std::vector<std::size_t> hops;
    for (std::size_t call = 0; call < 9; ++call) {
        const std::size_t before = network->recorded.size();
        std::vector<float> out;
        ASSERT_TRUE(
            cleaner->process(std::vector<float>(input.begin() + 320 * call, input.begin() + 320 * (call + 1)), out));
        if (call == 0) {
            // The first call's 320 samples cannot complete a hop, so its output is silent.
            EXPECT_EQ(out, std::vector<float>(320, 0.0f));
        }
        hops.push_back(network->recorded.size() - before);
    }
    // Every three 320-sample calls make 960 samples, two 480-sample hops, giving the 0, 1, 1
    // pattern.
    EXPECT_EQ(hops, (std::vector<std::size_t>{0, 1, 1, 0, 1, 1, 0, 1, 1}));
}

TEST(MainCleaner, QuietFramesFreezeTheMaskWithHysteresis) {
    auto network = RecordingNetwork::simple(kFeatures, kBands, RecordingNetwork::constant(gainsNetworkAnswer()));
    auto cleaner = makeCleaner(frameSizesFor(10), shippedConfig(), network);
    // Mean square energies around the thresholds 700 (freeze) and 710 (thaw).
    const std::vector<std::pair<float, bool>> steps{
        {720.0f, false}, {705.0f, false}, {690.0f, true}, {705.0f, true}, {720.0f, false}};
    for (const auto& [energy, frozen] : steps) {
        // A constant frame of √energy has a mean square of exactly energy.
        const std::vector<float> frame(960, std::sqrt(energy));
        const std::size_t before = network->recorded.size();
        std::vector<float> out;
        cleaner->calcFeatures(frame.data(), out);
        cleaner->infer(out);
        EXPECT_EQ(network->recorded.size() - before, frozen ? 0u : 1u) << energy;
        if (frozen) {
            // A frozen hop returns an all-zero mask without running the network, and synthesis
            // turns it into 960 zero samples.
            EXPECT_EQ(out, std::vector<float>(kBands, 0.0f));
            cleaner->synthesize(out);
            EXPECT_EQ(out, std::vector<float>(960, 0.0f));
        }
    }
}

TEST(MainCleaner, FramesPeakingAboveTheSkipThresholdBypassTheNetwork) {
    NcFpConfig config = shippedConfig();
    config.skipFrame = {1000.0f, true};
    auto network = RecordingNetwork::simple(kFeatures, kBands, RecordingNetwork::constant(gainsNetworkAnswer()));
    auto cleaner = makeCleaner(frameSizesFor(30), config, network);
    for (const auto& [peak, runs] : std::vector<std::pair<float, std::size_t>>{
             {1000.0f, 2}, {1000.5f, 0}, {-1000.5f, 0}, {-1000.0f, 2}}) {
        std::vector<float> frame = noise(960, 500.0f, 13);
        frame[100] = peak;
        const std::size_t before = network->recorded.size();
        std::vector<float> out;
        ASSERT_TRUE(cleaner->process(frame, out));
        EXPECT_EQ(network->recorded.size() - before, runs) << peak;
    }
}

TEST(MainCleaner, ASkippedHopHasAnAllOnesMask) {
    NcFpConfig config = shippedConfig();
    config.skipFrame = {1000.0f, true};
    auto network = RecordingNetwork::simple(kFeatures, kBands, RecordingNetwork::constant(gainsNetworkAnswer()));
    auto cleaner = makeCleaner(frameSizesFor(30), config, network);
    std::vector<float> out;
    ASSERT_TRUE(cleaner->process(std::vector<float>(960, 2000.0f), out));
    // The constant 2000 of the preceding call lies above the 1000 threshold, and this hop, within
    // ±100, still gets the all-ones mask instead of the network's gains.
    cleaner->calcFeatures(noise(960, 100.0f, 1).data(), out);
    cleaner->infer(out);
    EXPECT_EQ(out, std::vector<float>(kBands, 1.0f));
}

using Records = std::vector<INFER::TensorInfo>;

struct NetworkCheckCase {
    std::string name;
    Records inputs;
    Records outputs;
    std::string message;  // empty: accepted
};

INFER::TensorInfo tensor(const std::string& name, std::int64_t count,
                         INFER::TensorElementType type = INFER::TensorElementType::FLOAT32) {
    return RecordingNetwork::record(name, {1, count}, type);
}

TEST(MainCleaner, NetworkChecksAtConstruction) {
    using INFER::TensorElementType;
    const std::vector<NetworkCheckCase> cases{
        {"state pair", {tensor("Input", 600), tensor("State", 8)}, {tensor("Output", 150), tensor("State", 8)}, ""},
        {"three inputs",
         {tensor("Input", 600), tensor("A", 1), tensor("B", 1)},
         {tensor("Output", 150), tensor("A", 1), tensor("B", 1)},
         "Invalid input sizes."},
        {"inputs and outputs differ", {tensor("Input", 600)}, {tensor("Output", 150), tensor("S", 1)},
         "Invalid input sizes."},
        {"input name", {tensor("input", 600)}, {tensor("Output", 150)}, "Invalid input name."},
        {"output name", {tensor("Input", 600)}, {tensor("Out", 150)}, "Invalid output name."},
        {"half input", {tensor("Input", 600, TensorElementType::FLOAT16)}, {tensor("Output", 150)},
         "FP16 models are not supported on this platform."},
        {"integer output", {tensor("Input", 600)}, {tensor("Output", 150, TensorElementType::INT32)},
         "Noise cancelling networks only support float32 and float16 precisions."},
        {"short input", {tensor("Input", 599)}, {tensor("Output", 150)},
         "MainCleaner: the cleaning network's input holds 599 values instead of 600"},
        {"long output", {tensor("Input", 600)}, {tensor("Output", 151)},
         "MainCleaner: the cleaning network's output holds 151 values instead of 150"},
    };
    // Checks throw one of three exception types; any other type escapes and fails the test, and a
    // case expecting an error fails if nothing throws.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto network = std::make_shared<RecordingNetwork>(c.inputs, c.outputs,
                                                          RecordingNetwork::constant(gainsNetworkAnswer()));
        std::string message;
        try {
            makeCleaner(frameSizesFor(10), shippedConfig(), network);
        } catch (const COMMON::ZvoAssertException& e) {
            message = e.message;
        } catch (const COMMON::ZvoRuntimeErrorException& e) {
            message = e.what();
        } catch (const COMMON::ZvoInvalidConfigurationException& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message);
    }
}

TEST(MainCleaner, AnOpenInputShapeIsFixedToTheFeatureCount) {
    auto network = std::make_shared<RecordingNetwork>(Records{RecordingNetwork::record("Input", {1, -1})},
                                                      Records{tensor("Output", 150)},
                                                      RecordingNetwork::constant(gainsNetworkAnswer()));
    auto cleaner = makeCleaner(frameSizesFor(30), shippedConfig(), network);
    // The open dimension is fixed to 600 during construction, before any call.
    EXPECT_EQ(network->inputs()[0].shape, (std::vector<std::int64_t>{1, 600}));
    std::vector<float> out;
    ASSERT_TRUE(cleaner->process(noise(960, 1000.0f, 2), out));
    // One 30 ms call runs two hops on the reshaped input.
    EXPECT_EQ(network->recorded.size(), 2u);
}

TEST(MainCleaner, ConfigurationsWhoseSizesDoNotFitAreRefused) {
    const std::vector<std::pair<std::string, std::function<void(NcFpConfig&, FrameSizes&)>>> cases{
        {"analysis frame of three steps", [](NcFpConfig& c, FrameSizes&) { c.step = 320; }},
        {"mask bins", [](NcFpConfig& c, FrameSizes&) { c.rescaleRange.coefficientNumber = 480; }},
        {"filter range past the spectrum", [](NcFpConfig& c, FrameSizes&) { c.rescaleRange.filterRangeEnd = 497; }},
        {"range not a band multiple", [](NcFpConfig& c, FrameSizes&) { c.rescaleRange.filterRangeStart = 2; }},
        {"weights per band", [](NcFpConfig& c, FrameSizes&) { c.normalizationParams.weightSd.pop_back(); }},
        {"no frames", [](NcFpConfig& c, FrameSizes&) { c.frameCount = 0; }},
        {"negative run length", [](NcFpConfig& c, FrameSizes&) { c.backgroundSpeakerFix.runFrameCount = -1.0f; }},
        {"stream frame too long", [](NcFpConfig&, FrameSizes& s) { s.workingSamplesPerInputFrame = 4000; }},
        {"no frame duration", [](NcFpConfig&, FrameSizes& s) { s.workingFrameDurationMs = 0; }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        NcFpConfig config = shippedConfig();
        FrameSizes sizes = frameSizesFor(10);
        change(config, sizes);
        auto network = RecordingNetwork::simple(kFeatures, kBands, RecordingNetwork::constant(gainsNetworkAnswer()));
        // Each case changes a single field of an otherwise accepted setup and must be refused with
        // ZvoInvalidConfigurationException.
        EXPECT_THROW(makeCleaner(sizes, config, network), COMMON::ZvoInvalidConfigurationException);
    }
}

TEST(MainCleaner, AStartDelayTooShortForTheStreamFrameIsRaised) {
    FrameSizes sizes = frameSizesFor(10);
    // With a zero start delay, the bypassed output still comes out delayed by 800 samples for
    // 320-sample calls, so the comparison starts at sample 800.
    sizes.startDelaySamples = 0;
    auto network = RecordingNetwork::simple(kFeatures, kBands, RecordingNetwork::constant(gainsNetworkAnswer()));
    auto cleaner = makeCleaner(sizes, shippedConfig(), network);
    cleaner->perFrameConfiguration.bypass = 1;
    const std::vector<float> input = noise(320 * 30, 1000.0f, 17);
    const std::vector<float> output = cleanStream(*cleaner, input, 320);
    for (std::size_t t = 800; t < output.size(); ++t) ASSERT_NEAR(output[t], input[t - 800], 2e-2) << t;
}

}  // namespace
}  // namespace MURMO::TEST::Classic
