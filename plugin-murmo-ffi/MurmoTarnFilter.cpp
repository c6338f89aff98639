#include "plugin-murmo-ffi/MurmoTarnFilter.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace orvane {

namespace {

plugins_murmo::HostSamples host_samples(const NativeInt16BufferMut& buffer) {
    if (buffer.ptr == 0) {
        throw std::runtime_error("Foreign language passed a null pointer");
    }
    if (buffer.len > std::numeric_limits<std::size_t>::max() / sizeof(std::int16_t) / 2) {
        throw std::runtime_error("Sample buffer length overflows: " + std::to_string(buffer.len) + " samples");
    }
    return {reinterpret_cast<void*>(static_cast<std::uintptr_t>(buffer.ptr)), static_cast<std::size_t>(buffer.len)};
}

}  // namespace

std::optional<plugins_murmo::FilterError> MurmoTarnFilter::process(const NativeInt16BufferMut& input,
                                                                   const NativeInt16BufferMut& output) {
    const ObjectLock::Guard guard(lock_);
    const plugins_murmo::HostSamples input_samples = host_samples(input);
    const plugins_murmo::HostSamples output_samples = host_samples(output);
    return filter_.process(input_samples, output_samples);
}

void MurmoTarnFilter::set_noise_suppression_level(float level) {
    const ObjectLock::Guard guard(lock_);
    filter_.set_noise_suppression_level(level);
}

void MurmoTarnFilter::close_session() {
    const ObjectLock::Guard guard(lock_);
    filter_.close_session();
}

}  // namespace orvane
