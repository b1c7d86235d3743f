// Gives an open file an MS-DOS packed local date and time as its last-write time.
#include <sys/stat.h>

#include <ctime>

#include "platform/platform.h"
#include "platform/posix/posix_layer.h"

constexpr int DaysOfMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

static int DaysInMonth(int Year, int Month)
{
    bool Leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    return Month == 2 && Leap ? 29 : DaysOfMonth[Month - 1];
}

// False for a value that names no real moment (month 0, 30 February, minute 60, ...).
static bool DecodeDosTime(uint32_t DosTime, std::tm& Local)
{
    int Year = 1980 + static_cast<int>(DosTime >> 25);
    int Month = static_cast<int>(DosTime >> 21) & 0x0F;
    int Day = static_cast<int>(DosTime >> 16) & 0x1F;
    int Hour = static_cast<int>(DosTime >> 11) & 0x1F;
    int Minute = static_cast<int>(DosTime >> 5) & 0x3F;
    int Second = static_cast<int>(DosTime & 0x1F) * 2;
    if (Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month) || Hour > 23 ||
        Minute > 59 || Second > 59)
        return false;
    Local = std::tm();
    Local.tm_year = Year - 1900;
    Local.tm_mon = Month - 1;
    Local.tm_mday = Day;
    Local.tm_hour = Hour;
    Local.tm_min = Minute;
    Local.tm_sec = Second;
    Local.tm_isdst = -1; // the zone's rules for that date decide
    return true;
}

// Whether mktime took Local as it stands, in summer time (Summer) or not; it moves a local
// time that does not exist under that reading.
static bool TakenAsItStands(const std::tm& Local, const std::tm& Taken, int Summer)
{
    return Taken.tm_isdst == Summer && Taken.tm_mday == Local.tm_mday && Taken.tm_hour == Local.tm_hour &&
           Taken.tm_min == Local.tm_min;
}

// The moment that a local time names under the zone's rules for its own date. The hour that the
// change back to standard time repeats is taken as summer time, and the hour that the change to
// summer time skips counts in summer time, both as Windows takes them: the same patch stamps
// the same moments on both systems, whatever the C library would guess.
static std::time_t MomentOf(const std::tm& Local)
{
    std::tm Summer = Local;
    Summer.tm_isdst = 1;
    std::time_t InSummer = std::mktime(&Summer);
    if (TakenAsItStands(Local, Summer, 1))
        return InSummer;
    std::tm Standard = Local;
    Standard.tm_isdst = 0;
    std::time_t InStandard = std::mktime(&Standard);
    if (TakenAsItStands(Local, Standard, 0))
        return InStandard;
    return InSummer;
}

// A value that cannot be converted, or a system that refuses, leaves the time as it was,
// unreported: callers do not depend on the time stamp.
void PlatformSetWriteTime(FileObject& File, uint32_t DosTime)
{
    std::tm Local;
    if (!IsUsable(File) || !DecodeDosTime(DosTime, Local))
        return;
    std::time_t Moment = MomentOf(Local);
    if (Moment == static_cast<std::time_t>(-1))
        return;
    struct timespec Times[2] = {};
    Times[0].tv_nsec = UTIME_OMIT;
    Times[1].tv_sec = Moment;
    futimens(Descriptor(File), Times);
}
