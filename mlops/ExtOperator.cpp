/*
 * Each operator stores the BLAS object that MurmoBlas::create() returns at construction.
 */
#include "mlops/ExtOperator.h"

namespace MURMO::nn {

ExtOperator::ExtOperator() : blas(MURMO::BLAS::MurmoBlas::create()) {}

}  // namespace MURMO::nn
