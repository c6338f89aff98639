/*
 * Each layer constructs its own ExtOperator, held in op for subclasses.
 */
#include "mlops/MlExtLayer.h"

namespace MURMO::nn {

MlExtLayer::MlExtLayer() : op(std::make_shared<ExtOperator>()) {}

}  // namespace MURMO::nn
