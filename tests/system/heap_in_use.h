// Bytes the process holds on the heap right now, from the allocator in use: AddressSanitizer's under ASan,
// glibc's otherwise. Allocations inside the GL driver count too, which is the point for front-end checks.
#pragma once

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define DOLLHOUSE_HEAP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DOLLHOUSE_HEAP_ASAN 1
#endif
#endif
#ifdef DOLLHOUSE_HEAP_ASAN
// From the sanitizer runtime (its header is not installed with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

inline std::size_t HeapInUse() {
#ifdef DOLLHOUSE_HEAP_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}
