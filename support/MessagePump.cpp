// The throttled message pump of long runs.
#include "MessagePump.h"

#include <algorithm>

#include "Forms.h"

thread_local ULONGLONG TMessagePump::ThreadLastPumpMs = 0;

void TMessagePump::Pump() {
  Application.ProcessMessages();
  // Taken after the pump: time spent in the host's handlers does not count towards the interval.
  FLastPumpMs = ThreadLastPumpMs = GetTickCount64();
}

void TMessagePump::PumpIfDue() {
  if (GetTickCount64() - std::max(FLastPumpMs, ThreadLastPumpMs) >= FIntervalMs) Pump();
}
