/*
 * Runs DeepFilterNet noise suppression on a stream. Each stream frame is resampled to the working
 * rate, clamped to the 16-bit range and appended to an input buffer. Every full two-hop analysis
 * frame then passes through the preprocessor, the network and the postprocessor, is overlap-added
 * into the output and energy buffers, and releases one hop of input. One stream frame's worth of
 * output is then taken from the output buffer, which was primed with outputDelay zeros, and
 * resampled back. Network states are fed back from matching outputs between runs, and a call that
 * throws midway makes the next one rebuild everything through restart.
 */
#include "frame_processors/deepfilternet/DfProcessor.h"

#include <algorithm>
#include <string>

#include "common/Assert.h"
#include "common/ZvoException.h"
#include "frame_processors/FrameSize.h"
#include "frame_processors/deepfilternet/DfConfigLoader.h"
#include "inference-engine/TensorInfo.h"
#include "inference-engine/factory/InferenceEngine.h"

namespace MURMO::Audio::NoiseCancellation {

using COMMON::ZvoInvalidConfigurationException;
using COMMON::ZvoModelLoadingException;
using INFER::TensorElementType;
using INFER::TensorInfo;

namespace {

// The highest rate the engine accepts for a stream bounds the working rate too.
constexpr std::uint64_t kMaxWorkingSampleRate = 96000;
// These are the bounds of a 16-bit sample, which input is clamped to; kFullScale maps such samples
// to about ±1 for the statistics.
constexpr float kSampleMin = -32768.0f;
constexpr float kSampleMax = 32767.0f;
constexpr double kFullScale = 32768.0;

std::size_t elementCount(const TensorInfo& tensor) {
    return static_cast<std::size_t>(INFER::getTensorElementCount(tensor));
}

bool isFixedFloat(const TensorInfo& tensor) {
    return tensor.elementType == TensorElementType::FLOAT32 && !INFER::hasDynamicDimension(tensor);
}

// False only for an output whose described shape is fixed and of another
// size or type; an open shape is checked after each run.
bool mayHold(const TensorInfo& output, std::size_t count) {
    if (output.elementType != TensorElementType::FLOAT32) {
        return false;
    }
    return INFER::hasDynamicDimension(output) || elementCount(output) == count;
}

void refuseNetwork(const std::string& reason) {
    throw ZvoModelLoadingException("DfProcessor::initInferEngine(): " + reason);
}

}  // namespace

DfProcessor::DfProcessor(const StreamDescriptor& descriptor, const Configuration& configuration) {
    validateStreamDescriptor(descriptor);
    streamSampleRate = static_cast<std::uint64_t>(descriptor.sampleRate);
    streamFrameDuration = static_cast<std::uint64_t>(descriptor.frameDurationMs);
    // E.g. 48000 Hz and 10 ms give 480 samples; the integer division truncates when rate and
    // duration do not divide evenly.
    streamFrameLength = streamSampleRate * streamFrameDuration / 1000;
    // The order is needed: the parameters come first, then the stages that check them, then the
    // network checked against them, then the buffers sized by hop.
    readAndInitParams(configuration);
    initProcessor();
    initInferEngine();
    statsCalculator = std::make_shared<NvStats::NvStatsCalculator>(streamFrameDuration);
    primeBuffers();
    analysisFrame.resize(workingFrameLength);
    workingInput.reserve(workingSamplesPerStreamFrame);
    workingResult.resize(workingSamplesPerStreamFrame);
}

void DfProcessor::readAndInitParams(const Configuration& configuration) {
    // A blob is used only when both its pointer and its size are set; otherwise the container is
    // read from the path.
    const bool fromMemory = configuration.modelBlob != nullptr && configuration.modelBlobSize != 0;
    DfParams params;
    {
        auto loader = fromMemory ? DfConfigLoader(configuration.modelBlob, configuration.modelBlobSize)
                                 : DfConfigLoader(configuration.modelPath);
        loader.load();
        params = loader.getParams();
    }
    preprocessorParams = params.preprocessorParams;
    postprocessorParams = params.postprocessorParams;
    workingSampleRate = params.workingSampleRate;
    workingFrameDuration = params.workingFrameDuration;
    hop = params.step;
    if (configuration.outputSampleRate != static_cast<std::int32_t>(streamSampleRate)) {
        throw ZvoInvalidConfigurationException(
            "DfProcessor::readAndInitParams(): Input and output sample rates must be equal");
    }
    if (workingSampleRate == 0 || workingSampleRate > kMaxWorkingSampleRate) {
        throw ZvoInvalidConfigurationException(
            "DfProcessor::readAndInitParams(): Working sample rate must be between 1 and 96000 Hz");
    }
    outputDelay = calcOutputDelay(streamFrameDuration, workingFrameDuration, workingSampleRate);
    workingFrameLength = workingSampleRate * workingFrameDuration / 1000;
    // Frames of exactly two hops give the half overlap the overlap-add relies on; e.g. 48000 Hz
    // and 20 ms give 960 samples and need step 480.
    if (hop == 0 || workingFrameLength != 2 * hop) {
        throw ZvoInvalidConfigurationException(
            "DfProcessor::readAndInitParams(): The working frame must hold exactly two steps");
    }
    if (outputDelay < hop) {
        throw ZvoInvalidConfigurationException(
            "DfProcessor::readAndInitParams(): No output delay of at least one step for these frame durations");
    }
    // The loaded frame length is replaced by the one derived from rate and duration, so both
    // stages match the buffers.
    preprocessorParams.frameLength = workingFrameLength;
    postprocessorParams.frameLength = workingFrameLength;
    networkConfig = params.networkConfig;
}

void DfProcessor::initProcessor() {
    // This is the stream frame's length at the working rate; e.g. 10 ms at 48000 Hz gives 480.
    workingSamplesPerStreamFrame = streamFrameDuration * workingSampleRate / 1000;
    // Both resamplers are always built; appendInput skips the input one when the lengths match,
    // but the output one runs on every call.
    inputResampler = std::make_unique<Resampler>(streamFrameLength, workingSamplesPerStreamFrame, 0, 2);
    outputResampler = std::make_unique<Resampler>(workingSamplesPerStreamFrame, streamFrameLength, 0, 2);
    // Made before the network, so that parameters the stages refuse are
    // reported as such and without loading the network first.
    preprocessor = std::make_unique<DfPreprocessor>(preprocessorParams);
    postprocessor = std::make_unique<DfPostprocessor>(postprocessorParams);
}

void DfProcessor::primeBuffers() {
    // Each buffer is built for ten hops.
    inputBuffer = std::make_unique<LinearBuffer>(10 * hop);
    outputBuffer = std::make_unique<LinearBuffer>(10 * hop);
    energyBuffer = std::make_unique<LinearBuffer>(10 * hop);
    // Output and energy start with outputDelay zeros so each call can hand out a full stream
    // frame. Input starts with one hop of zeros, so the first analysis frame is half silence.
    energyBuffer->appendZeros(outputDelay);
    inputBuffer->appendZeros(hop);
    outputBuffer->appendZeros(outputDelay);
}

// Everything a frame changes goes back to how construction left it: fresh
// resamplers and stages, primed buffers, recurrent state from zeros. The
// cumulative statistics are kept.
void DfProcessor::restart() {
    // Building new resamplers and stages drops their state, including the preprocessor's energy
    // history and both deep-filter histories.
    initProcessor();
    primeBuffers();
    // The next infer then zeroes the recurrent state inputs instead of copying outputs left from
    // the interrupted frame.
    firstInference = true;
    statsCalculator->resetSums();
}

void DfProcessor::initInferEngine() {
    try {
        network = INFER::InferenceEngine::getInstance().loadNetwork(networkConfig);
        // The shared runtime holds what it needs; the deciphered model bytes go.
        networkConfig.reset();
    } catch (const COMMON::ZvoException& error) {
        // Only ZvoException is wrapped here; other exceptions pass through unchanged.
        throw ZvoModelLoadingException(std::string("DfProcessor::initInferEngine(): Failed to load network: ") +
                                       error.what());
    }
    // Checked after loading, since the tensor descriptions come from the loaded network.
    checkNetwork();
}

void DfProcessor::checkNetwork() {
    const auto& inputs = network->inputs();
    const auto& outputs = network->outputs();
    // Inputs 0 and 1 take the log power and the complex features, and outputs 0 and 1 give the
    // mask and the coefficients. Any further input is a recurrent state paired with the output of
    // the same index.
    if (inputs.size() < 2 || outputs.size() < 2) {
        refuseNetwork("The network needs at least two inputs and two outputs");
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // infer writes straight into each input's data pointer, so every input needs a fixed shape
        // and a buffer.
        if (!isFixedFloat(inputs[i]) || inputs[i].data == nullptr) {
            refuseNetwork("Input " + std::to_string(i) + " is not a float tensor of fixed shape");
        }
    }
    const std::size_t bins = workingFrameLength / 2 + 1;
    if (elementCount(inputs[0]) != bins) {
        refuseNetwork("Input 0 must hold " + std::to_string(bins) + " values");
    }
    if (elementCount(inputs[1]) != 2 * preprocessorParams.ndDf) {
        refuseNetwork("Input 1 must hold " + std::to_string(2 * preprocessorParams.ndDf) + " values");
    }
    if (!mayHold(outputs[0], bins)) {
        refuseNetwork("Output 0 must hold " + std::to_string(bins) + " float values");
    }
    // Output 1 holds interleaved real and imaginary parts, hence the factor of two; e.g. dfOrder 5
    // and numFreqs 96 need 960 floats.
    if (!mayHold(outputs[1], 2 * postprocessorParams.dfOrder * postprocessorParams.numFreqs)) {
        refuseNetwork("Output 1 must hold " +
                      std::to_string(2 * postprocessorParams.dfOrder * postprocessorParams.numFreqs) + " float values");
    }
    for (std::size_t i = 2; i < inputs.size(); ++i) {
        if (i >= outputs.size() || !mayHold(outputs[i], elementCount(inputs[i]))) {
            refuseNetwork("State input " + std::to_string(i) + " has no float output of its size");
        }
    }
}

DfProcessor::NetworkOutput& DfProcessor::infer(const std::vector<float>& logPower,
                                               const std::vector<float>& complexFeatures) {
    const auto& inputs = network->inputs();
    if (logPower.size() != elementCount(inputs[0]) || complexFeatures.size() != elementCount(inputs[1])) {
        throw COMMON::ZvoInvalidParameterException("DfProcessor::infer(): Features of the wrong size");
    }
    std::copy(logPower.begin(), logPower.end(), static_cast<float*>(inputs[0].data));
    std::copy(complexFeatures.begin(), complexFeatures.end(), static_cast<float*>(inputs[1].data));
    const auto& outputs = network->outputs();
    // Each state input gets the previous run's output of the same index; the first run after
    // construction or restart starts from zeros.
    for (std::size_t i = 2; i < inputs.size(); ++i) {
        const std::size_t count = elementCount(inputs[i]);
        auto* state = static_cast<float*>(inputs[i].data);
        if (firstInference) {
            std::fill_n(state, count, 0.0f);
        } else {
            // An output whose shape was open at load time is checked only here, before its data
            // are copied.
            MURMO_ASSERT(elementCount(outputs[i]) == count && outputs[i].elementType == TensorElementType::FLOAT32,
                         "DfProcessor::infer(): input tensor size must be equal to output tensor size");
            const auto* previous = static_cast<const float*>(outputs[i].data);
            std::copy(previous, previous + count, state);
        }
    }
    network->infer();
    // Cleared only after a successful run, so a first run that throws still starts from zeroed
    // states next time.
    firstInference = false;

    const TensorInfo& mask = outputs[0];
    const TensorInfo& coefficients = outputs[1];
    const std::size_t coefficientCount = postprocessorParams.dfOrder * postprocessorParams.numFreqs;
    // Outputs with open shapes can change size between runs, so they are checked after every run
    // before being read.
    if (mask.elementType != TensorElementType::FLOAT32 || coefficients.elementType != TensorElementType::FLOAT32 ||
        elementCount(mask) != workingFrameLength / 2 + 1 || elementCount(coefficients) != 2 * coefficientCount) {
        throw COMMON::ZvoRuntimeErrorException(
            "DfProcessor::infer(): The network returned a mask or coefficients of the wrong size");
    }
    const auto* maskValues = static_cast<const float*>(mask.data);
    networkOutput.mask.assign(maskValues, maskValues + elementCount(mask));
    const auto* pairs = static_cast<const float*>(coefficients.data);
    networkOutput.coefficients.resize(coefficientCount);
    for (std::size_t i = 0; i < coefficientCount; ++i) {
        // Each interleaved pair becomes one complex value; e.g. the floats 0.5 and -0.2 at 2i and
        // 2i + 1 give coefficient i = 0.5 - 0.2i.
        networkOutput.coefficients[i] = {pairs[2 * i], pairs[2 * i + 1]};
    }
    return networkOutput;
}

void DfProcessor::process(const std::vector<float>& frame, const PerFrameConfiguration& config,
                          std::vector<float>& out) {
    if (frame.size() != streamFrameLength) {
        throw COMMON::ZvoInvalidParameterException("DfProcessor::process(): Invalid frame size.");
    }
    if (interrupted) {
        // A previous call that threw before finishing left the buffers and states partly advanced,
        // so everything is rebuilt first.
        restart();
    }
    // Set before any work and cleared only at the end, so an exception in between leaves it true
    // for the next call.
    interrupted = true;
    appendInput(frame);
    const bool stats = config.skipStats == 0;
    const std::size_t twoHops = 2 * hop;
    if (stats) {
        statsCalculator->resetFrameValues();
        // The sums are reset only when at least one hop will run in this call.
        if (inputBuffer->size() >= twoHops) {
            statsCalculator->resetSums();
        }
    }
    // Each pass consumes one hop, so a call runs as many hops as fit; e.g. with hop 240, 240
    // samples held plus 480 new give two hops and leave 240.
    while (inputBuffer->size() >= twoHops) {
        processHop(config);
    }

    // After the hops, the output must hold a full stream frame plus the last frame's second hop,
    // which still awaits the next frame's overlap.
    MURMO_ASSERT(outputBuffer->size() >= hop + workingSamplesPerStreamFrame, "invalid output buffer size");
    MURMO_ASSERT(energyBuffer->size() >= workingSamplesPerStreamFrame + hop,
                 "invalid energy calculation output buffer size");
    std::copy_n(outputBuffer->readData(), workingSamplesPerStreamFrame, workingResult.begin());
    outputBuffer->consume(workingSamplesPerStreamFrame);
    // The energy buffer is consumed in step with the output buffer, so both stay aligned to the
    // same positions.
    energyBuffer->consume(workingSamplesPerStreamFrame);
    if (stats) {
        // The probability slot is set to -1 on every frame that keeps statistics, since this
        // processor computes no voice probability.
        statsCalculator->frameValues()[NvStats::NvStatsCalculator::kProbability] = -1.0;
        statsCalculator->update(config.flushStats != 0);
    }
    interrupted = false;
    outputResampler->resample(workingResult, out);
}

void DfProcessor::appendInput(const std::vector<float>& frame) {
    const std::size_t start = inputBuffer->size();
    if (streamFrameLength == workingSamplesPerStreamFrame) {
        inputBuffer->append(frame);
    } else {
        inputResampler->resample(frame, workingInput);
        inputBuffer->append(workingInput);
    }
    // Only the newly appended samples are clamped; older ones were clamped on the call that
    // appended them.
    float* appended = inputBuffer->readData() + start;
    std::for_each(appended, inputBuffer->readData() + inputBuffer->size(),
                  [](float& sample) { sample = std::clamp(sample, kSampleMin, kSampleMax); });
}

void DfProcessor::processHop(const PerFrameConfiguration& config) {
    const bool stats = config.skipStats == 0;
    // The front two hops are copied because the preprocessor takes a vector of exactly frameLength
    // samples.
    std::copy_n(inputBuffer->readData(), workingFrameLength, analysisFrame.begin());
    const DfFeatures& features = preprocessor->process(analysisFrame);
    NetworkOutput& result = infer(features.logPower, features.complexFeatures);
    const DfFrames& frames = postprocessor->process(features.spectrum, result.mask, result.coefficients,
                                                    config.bypass != 0, config.noiseSuppressionLevel, !stats);
    // One hop of zeros extends both buffers. The new frame is then added over their last
    // workingFrameLength samples, its first hop overlapping the previous frame's second.
    outputBuffer->appendZeros(hop);
    energyBuffer->appendZeros(hop);

    // E.g. hop 240 with 480 samples held before the append: the size becomes 720 and the frame is
    // added from offset 240.
    const std::size_t offset = outputBuffer->size() - workingFrameLength;
    float* output = outputBuffer->readData() + offset;
    for (std::size_t j = 0; j < workingFrameLength; ++j) {
        output[j] += frames.outputFrame[j];
    }
    // energyFrame is empty when statistics are skipped, so it is added only when they are kept.
    if (stats) {
        float* energy = energyBuffer->readData() + offset;
        for (std::size_t j = 0; j < workingFrameLength; ++j) {
            energy[j] += frames.energyFrame[j];
        }
        // energy[0 .. hop) is the current frame's first hop, now final because the previous
        // frame's second hop was already added there. It covers the same samples as the input's
        // front hop.
        const float* input = inputBuffer->readData();
        double voice = 0.0;
        double noise = 0.0;
        for (std::size_t j = 0; j < hop; ++j) {
            // Both signals are divided by 32768 to full-scale units; voice sums the cleaned
            // signal's power and noise the power that cleaning removed.
            const double cleaned = energy[j] / kFullScale;
            const double removed = (input[j] - energy[j]) / kFullScale;
            voice += cleaned * cleaned;
            noise += removed * removed;
        }
        auto& values = statsCalculator->frameValues();
        // This is the mean power per sample over the hop; e.g. 240 cleaned samples each at 16384
        // give 0.25.
        values[NvStats::NvStatsCalculator::kVoice] = voice / static_cast<double>(hop);
        values[NvStats::NvStatsCalculator::kNoise] = noise / static_cast<double>(hop);
        statsCalculator->accumulateHop();
    }
    // Input is consumed last, because the statistics above read its front hop.
    inputBuffer->consume(hop);
}

}  // namespace MURMO::Audio::NoiseCancellation
