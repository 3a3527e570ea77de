// Date-time conversions of the platform layer.
#include "DateUtils.h"

bool FileTimeToDateTime(const FILETIME& Time, TDateTime& Result) {
  SYSTEMTIME Calendar;
  if (!FileTimeToSystemTime(&Time, &Calendar)) return false;
  // Ticks from 1601 to 1899-12-30, the origin of TDateTime.
  constexpr int64_t TicksTo1899 = 94353120000000000LL;
  constexpr int64_t TicksPerMs = 10000;
  int64_t Ticks = (static_cast<int64_t>(Time.dwHighDateTime) << 32) | Time.dwLowDateTime;
  int64_t Ms = (Ticks - TicksTo1899) / TicksPerMs;
  Result = static_cast<double>(Ms) / (SecsPerDay * 1000.0);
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

TDateTime Now() {
  SYSTEMTIME Local;
  GetLocalTime(&Local);
  TDateTime Result = 0;
  TryEncodeDateTime(Local.wYear, Local.wMonth, Local.wDay, Local.wHour, Local.wMinute, Local.wSecond, Result);
  return Result + Local.wMilliseconds / (SecsPerDay * 1000.0);
}
