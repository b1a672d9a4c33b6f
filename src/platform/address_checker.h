#pragma once
// Whether this build runs under the address checker, and marking memory for it: memory the
// program keeps for reuse after its owner let go is out of use to the checker until it is
// handed out again, so a stale pointer's access is reported as it would be for freed memory.
// Without the checker the marks cost nothing.
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define QX_ADDRESS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_ADDRESS_CHECKED 1
#endif
#endif
#ifndef QX_ADDRESS_CHECKED
#define QX_ADDRESS_CHECKED 0
#endif

#if QX_ADDRESS_CHECKED
#include <sanitizer/asan_interface.h>
#endif

namespace qxp {

inline constexpr bool kAddressChecked = QX_ADDRESS_CHECKED != 0;

inline void MarkOutOfUse(void* p, size_t bytes) {
#if QX_ADDRESS_CHECKED
    __asan_poison_memory_region(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

inline void MarkInUse(void* p, size_t bytes) {
#if QX_ADDRESS_CHECKED
    __asan_unpoison_memory_region(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace qxp
