#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "inference-engine/IExecutableNetwork.h"

namespace MURMO::FUZZ {

// A stand-in for a network of any size: one float input "Input" {1, open}
// and one float output "Output" whose shape opens too. Reshaping the input
// to n values sizes the output to n / inputsPerOutput values (at least one);
// every run answers with the same value everywhere.
class MockNetwork : public INFER::IExecutableNetwork {
public:
    MockNetwork(std::size_t inputsPerOutput, float answer) : inputsPerOutput(inputsPerOutput), answer(answer) {
        inputRecords.push_back(record("Input"));
        outputRecords.push_back(record("Output"));
    }

    const std::vector<INFER::TensorInfo>& inputs() override { return inputRecords; }
    const std::vector<INFER::TensorInfo>& outputs() override { return outputRecords; }

    void reshapeTensor(const INFER::TensorInfo&, const std::vector<std::int64_t>& shape) override {
        std::size_t count = 1;
        for (const std::int64_t d : shape) count *= d > 0 ? static_cast<std::size_t>(d) : 0;
        const std::size_t outputCount = count / inputsPerOutput > 0 ? count / inputsPerOutput : 1;
        bind(inputRecords[0], inputValues, count);
        bind(outputRecords[0], outputValues, outputCount);
    }

    void infer() override { outputValues.assign(outputValues.size(), answer); }
    void reset() override {}

private:
    static INFER::TensorInfo record(const char* name) {
        INFER::TensorInfo info;
        info.name = name;
        info.shape = {1, -1};
        info.elementType = INFER::TensorElementType::FLOAT32;
        return info;
    }

    static void bind(INFER::TensorInfo& info, std::vector<float>& values, std::size_t count) {
        values.assign(count, 0.0f);
        info.shape = {1, static_cast<std::int64_t>(count)};
        info.data = values.empty() ? nullptr : values.data();
    }

    std::size_t inputsPerOutput;
    float answer;
    std::vector<INFER::TensorInfo> inputRecords;
    std::vector<INFER::TensorInfo> outputRecords;
    std::vector<float> inputValues;
    std::vector<float> outputValues;
};

}  // namespace MURMO::FUZZ
