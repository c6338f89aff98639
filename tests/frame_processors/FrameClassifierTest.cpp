/*
 * Checks FrameClassifier's features, hop schedule, skip rule and configuration checks, using a
 * RecordingNetwork that copies each input it is run on and answers a fixed 0.75. workingSizes and
 * shippedLikeConfig set up a 960-sample, 32 kHz frame with a hop of 480, 150 bands per frame and
 * four frames per network input, and each test changes only what it probes. referenceFeatures
 * recomputes the expected 600 inputs in double precision, using a direct DFT, band sums, a log and
 * standardisation, so the feature test can compare them element by element.
 */
#include "common/ZvoException.h"
#include "frame_processors/FrameClassifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

using namespace MURMO::Audio;
using MURMO::Audio::NoiseCancellation::FrameSizes;
using MURMO::INFER::TensorInfo;

namespace {

// Records every input it is run on and answers with a fixed probability.
class RecordingNetwork : public MURMO::INFER::IExecutableNetwork {
public:
    // Each direction has one tensor, and the output's data points at answer, so the classifier
    // reads whatever answer holds.
    RecordingNetwork() : in(1), out(1) {
        in[0].name = "input";
        // The width -1 stays open until the classifier calls reshapeTensor.
        in[0].shape = {1, -1};
        out[0].name = "output";
        out[0].shape = {1, 1};
        out[0].data = &answer;
    }
    const std::vector<TensorInfo>& inputs() override { return in; }
    const std::vector<TensorInfo>& outputs() override { return out; }
    // buffer is resized to rows times columns and in[0].data is re-pointed after each resize,
    // because resizing may move the storage that the classifier writes into.
    void reshapeTensor(const TensorInfo&, const std::vector<int64_t>& shape) override {
        buffer.resize(static_cast<std::size_t>(shape[0] * shape[1]));
        in[0].shape = shape;
        in[0].data = buffer.data();
    }
    // Copying the whole buffer makes seen[i] the features of the i-th network run, so seen.size()
    // counts runs.
    void infer() override { seen.push_back(buffer); }
    void reset() override {}

    float answer = 0.75f;
    std::vector<std::vector<float>> seen;

private:
    std::vector<TensorInfo> in, out;
    std::vector<float> buffer;
};

// A 960-sample frame with a 480-sample step means consecutive frames overlap by half.
constexpr std::size_t kN = 960;
constexpr int kStep = 480;

FrameSizes workingSizes(std::size_t samplesPerStreamFrame = 320) {
    FrameSizes sizes;
    sizes.workingSampleRate = 32000;
    sizes.workingFrameSamples = kN;
    sizes.workingFrameDurationMs = 30;
    sizes.workingSamplesPerInputFrame = samplesPerStreamFrame;
    return sizes;
}

// filterRangeEnd minus filterRangeStart is 480 bins, and compressRate 3 turns them into 150 bands.
// With frameCount 4 that gives 600 features, so 600 weights are drawn from a fixed seed that gives
// the same weights on every run.
FrameClassifierConfig shippedLikeConfig() {
    FrameClassifierConfig c;
    c.filterRangeStart = 1;
    c.filterRangeEnd = 481;
    c.en = 100.0f;
    c.ampl = 1000.0f;
    c.rescale = true;
    c.workingSampleRate = 32000;
    c.workingFrameDuration = 30;
    c.step = kStep;
    c.compressRate = 3;
    c.lpsEps = 1e-3f;
    c.frameCount = 4;
    std::mt19937 rng(7);
    // sd starts at 0.5, which keeps the standardisation away from dividing by values near zero.
    std::uniform_real_distribution<float> mu(-2.0f, 2.0f), sd(0.5f, 3.0f);
    for (int i = 0; i < 600; ++i) {
        c.weightMu.push_back(mu(rng));
        c.weightSd.push_back(sd(rng));
    }
    return c;
}

// offset continues the same waveform across calls; for example, call 2 of 320-sample frames starts
// at sample 640 with no phase jump.
std::vector<float> sine(std::size_t n, double amplitude, double cyclesPerSample, std::size_t offset = 0) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * cyclesPerSample * double(i + offset)));
    }
    return v;
}

