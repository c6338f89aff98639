#pragma once

#include <optional>
#include <variant>

#include "plugin-murmo-ffi/Encoding.h"
#include "plugin-murmo-ffi/ObjectLock.h"
#include "plugin-murmo/NoiseFilter.h"

namespace orvane {

// The exported filter object: the object lock around the filter state.
class MurmoTarnFilter {
public:
    explicit MurmoTarnFilter(plugins_murmo::NoiseFilter filter) : filter_(std::move(filter)) {}

    // The methods lock the object for their whole run and throw
    // std::runtime_error when it is poisoned. process throws
    // std::runtime_error for a sample buffer with a null pointer or a length
    // whose byte size overflows, which poisons the object.
    std::optional<plugins_murmo::FilterError> process(const NativeInt16BufferMut& input,
                                                      const NativeInt16BufferMut& output);
    void set_noise_suppression_level(float level);
    void close_session();

private:
    ObjectLock lock_;
    plugins_murmo::NoiseFilter filter_;
};

}  // namespace orvane
