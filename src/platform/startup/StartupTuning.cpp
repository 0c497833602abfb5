#include "platform/startup/StartupTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void TuneAllocator()
{
#if defined(__GLIBC__)
    // Blocks up to 32 MiB come from the heap rather than from fresh mappings, and up to 256 MiB of free
    // heap stays with the process instead of being trimmed after every large free.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

void HandBackFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
