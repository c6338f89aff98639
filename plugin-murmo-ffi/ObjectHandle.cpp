#include "plugin-murmo-ffi/ObjectHandle.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

namespace orvane {

namespace {

// A slot's state word: its generation in bits 40..63 and the object's
// strong count in bits 0..39. A count of 0 means no live object.
constexpr unsigned kCountBits = 40;
constexpr std::uint64_t kMaxCount = (std::uint64_t{1} << kCountBits) - 1;
// Generations run from 1 up to this limit, exclusive. Every slot starts at
// the process's first generation, drawn at random so that the handles of one
// process cannot be guessed from another's, and counts on, wrapping past the
// limit to 1; a slot whose generation would come back to the first one is
// retired with generation 0 and never reused, so a handle never names a
// later object in the same slot.
constexpr std::uint32_t kGenerationLimit = std::uint32_t{1} << 24;
constexpr std::size_t kChunkSlots = 1024;
constexpr std::size_t kChunks = 1024;
constexpr std::uint32_t kNoSlot = std::numeric_limits<std::uint32_t>::max();

constexpr std::uint64_t state_of(std::uint32_t generation, std::uint64_t count) {
    return (std::uint64_t{generation} << kCountBits) | count;
}
constexpr std::uint32_t generation_of(std::uint64_t state) { return static_cast<std::uint32_t>(state >> kCountBits); }
constexpr std::uint64_t count_of(std::uint64_t state) { return state & kMaxCount; }
// Throws std::runtime_error when the system has no random source.
std::uint32_t random_generation() {
    std::random_device source;
    return std::uniform_int_distribution<std::uint32_t>(1, kGenerationLimit - 1)(source);
}

struct Slot {
    std::atomic<std::uint64_t> state{0};
    // Written before the state publishes a live generation, read only by
    // holders of a reference.
    MurmoTarnFilter* object = nullptr;
    // The next free slot; under the table's mutex.
    std::uint32_t next_free = kNoSlot;
};

// What a handle says: the slot index and the generation it was made in.
struct HandleParts {
    std::size_t index;
    std::uint32_t generation;
};

class SlotTable {
public:
    explicit SlotTable(std::uint32_t first_generation) : first_generation_(first_generation) {}

    std::uint64_t insert(std::unique_ptr<MurmoTarnFilter> object) {
        const std::lock_guard lock(mutex_);
        const std::uint32_t index = free_head_ != kNoSlot ? free_head_ : grow();
        Slot& slot = *find(index);
        free_head_ = slot.next_free;
        slot.next_free = kNoSlot;
        slot.object = object.release();
        const std::uint32_t generation = generation_of(slot.state.load(std::memory_order_relaxed));
        slot.state.store(state_of(generation, 1), std::memory_order_release);
        return (std::uint64_t{generation} << 32) | (std::uint64_t{index} + 1);
    }

    // The handle's object with one more reference counted on it, or null
    // when the handle names no live object.
    MurmoTarnFilter* acquire(std::uint64_t handle) {
        const auto parts = split(handle);
        Slot* slot = parts ? find(parts->index) : nullptr;
        if (slot == nullptr) {
            return nullptr;
        }
        std::uint64_t state = slot->state.load(std::memory_order_relaxed);
        do {
            if (generation_of(state) != parts->generation || count_of(state) == 0) {
                return nullptr;
            }
            if (count_of(state) == kMaxCount) {
                std::fputs("MurmoTarnFilter reference count overflow\n", stderr);
                std::abort();
            }
        } while (!slot->state.compare_exchange_weak(state, state + 1, std::memory_order_acquire,
                                                    std::memory_order_relaxed));
        return slot->object;
    }

