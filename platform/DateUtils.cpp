// Date-time conversions of the platform layer.
#include "DateUtils.h"

#include <cmath>

namespace {
// Ticks from 1601 to 1899-12-30, the origin of TDateTime.
constexpr int64_t TicksTo1899 = 94353120000000000LL;
constexpr int64_t TicksPerMs = 10000;
}  // namespace

bool FileTimeToDateTime(const FILETIME& Time, TDateTime& Result) {
  SYSTEMTIME Calendar;
  if (!FileTimeToSystemTime(&Time, &Calendar)) return false;
  int64_t Ticks = (static_cast<int64_t>(Time.dwHighDateTime) << 32) | Time.dwLowDateTime;
  int64_t Ms = (Ticks - TicksTo1899) / TicksPerMs;
  Result = static_cast<double>(Ms) / (SecsPerDay * 1000.0);
  return true;
}

bool DateTimeToFileTime(TDateTime Value, FILETIME& Result) {
  const double Ms = std::nearbyint(Value * (SecsPerDay * 1000.0));
  if (!(Ms >= -TicksTo1899 / TicksPerMs) || Ms > double(INT64_MAX / TicksPerMs - TicksTo1899 / TicksPerMs)) return false;
  const uint64_t Ticks = static_cast<uint64_t>(static_cast<int64_t>(Ms) * TicksPerMs + TicksTo1899);
  Result.dwLowDateTime = static_cast<DWORD>(Ticks);
  Result.dwHighDateTime = static_cast<DWORD>(Ticks >> 32);
  return true;
}

bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, TDateTime& Result) {
  static const int DaysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool Leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
      Day > DaysIn[Month - 1] + (Month == 2 && Leap) || Hour < 0 || Hour > 23 || Minute < 0 ||
      Minute > 59 || Second < 0 || Second > 59)
    return false;
  // Days since 0000-03-01 of the proleptic Gregorian calendar, then shifted to 1899-12-30.
  const int Y = Year - (Month <= 2);
  const int Era = Y / 400;
  const int YearOfEra = Y - Era * 400;
  const int DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
  const int DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
  constexpr int DaysTo1899 = 693899;  // 0000-03-01 to 1899-12-30
  const int Days = Era * 146097 + DayOfEra - DaysTo1899;
  Result = Days + (Hour * 3600 + Minute * 60 + Second) / static_cast<double>(SecsPerDay);
  return true;
}

bool DosDateTimeToDateTime(uint32_t DosDateTime, TDateTime& Result) {
  const uint32_t Date = DosDateTime >> 16, Time = DosDateTime & 0xFFFF;
  return TryEncodeDateTime(1980 + (Date >> 9), (Date >> 5) & 15, Date & 31, Time >> 11, (Time >> 5) & 63,
                           (Time & 31) * 2, Result);
}

namespace {
constexpr uint32_t FirstDosTime = (0u << 9 | 1 << 5 | 1) << 16;                                 // 1980-01-01 00:00:00
constexpr uint32_t LastDosTime = (127u << 9 | 12 << 5 | 31) << 16 | (23 << 11 | 59 << 5 | 29);  // 2107-12-31 23:59:58
}  // namespace

TTimeZone::TTimeZone() : FRead(GetTimeZoneInformation(&FZone) != TIME_ZONE_ID_INVALID) {}

uint32_t DosTimeOfFileTime(const FILETIME& Time) { return TTimeZone().DosTimeOf(Time); }

uint32_t TTimeZone::DosTimeOf(const FILETIME& Time) const {
  SYSTEMTIME Utc, Local;
  // Only ticks beyond the year 30827 form no calendar time.
  if (!FileTimeToSystemTime(&Time, &Utc)) return LastDosTime;
  // A local time before 1601 has no calendar time either.
  if (!SystemTimeToTzSpecificLocalTime(Zone(), &Utc, &Local)) return Utc.wYear < 1980 ? FirstDosTime : LastDosTime;
  if (Local.wYear < 1980) return FirstDosTime;
  if (Local.wYear > 2107) return LastDosTime;
  return uint32_t((Local.wYear - 1980) << 9 | Local.wMonth << 5 | Local.wDay) << 16 |
         uint32_t(Local.wHour << 11 | Local.wMinute << 5 | Local.wSecond / 2);
}

bool FileTimeOfDosTime(uint32_t DosDateTime, FILETIME& Time) { return TTimeZone().FileTimeOfDosTime(DosDateTime, Time); }

bool TTimeZone::FileTimeOfDosTime(uint32_t DosDateTime, FILETIME& Time) const {
  TDateTime Valid;
  if (!DosDateTimeToDateTime(DosDateTime, Valid)) return false;
  const uint32_t Date = DosDateTime >> 16, Clock = DosDateTime & 0xFFFF;
  SYSTEMTIME Local{}, Utc;
  Local.wYear = WORD(1980 + (Date >> 9));
  Local.wMonth = WORD((Date >> 5) & 15);
  Local.wDay = WORD(Date & 31);
  Local.wHour = WORD(Clock >> 11);
  Local.wMinute = WORD((Clock >> 5) & 63);
  Local.wSecond = WORD((Clock & 31) * 2);
  return TzSpecificLocalTimeToSystemTime(Zone(), &Local, &Utc) && SystemTimeToFileTime(&Utc, &Time);
}

TDateTime Now() {
  SYSTEMTIME Local;
  GetLocalTime(&Local);
  TDateTime Result = 0;
  TryEncodeDateTime(Local.wYear, Local.wMonth, Local.wDay, Local.wHour, Local.wMinute, Local.wSecond, Result);
  return Result + Local.wMilliseconds / (SecsPerDay * 1000.0);
}
