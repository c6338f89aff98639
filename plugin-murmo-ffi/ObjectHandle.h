#pragma once

#include <cstdint>

#include "plugin-murmo-ffi/MurmoTarnFilter.h"

namespace orvane {

// Handles are addresses of objects inside reference-counted blocks laid out
// as {strong count, weak count, object}.

// A new block holding a filter object with both counts at 1; returns its
// handle.
std::uint64_t new_filter_handle(plugins_murmo::NoiseFilter&& filter);

// Adds a strong reference. Throws std::invalid_argument for handle 0; a count
// that would pass the int64 range stops the process.
void add_reference(std::uint64_t handle);

// One strong reference taken over for the length of a method call or a
// free: given back on destruction, destroying the object when it was the
// last. Throws std::invalid_argument for handle 0.
class ConsumedReference {
public:
    explicit ConsumedReference(std::uint64_t handle);
    ConsumedReference(const ConsumedReference&) = delete;
    ConsumedReference& operator=(const ConsumedReference&) = delete;
    ~ConsumedReference();

    MurmoTarnFilter& object() const { return *object_; }

private:
    MurmoTarnFilter* object_;
};

}  // namespace orvane
