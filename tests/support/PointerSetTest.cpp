// The pointer set against a std::set doing the same steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>

#include "PointerSet.h"

namespace {
void* Pointer(uintptr_t N) { return reinterpret_cast<void*>(N * 8); }  // heap blocks are aligned
}  // namespace

TEST(PointerSet, AnswersAsASetOverMixedAddsAndRemovals) {
  // Few distinct pointers, so that adds meet pointers already there and removals meet missing
  // ones; sizes that cross growth steps and leave the table full to half, with runs that wrap.
  for (uintptr_t Distinct : {3u, 40u, 700u}) {
    SCOPED_TRACE(Distinct);
    TPointerSet Set;
    std::set<void*> Model;
    std::mt19937 Random(7);
    for (int Step = 0; Step < 20000; ++Step) {
      void* P = Pointer(1 + Random() % Distinct);
      if (Random() % 3 != 0)
        ASSERT_EQ(Set.Insert(P), Model.insert(P).second);
      else
        ASSERT_EQ(Set.Erase(P), Model.erase(P) == 1);
      ASSERT_EQ(Set.Size(), Model.size());
    }
    // Each pointer is there exactly when the model holds it.
    for (uintptr_t N = 1; N <= Distinct; ++N) ASSERT_EQ(Set.Erase(Pointer(N)), Model.erase(Pointer(N)) == 1);
    EXPECT_EQ(Set.Size(), 0u);
  }
}

TEST(PointerSet, RemovalFromAnEmptySetOrOfNullFindsNothing) {
  TPointerSet Set;
  EXPECT_FALSE(Set.Erase(Pointer(1)));
  EXPECT_FALSE(Set.Erase(nullptr));
  EXPECT_TRUE(Set.Insert(Pointer(1)));
  EXPECT_FALSE(Set.Erase(nullptr));
  EXPECT_EQ(Set.Size(), 1u);
}
