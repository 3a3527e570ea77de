// What the floor programs share: failures with the system's error code, and an owned handle.
#pragma once
#include <windows.h>

#include <stdexcept>
#include <string>

[[noreturn]] inline void Fail(const std::string& What) {
  throw std::runtime_error(What + " (error " + std::to_string(GetLastError()) + ")");
}

class THandle {
 public:
  explicit THandle(HANDLE H) : FHandle(H) {}
  ~THandle() { Close(); }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  HANDLE Get() const { return FHandle; }
  void Close() {
    if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE FHandle;
};
