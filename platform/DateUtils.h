// Date-time values of the platform layer: days since 1899-12-30 as a double, and their
// conversion from the system's raw file times.
#pragma once
#include <cstdint>
#include <windows.h>

using TDateTime = double;

constexpr TDateTime UnixDateDelta = 25569;  // 1970-01-01 00:00:00 as a TDateTime
constexpr int64_t SecsPerDay = 86400;

// A raw file time (100-ns ticks since 1601, taken as it is: no local-time conversion) as a
// TDateTime with its milliseconds; false when the ticks do not form a calendar time.
bool FileTimeToDateTime(const FILETIME& Time, TDateTime& Result);

// A date and time of the calendar as a TDateTime; false when the fields form no valid date.
bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, TDateTime& Result);
// An MS-DOS date (high word) and time (low word); false when they form no valid date and time.
bool DosDateTimeToDateTime(uint32_t DosDateTime, TDateTime& Result);
// The current local date and time.
TDateTime Now();
