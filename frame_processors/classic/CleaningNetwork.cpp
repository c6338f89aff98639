/*
 * Wraps an executable network for the classic pipeline. The constructor checks names, precision
 * and element counts once, and reshapes an input whose shape is open. run copies the features into
 * the input tensor, runs inference and copies gainCount values out. An output whose shape is open
 * is checked after every run rather than at construction.
 */
#include "frame_processors/classic/CleaningNetwork.h"

#include "common/Assert.h"
#include "common/ZvoException.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace MURMO::Audio::NoiseCancellation {

namespace {

void checkElementType(const INFER::TensorInfo& tensor) {
    // Half precision is rejected first so that it gets its own message. Any other type that is not
    // float32 gets the general message.
    if (tensor.elementType == INFER::TensorElementType::FLOAT16) {
        throw COMMON::ZvoRuntimeErrorException("FP16 models are not supported on this platform.");
    }
    if (tensor.elementType != INFER::TensorElementType::FLOAT32) {
        throw COMMON::ZvoRuntimeErrorException(
            "Noise cancelling networks only support float32 and float16 precisions.");
    }
}

void checkElementCount(const INFER::TensorInfo& tensor, std::size_t expected, const char* what) {
    const std::int64_t count = INFER::getTensorElementCount(tensor);
    // The count comes back signed, so expected is widened before comparing. The message names
    // which tensor failed and gives both counts.
    if (count != static_cast<std::int64_t>(expected)) {
        throw COMMON::ZvoInvalidConfigurationException("MainCleaner: the cleaning network's " + std::string(what) +
                                                       " holds " + std::to_string(count) + " values instead of " +
                                                       std::to_string(expected));
    }
}

}  // namespace

CleaningNetwork::CleaningNetwork(std::shared_ptr<INFER::IExecutableNetwork> network, std::size_t featureCount,
                                 std::size_t gainCount)
    : network(std::move(network)), featureCount(featureCount), gainCount(gainCount) {
    MURMO_ASSERT(this->network != nullptr, "Invalid network.");
    const std::size_t inputCount = this->network->inputs().size();
    const std::size_t outputCount = this->network->outputs().size();
    MURMO_ASSERT(inputCount == outputCount && (inputCount == 1 || inputCount == 2), "Invalid input sizes.");
    MURMO_ASSERT(this->network->inputs()[0].name == "Input", "Invalid input name.");
    MURMO_ASSERT(this->network->outputs()[0].name == "Output", "Invalid output name.");
    // Reshaping happens before the checks, so the element count checked below is featureCount
    // rather than the count of the open shape.
    if (INFER::hasDynamicDimension(this->network->inputs()[0])) {
        this->network->reshapeTensor(this->network->inputs()[0], {1, static_cast<std::int64_t>(featureCount)});
    }
    const INFER::TensorInfo& input = this->network->inputs()[0];
    checkElementType(input);
    checkElementCount(input, featureCount, "input");
    // run writes the features straight into this buffer, so the buffer must exist.
    MURMO_ASSERT(input.data != nullptr, "Invalid input tensor.");
    const INFER::TensorInfo& output = this->network->outputs()[0];
    checkElementType(output);
    outputShapeOpen = INFER::hasDynamicDimension(output);
    // With an open output the count is not known until inference, so run checks it instead.
    if (!outputShapeOpen) checkElementCount(output, gainCount, "output");
}

void CleaningNetwork::run(const std::vector<float>& features, std::vector<float>& gains) {
    MURMO_ASSERT(features.size() == featureCount, "Invalid feature count.");
    // The features are copied into the input tensor before the output is read, so features and
    // gains can be the same vector.
    std::copy(features.begin(), features.end(), static_cast<float*>(network->inputs()[0].data));
    network->infer();
    const INFER::TensorInfo& output = network->outputs()[0];
    if (outputShapeOpen &&
        (output.data == nullptr || INFER::getTensorElementCount(output) != static_cast<std::int64_t>(gainCount))) {
        throw COMMON::ZvoFrameProcessingException("MainCleaner: the cleaning network's output does not hold " +
                                                   std::to_string(gainCount) + " gains");
    }
    const float* values = static_cast<const float*>(output.data);
    gains.assign(values, values + gainCount);
}

}  // namespace MURMO::Audio::NoiseCancellation
