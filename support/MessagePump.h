// Keeps the host's windows answered during a long run without paying for a pump on every file.
#pragma once
#include <windows.h>

// A pump costs about as much as writing a small file, so a run of many files pumps after a file
// only once the interval has passed since the last pump of its thread (or since the run began):
// the pumps of one run, its engine's and its progress reports', pump no more often than one.
// The interval is a frame at 60 Hz: a host does not paint more often than that.
class TMessagePump {
 public:
  static constexpr DWORD DefaultIntervalMs = 16;
  explicit TMessagePump(DWORD IntervalMs = DefaultIntervalMs) : FIntervalMs(IntervalMs) {}

  // Dispatches the thread's waiting messages now: before the first and after the last file.
  void Pump();
  // Dispatches them when the interval has passed: after each file.
  void PumpIfDue();

 private:
  DWORD FIntervalMs;
  ULONGLONG FLastPumpMs = GetTickCount64();
  static thread_local ULONGLONG ThreadLastPumpMs;  // by any pump
};
