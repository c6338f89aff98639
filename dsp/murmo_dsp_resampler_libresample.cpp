/*
 * Wraps a libresample handle opened at the fixed factor outRate / inRate. The pointer form calls
 * libresample repeatedly over one input buffer. The frame form runs the pointer form into the
 * member buffer behind the kept samples left over from earlier calls, and hands out exactly
 * trunc(in.size() * factor) samples. kept and firstCall carry state between frame calls, and reset
 * clears both along with reopening the handle.
 */
#include "dsp/ResamplerLibresample.h"

#include "common/ZvoException.h"

#include <libresample.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace MURMO::DSP {

using COMMON::ZvoException;
using COMMON::ZvoInvalidParameterException;
using COMMON::ZvoRuntimeErrorException;

namespace {

// libresample sizes its buffers from the ratio; beyond this range they
// outgrow its int arithmetic.
constexpr double kMaxRatio = 256.0;

void* openLibresample(int quality, double factor) {
    // Minimum and maximum factor are both this factor, so the handle serves this one ratio, which
    // process passes on every call.
    void* handle = resample_open(quality, factor, factor);
    if (handle == nullptr) {
        throw ZvoRuntimeErrorException("ResamplerLibresample: failed to open libresample");
    }
    return handle;
}

}  // namespace

ResamplerLibresample::ResamplerLibresample(std::size_t inRate, std::size_t outRate, [[maybe_unused]] int channels,
                                           int quality)
    : inRate(static_cast<double>(inRate)), outRate(static_cast<double>(outRate)) {
    this->quality = getQualityAsInt(quality);
    if (inRate == 0 || outRate == 0) {
        throw ZvoInvalidParameterException("ResamplerLibresample: sample rates must be greater than 0");
    }
    factor = this->outRate / this->inRate;
    // For example, 48000 to 8000 Hz gives 1/6 and 8000 to 48000 Hz gives 6, both inside the range.
    if (factor > kMaxRatio || factor < 1.0 / kMaxRatio) {
        throw ZvoInvalidParameterException("ResamplerLibresample: unsupported ratio of sample rates");
    }
    handle = openLibresample(this->quality, factor);
}

ResamplerLibresample::~ResamplerLibresample() { resample_close(handle); }

bool ResamplerLibresample::isResamplingNeeded() { return factor != 1.0; }

bool ResamplerLibresample::reset() {
    // The new handle is opened before the old one is closed, so a throw leaves the working handle
    // and the counters untouched.
    void* reopened = openLibresample(quality, factor);
    resample_close(handle);
    handle = reopened;
    firstCall = true;
    kept = 0;
    return true;
}

int ResamplerLibresample::process(const float* in, int inCount, float* out, int outCount) {
    if (inCount < 0 || outCount < 0) {
        throw ZvoInvalidParameterException("ResamplerLibresample::process: negative sample count");
    }
    if ((in == nullptr && inCount > 0) || (out == nullptr && outCount > 0)) {
        throw ZvoInvalidParameterException("ResamplerLibresample::process: nullptr passed as argument");
    }
    // libresample only reads its input buffer.
    float* input = const_cast<float*>(in);
    int used = 0;
    int written = 0;
    while (true) {
        int usedNow = 0;
        // The last-call flag is 0, so libresample holds back its filter tail for the input that
        // comes in later calls.
        const int result = resample_process(handle, factor, input + used, inCount - used, 0, &usedNow, out + written,
                                            outCount - written);
        used += usedNow;
        if (result < 0) {
            break;
        }
        written += result;
        // The loop goes on while calls still produce output. It stops on the first empty result
        // once all input is consumed or once a call consumed nothing.
        if (result == 0 && (used >= inCount || usedNow == 0)) {
            break;
        }
    }
    return written;
}

int ResamplerLibresample::process(const std::vector<float>& in, std::vector<float>& out) {
    if (in.size() > static_cast<std::size_t>(INT_MAX)) {
        throw ZvoInvalidParameterException("ResamplerLibresample::process: input too large");
    }
    if (factor == 1.0) {
        if (&in != &out) {
            out = in;
        }
        return static_cast<int>(out.size());
    }
    // For example, 480 samples at 16000 to 48000 Hz (factor 3) give a frame of 1440.
    const double frame = std::trunc(static_cast<double>(in.size()) * factor);
    if (frame > static_cast<double>(INT_MAX - headroom)) {
        throw ZvoInvalidParameterException("ResamplerLibresample::process: input too large");
    }
    const int b = static_cast<int>(frame);
    // headroom past b leaves room for the kept samples plus whatever one call produces beyond the
    // frame.
    buffer.resize(static_cast<std::size_t>(headroom + b));
    out.resize(static_cast<std::size_t>(b));

    const int produced =
        process(in.data(), static_cast<int>(in.size()), buffer.data() + kept, static_cast<int>(buffer.size()) - kept);
    if (produced == 0) {
        return 0;
    }
    const auto bufferAt = [this](int index) { return buffer.begin() + index; };
    const auto outAt = [&out](int index) { return out.begin() + index; };
    int taken = 0;
    if (firstCall) {
        // The converter's delay becomes leading silence; one sample stays in hand.
        firstCall = false;
        // Example: b = 1440 and produced = 1000 give padding 441, taken 999 and kept 1. With
        // produced of 1441 or more, padding is 0 and the surplus over b is kept.
        const int padding = std::max(0, b + 1 - produced);
        taken = b - padding;
        std::fill(outAt(0), outAt(padding), 0.0f);
        std::copy(bufferAt(0), bufferAt(taken), outAt(padding));
        kept = produced - taken;
    } else {
        // Example: kept 1 and produced 1440 give available 1441, taken 1440, and again kept 1.
        const int available = kept + produced;
        taken = std::min(available, b);
        std::copy(bufferAt(0), bufferAt(taken), outAt(0));
        // A converter running short leaves silence, never a negative carry-over.
        std::fill(outAt(taken), outAt(b), 0.0f);
        kept = available - taken;
    }
    if (taken > 0) {
        // Moves the carry-over to the buffer's front, where the next call appends behind it.
        std::copy(bufferAt(taken), bufferAt(taken + kept), bufferAt(0));
    }
    return produced;
}

int ResamplerLibresample::getQualityAsInt(int quality) {
    switch (quality) {
        case 0:
        case 1:
            return 0;
        case 2:
        case 3:
        case 4:
            return 1;
        default:
            throw ZvoException("Invalid resampler quality", __FILE_NAME__, __LINE__, __func__);
    }
}

}  // namespace MURMO::DSP
