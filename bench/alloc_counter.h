// Counts heap allocations by replacing the global allocation functions of the program that includes it: include
// it in exactly one file of a benchmark program. AllocationCount() is the number of allocations made so far.
#pragma once

// Counting replacements of the global allocation functions (GCC cannot see that they pair up).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<long long> allocationCount{0};
inline thread_local long long threadAllocationCount = 0;
inline long long AllocationCount() {
    return allocationCount.load(std::memory_order_relaxed);
}
// The allocations made so far on the calling thread only (a frame's own, without the service threads').
inline long long ThreadAllocationCount() {
    return threadAllocationCount;
}
} // namespace bench

void* operator new(std::size_t n) {
    bench::allocationCount.fetch_add(1, std::memory_order_relaxed);
    ++bench::threadAllocationCount;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
