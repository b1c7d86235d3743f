// How much memory the machine has (the builder keeps within a share of it by default).
#pragma once

#include <cstdint>

// Bytes of physical memory; 0 when the system does not say.
int64_t PlatformPhysicalMemory();
