/*
 * Implements FFT::create with a private class that holds a forward and an inverse KISS real-FFT
 * configuration of the same even size N, plus a BLAS object used only to scale the inverse. create
 * checks N and allocates all three. The pointer forms assert the sizes and run KISS directly on
 * the caller's buffers. The vector forms resize their output and delegate to the pointer forms,
 * and backward then scales by 1/N.
 */
#include "dsp/FFT.h"

#include "common/Assert.h"
#include "mlops/MurmoBlas.h"

#include <kiss_fftr.h>

#include <climits>
#include <cstdlib>

namespace MURMO::DSP {

namespace {

// The casts below hand std::complex<float> arrays to KISS as kiss_fft_cpx; a KISS build with
// another size or alignment stops compilation here rather than misreading the bins.
static_assert(sizeof(std::complex<float>) == sizeof(kiss_fft_cpx) &&
                  alignof(std::complex<float>) == alignof(kiss_fft_cpx),
              "KISS FFT must read std::complex<float> buffers as they are");

// Frees each configuration with kiss_fftr_free, also when create gives up after only one of the
// allocations succeeded.
struct KissConfigFree {
    void operator()(kiss_fftr_cfg config) const { kiss_fftr_free(config); }
};
using KissConfig = std::unique_ptr<kiss_fftr_state, KissConfigFree>;

class FFT_KISS : public FFT {
public:
    FFT_KISS(std::size_t N, KissConfig forward, KissConfig inverse, std::shared_ptr<BLAS::MurmoBlas> blas)
        : N(N), forward(std::move(forward)), inverse(std::move(inverse)), blas(std::move(blas)) {}

    bool computeForward(const float* in, std::size_t inCount, std::complex<float>* out, std::size_t outCount) override {
        // outCount * 2 == inCount + 2 means outCount is N/2 + 1: N = 512 needs 257 bins.
        MURMO_ASSERT(inCount == N && outCount * 2 == inCount + 2, "Input size must be equal to size");
        kiss_fftr(forward.get(), in, reinterpret_cast<kiss_fft_cpx*>(out));
        return true;
    }

    bool computeForward(const std::vector<float>& in, std::vector<std::complex<float>>& out) override {
        MURMO_ASSERT(in.size() == N, "Input size must be equal to size");
        out.resize(N / 2 + 1);
        return computeForward(in.data(), in.size(), out.data(), out.size());
    }

    bool computeBackward(const std::complex<float>* in, std::size_t inCount, float* out,
                         std::size_t outCount) override {
        MURMO_ASSERT(inCount * 2 == outCount + 2 && outCount == N, "Input size must be equal to size");
        // kiss_fftri does not scale, so out holds N times the signal at this point.
        kiss_fftri(inverse.get(), reinterpret_cast<const kiss_fft_cpx*>(in), out);
        return true;
    }

    bool computeBackward(const std::vector<std::complex<float>>& in, std::vector<float>& out) override {
        MURMO_ASSERT(in.size() * 2 == N + 2, "Input size must be equal to size");
        out.resize(N);
        if (!computeBackward(in.data(), in.size(), out.data(), out.size())) {
            return false;
        }
        // out is both source and destination: with N = 512 every sample is multiplied by 1/512.
        blas->vectorMulScalar(out, 1.0f / static_cast<float>(N), out);
        return true;
    }

private:
    std::size_t N;
    KissConfig forward;
    KissConfig inverse;
    std::shared_ptr<BLAS::MurmoBlas> blas;
};

}  // namespace

std::shared_ptr<FFT> FFT::create(std::size_t N) {
    // KISS FFT's real transform takes only even sizes, as an int.
    if (N == 0 || N % 2 != 0 || N > static_cast<std::size_t>(INT_MAX)) {
        return nullptr;
    }
    std::shared_ptr<BLAS::MurmoBlas> blas = BLAS::MurmoBlas::create();
    // The second argument of kiss_fftr_alloc picks the direction: 0 forward, 1 inverse.
    KissConfig forward(kiss_fftr_alloc(static_cast<int>(N), 0, nullptr, nullptr));
    KissConfig inverse(kiss_fftr_alloc(static_cast<int>(N), 1, nullptr, nullptr));
    if (!blas || !forward || !inverse) {
        return nullptr;
    }
    return std::make_shared<FFT_KISS>(N, std::move(forward), std::move(inverse), std::move(blas));
}

}  // namespace MURMO::DSP
