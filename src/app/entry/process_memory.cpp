#include "app/entry/process_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace orvane {

void keepLargeBuffersOffTheHeap()
{
#if defined(__GLIBC__)
    // Setting the bound also stops glibc from moving it (and the trim bound with it).
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

void shareOneHeapAmongHelperThreads()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
#endif
}

} // namespace orvane