    // Gives back count references; the object is destroyed when no more than
    // count were left. False when the handle names no live object.
    bool release(std::uint64_t handle, std::uint64_t count) {
        const auto parts = split(handle);
        Slot* slot = parts ? find(parts->index) : nullptr;
        if (slot == nullptr) {
            return false;
        }
        std::uint64_t state = slot->state.load(std::memory_order_relaxed);
        std::uint64_t next;
        do {
            if (generation_of(state) != parts->generation || count_of(state) == 0) {
                return false;
            }
            next = count_of(state) <= count ? state_of(next_generation(parts->generation), 0) : state - count;
            // Acquire-release on every decrement: the thread that destroys
            // the object sees every other holder's writes.
        } while (!slot->state.compare_exchange_weak(state, next, std::memory_order_acq_rel,
                                                    std::memory_order_relaxed));
        if (count_of(next) == 0) {
            delete slot->object;
            recycle(static_cast<std::uint32_t>(parts->index), generation_of(next));
        }
        return true;
    }

private:
    static std::optional<HandleParts> split(std::uint64_t handle) {
        const std::uint64_t index_plus_one = handle & 0xFFFFFFFFu;
        const std::uint64_t generation = handle >> 32;
        if (index_plus_one == 0 || generation == 0 || generation >= kGenerationLimit) {
            return std::nullopt;
        }
        return HandleParts{static_cast<std::size_t>(index_plus_one - 1), static_cast<std::uint32_t>(generation)};
    }

    Slot* find(std::size_t index) const {
        if (index >= kChunks * kChunkSlots) {
            return nullptr;
        }
        Slot* chunk = chunks_[index / kChunkSlots].load(std::memory_order_acquire);
        return chunk != nullptr ? chunk + index % kChunkSlots : nullptr;
    }

    // A slot never used before; under the mutex.
    std::uint32_t grow() {
        if (used_ == kChunks * kChunkSlots) {
            throw std::length_error("Too many MurmoTarnFilter objects: the handle table is full");
        }
        std::atomic<Slot*>& chunk = chunks_[used_ / kChunkSlots];
        if (chunk.load(std::memory_order_relaxed) == nullptr) {
            Slot* slots = new Slot[kChunkSlots];
            for (std::size_t i = 0; i < kChunkSlots; ++i) {
                slots[i].state.store(state_of(first_generation_, 0), std::memory_order_relaxed);
            }
            chunk.store(slots, std::memory_order_release);
        }
        return static_cast<std::uint32_t>(used_++);
    }

    void recycle(std::uint32_t index, std::uint32_t generation) {
        if (generation == 0) {
            return;
        }
        const std::lock_guard lock(mutex_);
        find(index)->next_free = free_head_;
        free_head_ = index;
    }

    std::uint32_t next_generation(std::uint32_t generation) const {
        const std::uint32_t next = generation + 1 == kGenerationLimit ? 1 : generation + 1;
        return next == first_generation_ ? 0 : next;
    }

    const std::uint32_t first_generation_;
    // Chunks are made as the table grows and live as long as the process.
    std::array<std::atomic<Slot*>, kChunks> chunks_{};
    // Guards the free list and the table's growth.
    std::mutex mutex_;
    std::uint32_t free_head_ = kNoSlot;
    std::size_t used_ = 0;
};

// Never destroyed: calls may still arrive while the process exits.
SlotTable& table() {
    static SlotTable* const instance = new SlotTable(random_generation());
    return *instance;
}

void refuse_null(std::uint64_t handle) {
    if (handle == 0) {
        throw std::invalid_argument("Null MurmoTarnFilter handle (0) passed");
    }
}

[[noreturn]] void refuse_dead(std::uint64_t handle) {
    char hex[19];
    std::snprintf(hex, sizeof hex, "0x%016llx", static_cast<unsigned long long>(handle));
    throw std::invalid_argument(std::string("MurmoTarnFilter handle ") + hex +
                                " names no live object: it was freed, consumed by a method call or never made");
}

}  // namespace

std::uint64_t new_filter_handle(plugins_murmo::NoiseFilter&& filter) {
    return table().insert(std::make_unique<MurmoTarnFilter>(std::move(filter)));
}

void add_reference(std::uint64_t handle) {
    refuse_null(handle);
    if (table().acquire(handle) == nullptr) {
        refuse_dead(handle);
    }
}

void release_reference(std::uint64_t handle) {
    refuse_null(handle);
    if (!table().release(handle, 1)) {
        refuse_dead(handle);
    }
}

ConsumedReference::ConsumedReference(std::uint64_t handle) : handle_(handle), object_(nullptr) {
    refuse_null(handle);
    object_ = table().acquire(handle);
    if (object_ == nullptr) {
        refuse_dead(handle);
    }
}

ConsumedReference::~ConsumedReference() { table().release(handle_, 2); }

}  // namespace orvane
