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
