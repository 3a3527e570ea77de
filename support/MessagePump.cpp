// The throttled message pump of long runs.
#include "MessagePump.h"

#include "Forms.h"

void TMessagePump::Pump() {
  Application.ProcessMessages();
  // Taken after the pump: time spent in the host's handlers does not count towards the interval.
  FLastPumpMs = GetTickCount64();
}

void TMessagePump::PumpIfDue() {
  if (GetTickCount64() - FLastPumpMs >= FIntervalMs) Pump();
}
