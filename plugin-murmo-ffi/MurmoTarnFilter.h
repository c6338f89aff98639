#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "plugin-murmo-ffi/ByteBuffer.h"
#include "plugin-murmo-ffi/Encoding.h"
#include "plugin-murmo-ffi/ObjectLock.h"
#include "plugin-murmo/NoiseFilter.h"

namespace orvane {

// The longest sample buffer process takes: its copy in the filter stays
// within the library's largest buffer.
inline constexpr std::uint64_t kMaxSampleBufferLength = kMaxBufferSize / sizeof(std::int16_t);

// The exported filter object: the object lock around the filter state.
class MurmoTarnFilter {
public:
    explicit MurmoTarnFilter(plugins_murmo::NoiseFilter filter) : filter_(std::move(filter)) {}

    // The methods lock the object for their whole run and throw
    // std::runtime_error when it is poisoned. process throws
    // std::runtime_error "Foreign language passed a null pointer" for a
    // sample buffer with a null pointer and samples, which poisons the
    // object (a null pointer without samples is an empty buffer);
    // std::length_error for a buffer longer than kMaxSampleBufferLength and
    // std::bad_alloc, both leaving the object as it was.
    std::optional<plugins_murmo::FilterError> process(const NativeInt16BufferMut& input,
                                                      const NativeInt16BufferMut& output);
    void set_noise_suppression_level(float level);
    void close_session();

private:
    ObjectLock lock_;
    plugins_murmo::NoiseFilter filter_;
};

}  // namespace orvane
