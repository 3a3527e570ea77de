// Keeps the host's windows answered during a long run without paying for a pump on every file.
#pragma once
#include <windows.h>

// A pump costs about as much as writing a small file, so a run of many files pumps only once the
// interval has passed since the last pump. The first PumpIfDue always pumps.
class TMessagePump {
 public:
  static constexpr DWORD DefaultIntervalMs = 5;
  explicit TMessagePump(DWORD IntervalMs = DefaultIntervalMs) : FIntervalMs(IntervalMs) {}

  // Dispatches the thread's waiting messages now: after the last file of a run.
  void Pump();
  // Dispatches them when the interval has passed since the last pump: before each file.
  void PumpIfDue();

 private:
  DWORD FIntervalMs;
  ULONGLONG FLastPumpMs = 0;
  bool FPumped = false;
};
