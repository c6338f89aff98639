#include "inference-engine/onnx/OnnxEnvironment.h"

namespace MURMO::INFER {

std::shared_ptr<Ort::Env> getOnnxEnvironment() {
    // Ort::Env also sets the C++ language projection on the environment.
    static const std::shared_ptr<Ort::Env> environment =
        std::make_shared<Ort::Env>(ORT_LOGGING_LEVEL_WARNING, "exec_network_onnx");
    return environment;
}

}  // namespace MURMO::INFER
