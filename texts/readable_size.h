// Byte counts as a person reads them: "812 B", "47.2 KB", "1.3 MB", "2.0 GB" (units of 1024, as
// Windows shows file sizes).
#pragma once

#include <cstdint>
#include <string>

std::string ReadableSize(int64_t Bytes);
