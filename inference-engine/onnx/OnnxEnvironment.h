#pragma once

#include <onnxruntime_cxx_api.h>

#include <memory>

namespace MURMO::INFER {

// The process-wide graph-runtime environment (log level warning, log
// identifier "exec_network_onnx"), created on the first call. Every session
// holds a share of it, so the environment is released only after the last
// session, however late at process exit that one goes.
// Throws Ort::Exception when the runtime cannot create it.
std::shared_ptr<Ort::Env> getOnnxEnvironment();

}  // namespace MURMO::INFER
