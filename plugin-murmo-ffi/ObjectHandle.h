#pragma once

#include <cstdint>

#include "plugin-murmo-ffi/MurmoTarnFilter.h"

namespace orvane {

// Live filter objects sit in a process-wide slot table. A handle is the
// slot's generation in bits 32..55 and its index + 1 in bits 0..31, so it is
// never 0; destroying an object moves its slot to the next generation. A
// handle of a destroyed object, a second free and a made-up value therefore
// name no live object: they are refused and touch no object. Generations
// start at a random number drawn once per process, so the first filter of a
// process has no fixed handle that a host could guess. Looking a handle up
// and counting references take no lock.

// Stores a new filter object with one strong reference; returns its handle.
// Throws std::length_error when the table is full, std::bad_alloc, and
// std::runtime_error when the first call finds no random source; the filter
// is destroyed then.
std::uint64_t new_filter_handle(plugins_murmo::NoiseFilter&& filter);

// Adds a strong reference. Throws std::invalid_argument for a handle that
// names no live object; a count that would pass its range stops the process.
void add_reference(std::uint64_t handle);

// Gives back one strong reference, destroying the object when it was the
// last. Throws std::invalid_argument for a handle that names no live object.
void release_reference(std::uint64_t handle);

// The caller's strong reference taken over for the length of a method call:
// the object is held by a reference of the call's own while it runs, and
// both are given back on destruction, destroying the object when they were
// the last. Throws std::invalid_argument for a handle that names no live
// object.
class ConsumedReference {
public:
    explicit ConsumedReference(std::uint64_t handle);
    ConsumedReference(const ConsumedReference&) = delete;
    ConsumedReference& operator=(const ConsumedReference&) = delete;
    ~ConsumedReference();

    MurmoTarnFilter& object() const { return *object_; }

private:
    std::uint64_t handle_;
    MurmoTarnFilter* object_;
};

}  // namespace orvane
