// Gives an open file an MS-DOS packed local date and time as its last-write time.
#include "platform/platform.h"
#include "platform/win32/win32_layer.h"

// The local time is converted with the zone's rules for its own date, not with the offset in
// force today, so that a stamp from the other half of the year lands where the builder read it;
// the POSIX build does the same. A value that names no moment, or a system that refuses, leaves
// the time as it was, unreported: callers do not depend on the time stamp.
void PlatformSetWriteTime(FileObject& File, uint32_t DosTime)
{
    FILETIME Local;
    SYSTEMTIME LocalClock;
    SYSTEMTIME UniversalClock;
    FILETIME Universal;
    if (!IsUsable(File) || !DosDateTimeToFileTime(HIWORD(DosTime), LOWORD(DosTime), &Local) ||
        !FileTimeToSystemTime(&Local, &LocalClock) ||
        !TzSpecificLocalTimeToSystemTime(nullptr, &LocalClock, &UniversalClock) ||
        !SystemTimeToFileTime(&UniversalClock, &Universal))
        return;
    SetFileTime(NativeHandle(File), nullptr, nullptr, &Universal);
}
