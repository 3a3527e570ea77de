// The throttled message pump of long runs.
#include "MessagePump.h"

#include "Forms.h"

void TMessagePump::Pump() {
  Application.ProcessMessages();
  // Taken after the pump: time spent in the host's handlers does not count towards the interval.
  FLastPumpMs = GetTickCount64();
  FPumped = true;
}

void TMessagePump::PumpIfDue() {
  if (!FPumped || GetTickCount64() - FLastPumpMs >= FIntervalMs) Pump();
}