// The classifier's features for one frame after three silent ones, computed
// naively in double precision.
std::vector<double> referenceFeatures(const std::vector<float>& x, const FrameClassifierConfig& c) {
    const std::size_t n = x.size();
    std::vector<double> window(n);
    for (std::size_t i = 0; i < n; ++i) {
        // windowFuncName 3 selects a sine-of-squared-sine window. Any other value selects a
        // symmetric Hann window divided by n - 1.
        window[i] = c.windowFuncName == 3
                        ? std::sin(std::numbers::pi / 2 * std::pow(std::sin(std::numbers::pi * i / n), 2))
                        : 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
    }
    // Worked gain for the first test: the 3000-amplitude sine plus noise with sd 30 has a mean
    // square near 4.5009e6, which is at least en. So average = (1e6 + 4.5009e6) / 2 ≈ 2.75e6 and
    // gain ≈ 1000 / 1658 ≈ 0.603.
    double energy = 0;
    for (float v : x) energy += double(v) * v;
    energy /= n;
    const double target = double(c.ampl) * c.ampl;
    const double average = energy >= c.en ? (target + energy) / 2 : target;
    const double gain = c.ampl / std::sqrt(average);

    std::vector<double> power;
    // The end of the bin range is exclusive, so 1 to 481 covers bins 1 to 480, each taken as the
    // power of the gain-scaled DFT value.
    for (std::size_t k = c.filterRangeStart; k < c.filterRangeEnd; ++k) {
        std::complex<double> sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += x[i] * window[i] * std::polar(1.0, -2 * std::numbers::pi * k * i / n);
        power.push_back(std::norm(sum * gain));
    }
    std::vector<double> bands;
    std::size_t pos = 0;
    // 60 single bins, then 30 bands each of 2, 4 and 8 bins, use 60 + 60 + 120 + 240 = 480 bins
    // and give 150 log band values.
    for (std::size_t width : {1, 2, 4, 8}) {
        for (std::size_t b = 0; b < (width == 1 ? 60u : 30u); ++b) {
            double s = 0;
            for (std::size_t k = 0; k < width; ++k) s += power[pos++];
            bands.push_back(std::log(s + c.lpsEps));
        }
    }
    std::vector<double> features(600);
    for (std::size_t i = 0; i < 600; ++i) {
        const double raw = i < 450 ? 0.0 : bands[i - 450];  // three primed frames of zero features first
        // Each feature is standardised with its own weight, so the zero features of the primed
        // frames become -mu/sd rather than zero.
        features[i] = (raw - c.weightMu[i]) / c.weightSd[i];
    }
    return features;
}

}  // namespace

TEST(FrameClassifier, FeaturesOfASineMatchReferenceForBothWindows) {
    // Each value takes a different branch of the window in both the classifier and the reference.
    for (const int windowFuncName : {0, 3}) {
        FrameClassifierConfig config = shippedLikeConfig();
        config.windowFuncName = windowFuncName;
        auto network = std::make_shared<RecordingNetwork>();
        FrameClassifier classifier(workingSizes(), config, network);
        // A sine over a faint noise floor, so every bin sits well above float rounding.
        std::vector<float> x = sine(kN, 3000.0, 1000.0 / 32000.0);
        std::mt19937 rng(3);
        std::normal_distribution<float> noise(0.0f, 30.0f);
        for (float& v : x) v += noise(rng);
        std::vector<float> scratch;
        const auto result = classifier.classify(x.data(), scratch);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, 0.75f);
        ASSERT_EQ(network->seen.size(), 1u);
        const std::vector<double> expected = referenceFeatures(x, config);
        ASSERT_EQ(network->seen[0].size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // The tolerance allows an absolute 2e-3 plus a relative 1e-4, for the float path
            // compared with the double reference.
            EXPECT_NEAR(network->seen[0][i], expected[i], 2e-3 + 1e-4 * std::fabs(expected[i]))
                << "window " << windowFuncName << " feature " << i;
        }
    }
}

// Stream frames of 320 samples are 10 ms at 32 kHz. Buffered totals of 800, 1120, 1440, 1760,
// 2080, 2400 and 2720 cross the hop points to give the expected counts.
TEST(FrameClassifier, HopScheduleOfTenMillisecondFrames) {
    auto network = std::make_shared<RecordingNetwork>();
    FrameClassifier classifier(workingSizes(320), shippedLikeConfig(), network);
    // 480 primed zeros: hops run at 960, 1440, 1920... buffered samples.
    const std::size_t expectedHops[] = {0, 1, 2, 2, 3, 4, 4};  // 1, 1, 0 hops per call, repeating
    for (std::size_t call = 0; call < std::size(expectedHops); ++call) {
        std::vector<float> frame = sine(320, 1000.0, 0.01, call * 320);
        const auto result = classifier.process(frame);
        ASSERT_TRUE(result.has_value());
        // Before the first hop, process reports 0. On calls that add no hop, such as call 3, it
        // repeats the latest answer.
        EXPECT_EQ(*result, network->seen.empty() ? 0.0f : 0.75f);
        EXPECT_EQ(network->seen.size(), expectedHops[call]) << "call " << call;
    }
}

