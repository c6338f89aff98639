#include "inference-engine/gru/GruExecutableNetworkRuntime.h"

#include "common/Assert.h"
#include "mlops/MurmoMlLinearExtLayer.h"

namespace MURMO::INFER::GRU {

GruExecutableNetworkRuntime::GruExecutableNetworkRuntime() : blas(BLAS::MurmoBlas::create()) {}

void GruExecutableNetworkRuntime::initOperators(const std::vector<Containers::Matrix>& weights,
                                                const std::vector<std::vector<float>>& biases, Layers& layers) {
    MURMO_ASSERT(weights.size() == biases.size(),
                 "GruExecutableNetworkRuntime: initOperators: weights and biases counts should be the same.");
    for (std::size_t i = 0; i < weights.size(); ++i) {
        layers.push_back(std::make_shared<nn::MurmoMlLinearExtLayer>(weights[i], biases[i]));
    }
}

}  // namespace MURMO::INFER::GRU
