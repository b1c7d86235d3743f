// The builder reads a file's time as the local time that the applier sets again, under the zone's
// rules for that date: a time stamp makes the round trip from either half of the year.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "tests/support/scratch.h"
#include "tests/support/summer_time_zone.h"
#include "tools/builder/create_file_time.h"

namespace {

struct RoundTripCase {
    const char* What;
    int64_t Modified; // seconds since 1970 UTC, as the builder finds it
    int64_t Applied;  // as the applier sets it
};

const RoundTripCase RoundTripCases[] = {
    {"winter", 1705316400, 1705316400},                      // 2024-01-15 12:00 local
    {"summer", 1721037600, 1721037600},                      // 2024-07-15 12:00 local
    {"odd second", 1721037601, 1721037600},                  // the stored time counts pairs of seconds
    {"last second of winter time", 1711846798, 1711846798},  // 2024-03-31 01:59:58
    {"first second of summer time", 1711846800, 1711846800}, // 2024-03-31 03:00:00
    {"last second of summer time", 1729987198, 1729987198},  // 2024-10-27 01:59:58
    {"first hour of winter time", 1729994400, 1729994400},   // 2024-10-27 03:00:00
    // 02:30 on 27 October 2024 happens twice; the one local time stored is taken as summer time.
    {"repeated hour, summer time", 1729989000, 1729989000},
    {"repeated hour, winter time", 1729992600, 1729989000},
};

TEST(CreateFileTime, TheApplierSetsTheTimeTheBuilderRead)
{
    ASSERT_TRUE(EnterSummerTimeZone());
    std::string Dir = MakeScratch("file-time") + "/";
    for (const RoundTripCase& C : RoundTripCases) {
        SCOPED_TRACE(C.What);
        WriteBytes(Dir + "found", Bytes("x"));
        struct timespec Times[2] = {};
        Times[0].tv_nsec = UTIME_OMIT;
        Times[1].tv_sec = (time_t)C.Modified;
        ASSERT_EQ(utimensat(AT_FDCWD, (Dir + "found").c_str(), Times, 0), 0);
        uint32_t DosTime = 0;
        std::string Error;
        ASSERT_TRUE(DosTimeOfFile(Dir + "found", DosTime, Error)) << Error;

        std::remove((Dir + "placed").c_str());
        FileObject Placed;
        ASSERT_TRUE(PlatformCreateNew(Placed, Dir + "placed"));
        PlatformSetWriteTime(Placed, DosTime);
        PlatformClose(Placed);
        struct stat Info;
        ASSERT_EQ(stat((Dir + "placed").c_str(), &Info), 0);
        EXPECT_EQ((int64_t)Info.st_mtime, C.Applied);
    }
    RemoveScratch(Dir);
}

} // namespace
