// murmo_onnx_to_ort <model.onnx> <model.ort>
//
// Loads an ONNX model into an ONNX Runtime session and lets the runtime save
// the optimised graph in its own model format. Optimisation stops at the
// extended level: the layout changes of the highest level depend on the
// machine that converts, which would make the file unportable.

#include <onnxruntime_cxx_api.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

void convert(const std::string& onnxPath, const std::string& ortPath) {
    Ort::Env env(ORT_LOGGING_LEVEL_WARNING, "murmo_onnx_to_ort");
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(1);
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_EXTENDED);
    options.SetOptimizedModelFilePath(ortPath.c_str());
    options.AddConfigEntry("session.save_model_format", "ORT");
    Ort::Session session(env, onnxPath.c_str(), options);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: murmo_onnx_to_ort <model.onnx> <model.ort>\n";
        return 2;
    }
    const std::string onnxPath = argv[1];
    const std::string ortPath = argv[2];
    try {
        std::filesystem::remove(ortPath);
        convert(onnxPath, ortPath);
        if (!std::filesystem::is_regular_file(ortPath) || std::filesystem::file_size(ortPath) == 0) {
            std::cerr << "murmo_onnx_to_ort: the runtime wrote no model to " << ortPath << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "murmo_onnx_to_ort: " << onnxPath << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
