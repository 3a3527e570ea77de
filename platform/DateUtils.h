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
// Its inverse, to the millisecond; false for a time before 1601, which no file time holds.
bool DateTimeToFileTime(TDateTime Value, FILETIME& Result);

// A date and time of the calendar as a TDateTime; false when the fields form no valid date.
bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, TDateTime& Result);
// An MS-DOS date (high word) and time (low word); false when they form no valid date and time.
bool DosDateTimeToDateTime(uint32_t DosDateTime, TDateTime& Result);
// The local MS-DOS date (high word) and time (low word) of a raw file time, by the time-zone
// rule of that date rather than today's bias; the seconds go down to the even second, and a
// time before 1980 or after 2107 becomes the nearest MS-DOS time.
uint32_t DosTimeOfFileTime(const FILETIME& Time);
// The raw file time of a local MS-DOS date and time, by the rule of that date; false when they
// form no valid date and time.
bool FileTimeOfDosTime(uint32_t DosDateTime, FILETIME& Time);

// The local time zone, read when the object is made: a run that converts the times of many
// files asks the system for it once, not once a file. A change of the zone after it was read
// applies from the next object.
class TTimeZone {
 public:
  TTimeZone();
  // DosTimeOfFileTime by this zone.
  uint32_t DosTimeOf(const FILETIME& Time) const;
  // FileTimeOfDosTime by this zone.
  bool FileTimeOfDosTime(uint32_t DosDateTime, FILETIME& Time) const;

 private:
  // The zone as read, or nothing when the system could not tell it: the system's current one
  // is then taken at each conversion.
  const TIME_ZONE_INFORMATION* Zone() const { return FRead ? &FZone : nullptr; }
  TIME_ZONE_INFORMATION FZone{};
  bool FRead = false;
};
// The current local date and time.
TDateTime Now();
