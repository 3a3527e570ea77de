// Owners for Win32 handles: each handle kind is bound to its close call in one line.
#pragma once
#include <cstdint>
#include <utility>
#include <windows.h>

// NullBits is the integer form of the kind's "no handle" value (0 or -1), since a pointer
// template argument cannot be -1.
template <typename THandle, auto CloseCall, intptr_t NullBits>
class TUniqueHandle {
  static inline const THandle NullValue = reinterpret_cast<THandle>(NullBits);

 public:
  TUniqueHandle() = default;
  explicit TUniqueHandle(THandle Handle) : FHandle(Handle) {}
  TUniqueHandle(TUniqueHandle&& Other) noexcept : FHandle(std::exchange(Other.FHandle, NullValue)) {}
  TUniqueHandle& operator=(TUniqueHandle&& Other) noexcept {
    Reset(std::exchange(Other.FHandle, NullValue));
    return *this;
  }
  TUniqueHandle(const TUniqueHandle&) = delete;
  TUniqueHandle& operator=(const TUniqueHandle&) = delete;
  ~TUniqueHandle() { Reset(); }

  THandle Get() const { return FHandle; }
  bool Valid() const { return FHandle != NullValue; }
  explicit operator bool() const { return Valid(); }
  THandle Release() { return std::exchange(FHandle, NullValue); }
  void Reset(THandle Handle = NullValue) {
    if (FHandle != NullValue) CloseCall(FHandle);
    FHandle = Handle;
  }

 private:
  THandle FHandle = reinterpret_cast<THandle>(NullBits);
};

using TFileHandle = TUniqueHandle<HANDLE, ::CloseHandle, -1>;
using TFindHandle = TUniqueHandle<HANDLE, ::FindClose, -1>;
using TKernelHandle = TUniqueHandle<HANDLE, ::CloseHandle, 0>;
using TModuleHandle = TUniqueHandle<HMODULE, ::FreeLibrary, 0>;
using TWindowHandle = TUniqueHandle<HWND, ::DestroyWindow, 0>;
using TFontHandle = TUniqueHandle<HFONT, ::DeleteObject, 0>;

// COM interfaces are released, not closed.
template <typename TInterface>
void ReleaseInterface(TInterface* Object) {
  Object->Release();
}
template <typename TInterface>
using TInterfaceHandle = TUniqueHandle<TInterface*, ReleaseInterface<TInterface>, 0>;
