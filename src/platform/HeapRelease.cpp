/*
 * Has glibc trim its heap and counts the calls; elsewhere only the count moves.
 */
#include "platform/HeapRelease.h"

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
std::atomic<int> gReleases{0};
}

void HeapRelease::Now() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    ++gReleases;
}

int HeapRelease::Count() {
    return gReleases.load();
}
