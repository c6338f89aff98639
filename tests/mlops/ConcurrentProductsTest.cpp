/*
 * Computes four single-precision products once on one MklMatrixOps to get reference outputs. Eight
 * threads, each with its own MklMatrixOps, then repeat all four products 1000 times. Each output
 * that is not bitwise equal to its reference is counted, per product. Inputs come from a fixed
 * seed, and the test passes only when every counter stays at zero.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "mlops/IBlasMatrixOps.h"
#include "mlops/MklMatrixOps.h"

namespace MURMO::BLAS {
namespace {

// Products from several threads at once give exactly the single-threaded
// result: the kit's work buffers are never shared between two calls. Both
// directions of the matrix-vector product (the dense layers use one each), a
// one-column matrix product and a product of many columns, which takes the
// kit's blocked path and its work buffers.
TEST(ConcurrentProducts, EqualTheSingleThreadedResult) {
    // a is m×k = 384×200 for three of the products. The many-columns case reads only its first
    // rows·inner = 6400 values, as a 100×64 matrix times the 64×257 b.
    constexpr std::size_t m = 384, k = 200;
    constexpr std::size_t rows = 100, inner = 64, columns = 257;
    std::mt19937 random(7);
    std::normal_distribution<float> value;
    std::vector<float> a(m * k), b(inner * columns), x(k), xt(m);
    for (float& v : a) v = value(random);
    for (float& v : b) v = value(random);
    for (float& v : x) v = value(random);
    for (float& v : xt) v = value(random);
    using Product = std::function<void(MklMatrixOps&, std::vector<float>&)>;
    const struct {
        const char* name;
        std::size_t length;
        Product product;
    } products[] = {
        {"sgemm", m,
         [&](MklMatrixOps& ops, std::vector<float>& out) {
             // A matrix-vector product written as sgemm with n = 1: x is a 200×1 matrix with ldb =
             // 1, and the result is a 384×1 column with ldc = 1.
             ops.sgemm(MatrixLayout::RowMajor, MatrixTranspose::None, MatrixTranspose::None, m, 1, k, 1.0f, a.data(),
                       k, x.data(), 1, 0.0f, out.data(), 1);
         }},
        {"sgemm many columns", rows * columns,
         [&](MklMatrixOps& ops, std::vector<float>& out) {
             ops.sgemm(MatrixLayout::RowMajor, MatrixTranspose::None, MatrixTranspose::None, rows, columns, inner,
                       1.0f, a.data(), inner, b.data(), columns, 0.0f, out.data(), columns);
         }},
        {"sgemv", m,
         [&](MklMatrixOps& ops, std::vector<float>& out) {
             ops.sgemv(MatrixLayout::RowMajor, MatrixTranspose::None, m, k, 1.0f, a.data(), k, x.data(), 0.0f,
                       out.data());
         }},
        {"sgemv transposed", k,
         [&](MklMatrixOps& ops, std::vector<float>& out) {
             // Computes Aᵀ·xt, where xt has m = 384 entries and the result has k = 200, which is
             // why this output length is k.
             ops.sgemv(MatrixLayout::RowMajor, MatrixTranspose::Transposed, m, k, 1.0f, a.data(), k, xt.data(), 0.0f,
                       out.data());
         }},
    };
    MklMatrixOps ops;
    std::vector<std::vector<float>> expected;
    for (const auto& p : products) {
        expected.emplace_back(p.length);
        p.product(ops, expected.back());
    }

    // The counters are atomic because all eight threads add to them; each starts at zero.
    std::vector<std::atomic<int>> differing(std::size(products));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            MklMatrixOps own;
            for (int i = 0; i < 1000; ++i) {
                for (std::size_t p = 0; p < std::size(products); ++p) {
                    std::vector<float> out(products[p].length);
                    products[p].product(own, out);
                    // The comparison is exact, and the bool adds 1 for each differing output.
                    differing[p] += out != expected[p];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t p = 0; p < std::size(products); ++p) {
        EXPECT_EQ(differing[p].load(), 0) << products[p].name;
    }
}

}  // namespace
}  // namespace MURMO::BLAS
