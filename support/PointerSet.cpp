// The pointer set's table.
#include "PointerSet.h"

#include <cstdint>
#include <utility>

namespace {
constexpr size_t FirstSlots = 64;  // a power of two, as every size of the table
}

// Fibonacci hashing: the high bits of the product spread pointers that differ in their low bits
// only (heap blocks are aligned), and the mask keeps them within the table.
size_t TPointerSet::SlotOf(void* P) const {
  constexpr int Bits = sizeof(size_t) * 8;
  constexpr size_t Golden = Bits == 64 ? size_t(0x9E3779B97F4A7C15ull) : size_t(0x9E3779B9u);
  size_t Mixed = size_t(reinterpret_cast<uintptr_t>(P)) * Golden;
  return (Mixed ^ (Mixed >> (Bits / 2))) & (FSlots.size() - 1);
}

void TPointerSet::Grow() {
  std::vector<void*> Old(FSlots.empty() ? FirstSlots : FSlots.size() * 2, nullptr);
  std::swap(Old, FSlots);
  FCount = 0;
  for (void* P : Old)
    if (P) Insert(P);
}

bool TPointerSet::Insert(void* P) {
  if ((FCount + 1) * 2 > FSlots.size()) Grow();
  size_t Mask = FSlots.size() - 1;
  for (size_t I = SlotOf(P);; I = (I + 1) & Mask) {
    if (FSlots[I] == P) return false;
    if (!FSlots[I]) {
      FSlots[I] = P;
      ++FCount;
      return true;
    }
  }
}

bool TPointerSet::Erase(void* P) {
  if (!P || FSlots.empty()) return false;
  size_t Mask = FSlots.size() - 1;
  size_t Hole = SlotOf(P);
  while (FSlots[Hole] != P) {
    if (!FSlots[Hole]) return false;
    Hole = (Hole + 1) & Mask;
  }
  // Each later pointer of the run moves into the hole unless its home slot lies after the hole
  // (cyclically, up to its own slot): then the hole would stand between its home and it.
  for (size_t I = (Hole + 1) & Mask; FSlots[I]; I = (I + 1) & Mask) {
    size_t Home = SlotOf(FSlots[I]);
    bool HomeAfterHole = Hole <= I ? (Hole < Home && Home <= I) : (Hole < Home || Home <= I);
    if (!HomeAfterHole) {
      FSlots[Hole] = FSlots[I];
      Hole = I;
    }
  }
  FSlots[Hole] = nullptr;
  --FCount;
  return true;
}