// With 960-sample stream frames, each process call adds one working frame, which covers two
// 480-sample hops.
TEST(FrameClassifier, SkipThresholdIsStrictAndOnlyProcessSkips) {
    FrameClassifierConfig config = shippedLikeConfig();
    config.skipFrame = true;
    config.skipFrameThreshold = 1000.0f;
    auto network = std::make_shared<RecordingNetwork>();
    FrameClassifier classifier(workingSizes(960), config, network);

    std::vector<float> loud(960, 0.0f);
    loud[5] = -1000.5f;
    // A magnitude of 1000.5 exceeds the threshold of 1000, so this frame is skipped: the network
    // does not run and process returns 0.
    EXPECT_EQ(classifier.process(loud), 0.0f);
    EXPECT_TRUE(network->seen.empty());

    std::vector<float> atThreshold(960, 0.0f);
    atThreshold[5] = 1000.0f;
    EXPECT_EQ(classifier.process(atThreshold), 0.75f);
    // A peak of exactly 1000 is not above the threshold, so both hops of the frame reach the
    // network.
    EXPECT_EQ(network->seen.size(), 2u);

    std::vector<float> scratch;
    EXPECT_EQ(classifier.classify(loud.data(), scratch), 0.75f);  // classify alone never sets the skip flag
}

TEST(FrameClassifier, WithoutSkipTheNetworkRunsHoweverLoud) {
    auto network = std::make_shared<RecordingNetwork>();
    FrameClassifier classifier(workingSizes(960), shippedLikeConfig(), network);
    // At full 16-bit scale with skipFrame off, both hops still run.
    std::vector<float> loud(960, 32767.0f);
    classifier.process(loud);
    EXPECT_EQ(network->seen.size(), 2u);
}

TEST(FrameClassifier, RefusesInconsistentConfigurations) {
    // Each case changes one value of an otherwise valid setup. A step of 400 leaves two steps at
    // 800, short of the 960 frame. An end of 482 passes the 481 bins of a 960-point spectrum. An
    // end of 480 leaves 479 bins, which do not fill the band layout. 599 weights is not a multiple
    // of 150.
    const struct {
        const char* what;
        void (*change)(FrameClassifierConfig&, FrameSizes&);
    } cases[] = {
        {"step 0", [](FrameClassifierConfig& c, FrameSizes&) { c.step = 0; }},
        {"frame longer than two steps", [](FrameClassifierConfig& c, FrameSizes&) { c.step = 400; }},
        {"stream frame too large", [](FrameClassifierConfig&, FrameSizes& s) { s.workingSamplesPerInputFrame = 5000; }},
        {"range past the spectrum", [](FrameClassifierConfig& c, FrameSizes&) { c.filterRangeEnd = 482; }},
        {"empty range", [](FrameClassifierConfig& c, FrameSizes&) { c.filterRangeEnd = 1; }},
        {"range not a band multiple", [](FrameClassifierConfig& c, FrameSizes&) { c.filterRangeEnd = 480; }},
        {"negative compress rate", [](FrameClassifierConfig& c, FrameSizes&) { c.compressRate = -1; }},
        {"frame count 0", [](FrameClassifierConfig& c, FrameSizes&) { c.frameCount = 0; }},
        {"weights not matching", [](FrameClassifierConfig& c, FrameSizes&) { c.weightMu.resize(599); c.weightSd.resize(599); }},
        {"weights differ in size", [](FrameClassifierConfig& c, FrameSizes&) { c.weightSd.resize(150); }},
    };
    for (const auto& c : cases) {
        FrameClassifierConfig config = shippedLikeConfig();
        FrameSizes sizes = workingSizes();
        c.change(config, sizes);
        EXPECT_THROW(FrameClassifier(sizes, config, std::make_shared<RecordingNetwork>()),
                     MURMO::COMMON::ZvoInvalidParameterException)
            << c.what;
    }
    // 150 weights, one per band of a single frame, are accepted just as the full 600 are.
    FrameClassifierConfig broadcast = shippedLikeConfig();
    broadcast.weightMu.resize(150);
    broadcast.weightSd.resize(150);
    EXPECT_NO_THROW(FrameClassifier(workingSizes(), broadcast, std::make_shared<RecordingNetwork>()));
}
