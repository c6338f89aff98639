#include "plugin-murmo-ffi/ObjectHandle.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace orvane {

namespace {

struct BlockHeader {
    std::atomic<std::int64_t> strong;
    std::int64_t weak;
};

constexpr std::size_t kBlockAlignment = alignof(BlockHeader) > alignof(MurmoTarnFilter) ? alignof(BlockHeader)
                                                                                        : alignof(MurmoTarnFilter);
constexpr std::size_t kObjectOffset =
    (sizeof(BlockHeader) + alignof(MurmoTarnFilter) - 1) / alignof(MurmoTarnFilter) * alignof(MurmoTarnFilter);

MurmoTarnFilter* object_of(std::uint64_t handle) {
    if (handle == 0) {
        throw std::invalid_argument("Null MurmoTarnFilter handle (0) passed");
    }
    return reinterpret_cast<MurmoTarnFilter*>(static_cast<std::uintptr_t>(handle));
}

BlockHeader* header_of(MurmoTarnFilter* object) {
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<unsigned char*>(object) - kObjectOffset);
}

}  // namespace

std::uint64_t new_filter_handle(plugins_murmo::NoiseFilter&& filter) {
    void* block = ::operator new(kObjectOffset + sizeof(MurmoTarnFilter), std::align_val_t(kBlockAlignment));
    auto* header = new (block) BlockHeader{{1}, 1};
    MurmoTarnFilter* object;
    try {
        object = new (static_cast<unsigned char*>(block) + kObjectOffset) MurmoTarnFilter(std::move(filter));
    } catch (...) {
        header->~BlockHeader();
        ::operator delete(block, std::align_val_t(kBlockAlignment));
        throw;
    }
    return reinterpret_cast<std::uintptr_t>(object);
}

void add_reference(std::uint64_t handle) {
    if (header_of(object_of(handle))->strong.fetch_add(1, std::memory_order_relaxed) ==
        std::numeric_limits<std::int64_t>::max()) {
        std::abort();
    }
}

ConsumedReference::ConsumedReference(std::uint64_t handle) : object_(object_of(handle)) {}

ConsumedReference::~ConsumedReference() {
    BlockHeader* header = header_of(object_);
    // Acquire-release on every decrement, not a release decrement and an
    // acquire fence: the thread that destroys the object sees every other
    // holder's writes either way, and ThreadSanitizer can follow this one.
    if (header->strong.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        return;
    }
    object_->~MurmoTarnFilter();
    header->~BlockHeader();
    ::operator delete(static_cast<void*>(header), std::align_val_t(kBlockAlignment));
}

}  // namespace orvane
