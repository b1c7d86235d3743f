// Tells the size of physical memory on Win32.
#include <windows.h>

#include "platform/physical_memory.h"

int64_t PlatformPhysicalMemory()
{
    MEMORYSTATUSEX Status;
    Status.dwLength = sizeof Status;
    return GlobalMemoryStatusEx(&Status) ? (int64_t)Status.ullTotalPhys : 0;
}
