#pragma once

#include <memory>

#include "mlops/MurmoBlas.h"

namespace MURMO::nn {

// The vector and matrix operations a vector layer computes with.
class ExtOperator {
public:
    ExtOperator();
    virtual ~ExtOperator() = default;

    MURMO::BLAS::MurmoBlas& getBlas() const { return *blas; }

private:
    std::shared_ptr<MURMO::BLAS::MurmoBlas> blas;
};

}  // namespace MURMO::nn
