// Puts the tests into the zone with summer time, or tells whether they were started in it.
#include "tests/support/summer_time_zone.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#ifdef _WIN32
bool EnterSummerTimeZone()
{
    const char* Zone = std::getenv("TZ");
    return Zone != nullptr && std::strcmp(Zone, SummerTimeZone) == 0;
}
#else
bool EnterSummerTimeZone()
{
    setenv("TZ", SummerTimeZone, 1);
    tzset();
    return true;
}
#endif
