/*
 * Builds log-band features from a spectrum in four steps. First the scaled powers of a range of
 * bins are taken. These are summed into bands of growing width and then logged. Last, they are
 * normalized per band across a stacked history. Each function writes into a vector the caller
 * owns, so the steps can be chained on one buffer.
 */
#include "frame_processors/SpectralFeatures.h"

#include "common/Assert.h"

#include <cmath>

namespace MURMO::Audio::NoiseCancellation {

void calcRescaleAbsAndFiltr(const std::vector<std::complex<float>>& spectrum, std::vector<float>& out, float scale,
                            std::size_t start, std::size_t end) {
    MURMO_ASSERT(spectrum.size() >= end, "Invalid data size");
    out.clear();
    for (std::size_t k = start; k < end; ++k) {
        const float re = spectrum[k].real() * scale;
        const float im = spectrum[k].imag() * scale;
        out.push_back(re * re + im * im);
    }
}

void vectorSizeReducer(std::vector<float>& v, std::size_t compressRate) {
    const std::size_t length = v.size();
    const std::size_t groups = std::size_t{2} << compressRate;
    MURMO_ASSERT(length % groups == 0, "Invalid data size");
    // The first L/2^r bins stay single. For example, L = 480 and r = 3 give groups = 16 and 60
    // singles, followed by 30 bands each of 2, 4 and 8 bins.
    std::size_t written = 2 * length / groups;
    std::size_t position = written;
    std::size_t width = 2;
    std::size_t widthStart = position;
    while (position < length) {
        if (position >= 2 * widthStart) {
            width *= 2;
            widthStart = position;
        }
        MURMO_ASSERT(position + width <= length, "Invalid end");
        float sum = 0.0f;
        for (std::size_t k = 0; k < width; ++k) sum += v[position + k];
        // Working in place is possible because written starts equal to position. After that,
        // written grows by one per band while position grows by two or more, so a write never
        // lands on a bin that is still to be read.
        v[written++] = sum;
        position += width;
    }
    v.resize(written);
}

void calcLog(std::vector<float>& v, float eps) {
    for (float& x : v) x = std::log(x + eps);
}

void calcMinusMuDivSd(std::vector<float>& out, const LinearBuffer& history, const std::vector<float>& mu,
                      const std::vector<float>& sd) {
    MURMO_ASSERT(!mu.empty() && mu.size() == sd.size(), "Invalid weightMu or weightSd size");
    const std::size_t length = history.size();
    MURMO_ASSERT(length % mu.size() == 0, "Invalid frames size");
    out.resize(length);
    const float* data = history.readData();
    for (std::size_t start = 0; start < length; start += mu.size()) {
        for (std::size_t j = 0; j < mu.size(); ++j) out[start + j] = (data[start + j] - mu[j]) / sd[j];
    }
}

}  // namespace MURMO::Audio::NoiseCancellation
