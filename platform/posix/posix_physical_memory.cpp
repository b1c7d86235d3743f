// Tells the size of physical memory on POSIX.
#include <unistd.h>

#include "platform/physical_memory.h"

int64_t PlatformPhysicalMemory()
{
    long Pages = sysconf(_SC_PHYS_PAGES);
    long PageSize = sysconf(_SC_PAGESIZE);
    return Pages > 0 && PageSize > 0 ? (int64_t)Pages * PageSize : 0;
}
