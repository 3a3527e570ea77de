// A set of pointers kept in one table: adding and removing allocate nothing while the table has
// room, which matters where every block of a foreign library's heap goes in and out of it.
#pragma once
#include <cstddef>
#include <vector>

class TPointerSet {
 public:
  // False when P is there already. Requires: P is not null (null marks a free slot).
  bool Insert(void* P);
  // False when P is not there.
  bool Erase(void* P);
  size_t Size() const { return FCount; }

 private:
  size_t SlotOf(void* P) const;
  void Grow();

  // Open addressing with linear probing; at most half the slots are taken, and the slots from a
  // pointer's home slot up to its own hold no free one (removal shifts later ones back).
  std::vector<void*> FSlots;
  size_t FCount = 0;
};
