// The time zone of the tests of local time stamps: one with summer time, so that a stamp
// converted with the offset of the wrong half of the year shows.
#pragma once

// Central European time: UTC+1 in winter, UTC+2 from the last Sunday of March to the last
// Sunday of October.
constexpr const char* SummerTimeZone = "Europe/Berlin";

// Puts the process into SummerTimeZone where a running process can change its zone (POSIX);
// elsewhere (Windows takes the zone when the process starts) tells whether it was started in it,
// as the test command starts the tests. False means the caller cannot test.
bool EnterSummerTimeZone();
