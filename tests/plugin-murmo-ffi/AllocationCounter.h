#pragma once

// Counts the heap allocations a thread makes: this test program replaces
// every form of the global operator new and delete and the C allocation
// functions (malloc, calloc, realloc, posix_memalign, aligned_alloc,
// memalign) for the whole process, including the libraries it loads, and
// hands the memory to the C library's own allocator. Only allocations of a
// thread inside a CountingScope are counted; those it makes inside the graph
// runtime's Run (a RuntimeRunScope) are also counted apart.
#include <cstddef>
#include <string>

namespace allocation_counter {

struct Counts {
    std::size_t operatorNew = 0;  // every form of operator new
    std::size_t cAllocation = 0;  // malloc, calloc, realloc and the aligned forms
    std::size_t inRuntimeRun = 0;  // of all these, the ones inside the graph runtime's Run
    std::size_t runtimeRuns = 0;   // counted runs of the graph runtime

    std::size_t total() const { return operatorNew + cAllocation; }
    std::size_t outsideRuntimeRun() const { return total() - inRuntimeRun; }
};

// Counts the calling thread's allocations while it lives; scopes do not nest.
class CountingScope {
public:
    CountingScope();
    CountingScope(const CountingScope&) = delete;
    CountingScope& operator=(const CountingScope&) = delete;
    ~CountingScope();
};

// Marks the calling thread as inside the graph runtime's Run while it lives.
class RuntimeRunScope {
public:
    RuntimeRunScope();
    RuntimeRunScope(const RuntimeRunScope&) = delete;
    RuntimeRunScope& operator=(const RuntimeRunScope&) = delete;
    ~RuntimeRunScope();
};

// The calling thread's counts since its last reset.
Counts counts();

// Zeroes the calling thread's counts and forgets its recorded call stacks.
void resetCounts();

// The call stacks of the calling thread's first counted allocations outside
// the graph runtime's Run since its last reset, one symbolised frame a line (addresses inside shared libraries
// as "library(+offset)", for addr2line).
std::string firstAllocationStacks();

}  // namespace allocation_counter
