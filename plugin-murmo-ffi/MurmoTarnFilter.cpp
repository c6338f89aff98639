/*
 * Adapts calls on the shared filter object. Each method holds the object's lock for the whole
 * call. process turns the host's pointer-and-length records into HostSamples before passing them
 * to the inner filter.
 */
#include "plugin-murmo-ffi/MurmoTarnFilter.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orvane {

namespace {

plugins_murmo::HostSamples host_samples(const NativeInt16BufferMut& buffer, ObjectLock::Guard& guard) {
    // A null pointer with a non-zero length poisons the lock before throwing, while an oversized
    // length throws without poisoning. A null pointer with length 0 passes through as an empty
    // buffer.
    if (buffer.ptr == 0 && buffer.len != 0) {
        guard.poison();
        throw std::runtime_error("Foreign language passed a null pointer");
    }
    if (buffer.len > kMaxSampleBufferLength) {
        throw std::length_error("Sample buffer too long: " + std::to_string(buffer.len) + " samples, at most " +
                                std::to_string(kMaxSampleBufferLength));
    }
    return {reinterpret_cast<void*>(static_cast<std::uintptr_t>(buffer.ptr)), static_cast<std::size_t>(buffer.len)};
}

}  // namespace

std::optional<plugins_murmo::FilterError> MurmoTarnFilter::process(const NativeInt16BufferMut& input,
                                                                   const NativeInt16BufferMut& output) {
    ObjectLock::Guard guard(lock_);
    // Input is checked before output, and both checks run under the lock, so a bad input throws
    // before output is examined.
    const plugins_murmo::HostSamples input_samples = host_samples(input, guard);
    const plugins_murmo::HostSamples output_samples = host_samples(output, guard);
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
