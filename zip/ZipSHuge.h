// Pointer arithmetic and a block move for the stream's copy loops.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

template <typename T>
T* AddOffset(T* P, int32_t Bytes) {
  using TByte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  return reinterpret_cast<T*>(reinterpret_cast<TByte*>(P) + Bytes);
}

// Copies Count bytes from Src to Dest; overlapping blocks are safe.
inline void MoveBytes(void* Dest, const void* Src, int32_t Count) {
  if (Count > 0) std::memmove(Dest, Src, static_cast<size_t>(Count));
}
