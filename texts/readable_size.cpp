// Byte counts in the largest unit that keeps at least one whole unit.
#include "texts/readable_size.h"

#include <cstdio>

std::string ReadableSize(int64_t Bytes)
{
    static const char* const Units[] = {"KB", "MB", "GB", "TB"};
    if (Bytes < 1024)
        return std::to_string(Bytes) + " B";
    double Value = (double)Bytes / 1024;
    int Unit = 0;
    // 1023.96 would show as "1024.0" of the smaller unit.
    while (Value >= 1023.95 && Unit < 3) {
        Value /= 1024;
        Unit++;
    }
    char Text[32];
    std::snprintf(Text, sizeof Text, "%.1f %s", Value, Units[Unit]);
    return Text;
}
