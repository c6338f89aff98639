/*
 * Replaces the C allocation calls and the global operator new and delete forms so that allocations
 * made on a thread can be counted while a CountingScope is alive. Each counted call goes to count,
 * which bumps the field for its kind and tallies it again if a RuntimeRunScope is open; otherwise
 * it records the call stack, for the first few only. The memory itself comes from the __libc_
 * functions. All counting state is thread_local, so counts and stacks reflect only the calling
 * thread, and resetCounts clears them between checks. Frees are passed through without being
 * counted.
 */
#include "tests/plugin-murmo-ffi/AllocationCounter.h"

#include <execinfo.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>

// The C library's allocator under its own names, which stay reachable when a
// program replaces malloc and friends.
extern "C" {
// Declared by hand because no standard header names them. Each replacement below ends in one of
// these, so none calls back into itself.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace allocation_counter {

namespace {

// Only the first four allocations counted outside a runtime run get stacks, each up to 24 frames
// deep.
constexpr std::size_t kRecordedStacks = 4;
constexpr int kStackDepth = 24;

struct Stack {
    std::array<void*, kStackDepth> frames{};
    int depth = 0;
};

// Per thread, in static TLS: reading or writing these never allocates.
struct ThreadState {
    // Set only by CountingScope; nothing is counted while it is false.
    bool counting = false;
    // Guard for count: true while a stack is being taken, so allocations made by backtrace itself
    // are neither counted nor recorded.
    bool recording = false;
    // Set by RuntimeRunScope; allocations made while it is true are also counted as in-run and get
    // no stack.
    bool inRuntimeRun = false;
    Counts counts;
    std::array<Stack, kRecordedStacks> stacks;
    // Number of filled entries in stacks, at most kRecordedStacks.
    std::size_t recorded = 0;
};

thread_local ThreadState state;

// kind points to the Counts field to bump, so one function serves every allocation kind. An
// allocation inside a runtime run adds to both its kind and inRuntimeRun.
void count(std::size_t Counts::*kind) {
    if (!state.counting || state.recording) {
        return;
    }
    ++(state.counts.*kind);
    if (state.inRuntimeRun) {
        ++state.counts.inRuntimeRun;
    } else if (state.recorded < kRecordedStacks) {
        // The call stack is taken with counting off: backtrace may allocate.
        state.recording = true;
        Stack& stack = state.stacks[state.recorded++];
        stack.depth = backtrace(stack.frames.data(), kStackDepth);
        state.recording = false;
    }
}

// backtrace loads its unwinder on first use, which allocates: done once
// before anything is counted.
const bool unwinderLoaded = [] {
    std::array<void*, 1> frame{};
    return backtrace(frame.data(), 1) >= 0;
}();

void* newOrThrow(std::size_t size) {
    count(&Counts::operatorNew);
    // A zero-byte request asks for 1 byte, so each new still returns a distinct non-null pointer.
    // A null result becomes bad_alloc, as throwing new requires.
    void* pointer = __libc_malloc(size == 0 ? 1 : size);
    if (pointer == nullptr) {
        throw std::bad_alloc();
    }
    return pointer;
}

void* alignedNewOrThrow(std::size_t size, std::align_val_t alignment) {
    count(&Counts::operatorNew);
    // Same zero-size rule. The alignment enum is turned back into a byte count for memalign.
    void* pointer = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
    if (pointer == nullptr) {
        throw std::bad_alloc();
    }
    return pointer;
}

}  // namespace

// Turns counting on for the calling thread only. Counts already gathered are kept until
// resetCounts.
CountingScope::CountingScope() { state.counting = true; }

CountingScope::~CountingScope() { state.counting = false; }

// Runs are tallied only while counting is on, but the in-run flag is set either way.
RuntimeRunScope::RuntimeRunScope() {
    state.inRuntimeRun = true;
    if (state.counting) {
        ++state.counts.runtimeRuns;
    }
}

RuntimeRunScope::~RuntimeRunScope() { state.inRuntimeRun = false; }

// Returns a copy of the calling thread's totals.
Counts counts() { return state.counts; }

// Clears the totals and recorded stacks but leaves the counting and in-run flags as they are.
void resetCounts() {
    state.counts = {};
    state.recorded = 0;
}

// backtrace_symbols returns one malloc'd block, which std::free releases. If it returns null, the
// header for that allocation is still written but no frames.
std::string firstAllocationStacks() {
    std::string text;
    for (std::size_t i = 0; i < state.recorded; ++i) {
        const Stack& stack = state.stacks[i];
        text += "allocation " + std::to_string(i + 1) + ":\n";
        const std::unique_ptr<char*, decltype(&std::free)> symbols(
            backtrace_symbols(stack.frames.data(), stack.depth), &std::free);
        for (int frame = 0; symbols && frame < stack.depth; ++frame) {
            text += "  " + std::string(symbols.get()[frame]) + "\n";
        }
    }
    return text;
}

}  // namespace allocation_counter

