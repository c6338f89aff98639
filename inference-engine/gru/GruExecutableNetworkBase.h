#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "inference-engine/IExecutableNetwork.h"
#include "inference-engine/gru/GruExecutableNetworkRuntime.h"

namespace MURMO::INFER::GRU {

// Base of the networks of the layer-norm, modify, voice-activity and
// separable-dense kinds: one stream's buffers and hidden state, exposed as
// the records "Input" and "State" (inputs) and "Output" and "State" (outputs).
// Both "State" records share one buffer, read and written in place.
//
// Per frame a consumer reshapes "Input" to {1, n}, writes n features, calls
// infer() and reads "Output". One thread at a time may use a network.
class GruExecutableNetworkBase : public IExecutableNetwork {
public:
    const std::vector<TensorInfo>& inputs() override { return inputInfos; }
    const std::vector<TensorInfo>& outputs() override { return outputInfos; }

    // Accepts the network's own "Input" or "Output" record and a shape of two
    // dimensions whose product is neither negative nor above 2^31 - 1;
    // reshaping "Input" resizes its buffer. Throws ZvoInvalidParameterException otherwise.
    void reshapeTensor(const TensorInfo& tensor, const std::vector<int64_t>& shape) override;

    // Zeroes input, output and state, keeping their sizes.
    void reset() override;

    // Rebinds the records to the buffers.
    virtual void updateTensorInfos();
    virtual TensorInfo makeInputInfo();
    virtual TensorInfo makeOutputInfo();
    virtual TensorInfo makeStateInfo();

protected:
    explicit GruExecutableNetworkBase(std::size_t stateSize);
    // The buffers of a network of the class networkName over runtime; fails an
    // assertion "<networkName>::<networkName>: runtimeNetworkPtr is nullptr"
    // when runtime is null.
    GruExecutableNetworkBase(const std::string& networkName, const GruExecutableNetworkRuntime* runtime);

    // One step of runtime on the buffers, after which "Input" is unsized again
    // and every record is rebound, also when the step throws.
    void runStep(const GruExecutableNetworkRuntime& runtime, GruExecutableNetworkRuntime::Workspace& workspace);

    std::vector<float> inputBuffer;
    std::vector<float> outputBuffer;
    std::vector<float> stateBuffer;
    std::vector<TensorInfo> inputInfos;
    std::vector<TensorInfo> outputInfos;
};

}  // namespace MURMO::INFER::GRU
