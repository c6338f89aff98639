#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "mlops/IBlasMatrixOps.h"
#include "mlops/MklMatrixOps.h"

namespace MURMO::BLAS {
namespace {

// Products from several threads at once give exactly the single-threaded
// result: the kit's work buffers are never shared between two calls.
TEST(ConcurrentProducts, EqualTheSingleThreadedResult) {
    constexpr std::size_t m = 384, k = 200;
    std::mt19937 random(7);
    std::normal_distribution<float> value;
    std::vector<float> a(m * k), x(k);
    for (float& v : a) v = value(random);
    for (float& v : x) v = value(random);
    MklMatrixOps ops;
    std::vector<float> gemm(m), gemv(m);
    ops.sgemm(MatrixLayout::RowMajor, MatrixTranspose::None, MatrixTranspose::None, m, 1, k, 1.0f, a.data(), k,
              x.data(), 1, 0.0f, gemm.data(), 1);
    ops.sgemv(MatrixLayout::RowMajor, MatrixTranspose::None, m, k, 1.0f, a.data(), k, x.data(), 0.0f, gemv.data());

    std::atomic<int> differing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            MklMatrixOps own;
            std::vector<float> out(m);
            for (int i = 0; i < 1500; ++i) {
                own.sgemm(MatrixLayout::RowMajor, MatrixTranspose::None, MatrixTranspose::None, m, 1, k, 1.0f,
                          a.data(), k, x.data(), 1, 0.0f, out.data(), 1);
                differing += out != gemm;
                own.sgemv(MatrixLayout::RowMajor, MatrixTranspose::None, m, k, 1.0f, a.data(), k, x.data(), 0.0f,
                          out.data());
                differing += out != gemv;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(differing.load(), 0);
}

}  // namespace
}  // namespace MURMO::BLAS