using allocation_counter::Counts;

// Visible to the libraries the program loads, whatever the build's default.
#define REPLACEMENT __attribute__((visibility("default")))

extern "C" {

REPLACEMENT void* malloc(std::size_t size) noexcept {
    allocation_counter::count(&Counts::cAllocation);
    return __libc_malloc(size);
}

REPLACEMENT void* calloc(std::size_t count, std::size_t size) noexcept {
    allocation_counter::count(&Counts::cAllocation);
    return __libc_calloc(count, size);
}

// Each realloc counts as one allocation, whatever size it asks for.
REPLACEMENT void* realloc(void* pointer, std::size_t size) noexcept {
    allocation_counter::count(&Counts::cAllocation);
    return __libc_realloc(pointer, size);
}

REPLACEMENT void* memalign(std::size_t alignment, std::size_t size) noexcept {
    allocation_counter::count(&Counts::cAllocation);
    return __libc_memalign(alignment, size);
}

// aligned_alloc is served by memalign as well.
REPLACEMENT void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    allocation_counter::count(&Counts::cAllocation);
    return __libc_memalign(alignment, size);
}

REPLACEMENT int posix_memalign(void** pointer, std::size_t alignment, std::size_t size) noexcept {
    // An alignment below pointer size or not a power of two returns EINVAL before counting, and
    // *pointer is written only on success. Example: 24 & 23 is 16, not zero, so an alignment of 24
    // is refused.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    allocation_counter::count(&Counts::cAllocation);
    void* allocated = __libc_memalign(alignment, size);
    if (allocated == nullptr) {
        return ENOMEM;
    }
    *pointer = allocated;
    return 0;
}

}  // extern "C"

// The plain and array forms share one path, so each call counts as one operatorNew.
REPLACEMENT void* operator new(std::size_t size) { return allocation_counter::newOrThrow(size); }
REPLACEMENT void* operator new[](std::size_t size) { return allocation_counter::newOrThrow(size); }
REPLACEMENT void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocation_counter::alignedNewOrThrow(size, alignment);
}
REPLACEMENT void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocation_counter::alignedNewOrThrow(size, alignment);
}

// The nothrow forms reuse the throwing path and turn bad_alloc into null, so they are counted the
// same way.
REPLACEMENT void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocation_counter::newOrThrow(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
REPLACEMENT void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocation_counter::newOrThrow(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
REPLACEMENT void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return allocation_counter::alignedNewOrThrow(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
REPLACEMENT void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return allocation_counter::alignedNewOrThrow(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Every delete goes straight to __libc_free without being counted, whether the memory came from
// __libc_malloc or __libc_memalign.
REPLACEMENT void operator delete(void* pointer) noexcept { __libc_free(pointer); }
REPLACEMENT void operator delete[](void* pointer) noexcept { __libc_free(pointer); }
REPLACEMENT void operator delete(void* pointer, std::size_t) noexcept { __libc_free(pointer); }
REPLACEMENT void operator delete[](void* pointer, std::size_t) noexcept { __libc_free(pointer); }
REPLACEMENT void operator delete(void* pointer, std::align_val_t) noexcept { __libc_free(pointer); }
REPLACEMENT void operator delete[](void* pointer, std::align_val_t) noexcept { __libc_free(pointer); }
REPLACEMENT void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept { __libc_free(pointer); }
REPLACEMENT void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept { __libc_free(pointer); }
REPLACEMENT void operator delete(void* pointer, const std::nothrow_t&) noexcept { __libc_free(pointer); }
REPLACEMENT void operator delete[](void* pointer, const std::nothrow_t&) noexcept { __libc_free(pointer); }
REPLACEMENT void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(pointer); }
REPLACEMENT void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(pointer); }
