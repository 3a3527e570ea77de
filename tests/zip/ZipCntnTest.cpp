// The engine's object lists: growth and its limit, positions, ownership and the duplicate policies.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ZipCntn.h"

namespace {
// Counts the live items, so that a test sees what a list freed.
class TKeyItem : public TObject {
 public:
  // Items on the stack count too, and the counter is shared by the tests, so those that check it
  // set it to 0 first.
  explicit TKeyItem(int Key) : Key(Key) { ++Alive; }
  ~TKeyItem() override { --Alive; }
  int Key;
  static int Alive;
};
int TKeyItem::Alive = 0;

class TKeyList : public TSortedObjectList {
 public:
  using TSortedObjectList::TSortedObjectList;
  // Only the sign matters. The difference cannot overflow for the small keys used here, and both
  // pointers are dereferenced, so a nil must not reach a comparison.
  int Compare(const TObject* Key1, const TObject* Key2) const override {
    return static_cast<const TKeyItem*>(Key1)->Key - static_cast<const TKeyItem*>(Key2)->Key;
  }
};

std::string ListError(const std::function<void()>& Action) { return FailureMessage<EListError>(Action); }

TKeyItem* ItemAt(const TObjectList& List, int Index) { return List.GetAs<TKeyItem>(Index); }
}  // namespace

TEST(ObjectList, EmptyListRefusesEveryPosition) {
  TObjectList List;
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(ListError([&] { List.Get(0); }), "Error");
  EXPECT_EQ(ListError([&] { List.First(); }), "Error");
  EXPECT_EQ(ListError([&] { List.Last(); }), "Error");
  // With no items even a start from nil raises, whereas stepping off the end of a filled list
  // answers nil.
  EXPECT_EQ(ListError([&] { List.Adjacent(nullptr, true); }), "Error");
  // Position 0 would be valid, being equal to the count; 1 is already past it.
  EXPECT_EQ(ListError([&] { List.Insert(1, nullptr); }), "Error");
  TKeyItem Item(1);
  EXPECT_EQ(List.IndexOf(&Item), -1);

  TKeyList Sorted(TSortedObjectList::dupAccept);
  // Starts at -1 so that the 0 below proves Search sets the insert position even when it finds
  // nothing.
  int Index = -1;
  EXPECT_FALSE(Sorted.Search(&Item, Index));
  EXPECT_EQ(Index, 0);
}

TEST(ObjectList, InsertAtCountAppendsAndMovesTheTailUp) {
  TKeyItem A(1), B(2), C(3);
  TObjectList List;
  // The items live on the stack, so the list must not delete them.
  List.OwnsObjects = false;
  // The list goes from B to B C to A B C. With three items, position 3 would still append and 4 is
  // refused.
  List.Insert(0, &B);
  List.Insert(1, &C);
  List.Insert(0, &A);
  EXPECT_EQ(ListError([&] { List.Insert(4, &A); }), "Error");
  ASSERT_EQ(List.Count(), 3);
  EXPECT_EQ(List.Get(0), &A);
  EXPECT_EQ(List.Get(1), &B);
  EXPECT_EQ(List.Get(2), &C);
  // The list is now A C C.
  List.Put(1, &C);
  EXPECT_EQ(List.IndexOf(&C), 1) << "the first slot holding the reference";
  EXPECT_EQ(ListError([&] { List.Put(3, &A); }), "Error");
}

TEST(ObjectList, GrowsInSmallStepsUpToItsLimit) {
  TObjectList List;
  // Capacity changes only when an Add finds the list full: at the 1st, 5th and 9th item.
  const int Capacities[] = {4, 4, 4, 4, 8, 8, 8, 8, 16};  // after the 1st to 9th Add
  for (int Expected : Capacities) {
    List.Add(nullptr);
    EXPECT_EQ(List.Capacity(), Expected) << "after " << List.Count() << " items";
  }
  while (List.Count() < 17) List.Add(nullptr);
  EXPECT_EQ(List.Capacity(), 32);
  while (List.Count() < 65520) List.Add(nullptr);
  EXPECT_EQ(List.Capacity(), 65520);
  // Growth stops at 65520, and Insert meets the same limit as Add; neither failure changes the
  // count.
  EXPECT_EQ(ListError([&] { List.Add(nullptr); }), "Error");
  EXPECT_EQ(ListError([&] { List.Insert(0, nullptr); }), "Error");
  EXPECT_EQ(List.Count(), 65520);

  TObjectList Preset;
  EXPECT_EQ(ListError([&] { Preset.SetCapacity(65535); }), "Error");
  // Here the capacity is set in one call, not reached by growth, and the list takes exactly that
  // many items.
  Preset.SetCapacity(MaxListItems);
  while (Preset.Count() < MaxListItems) Preset.Add(nullptr);
  EXPECT_EQ(ListError([&] { Preset.Add(nullptr); }), "Error");
  EXPECT_EQ(ListError([&] { Preset.SetCapacity(10); }), "Error") << "below the count";
}

TEST(ObjectList, SetCountFillsWithNilAndDropsWithoutFreeing) {
  TKeyItem::Alive = 0;
  TObjectList List;
  List.Add(new TKeyItem(1));
  List.SetCount(3);
  EXPECT_EQ(List.Get(1), nullptr);
  EXPECT_EQ(List.Get(2), nullptr);
  // Takes over the item before SetCount drops the only other reference to it, which would leak it.
  std::unique_ptr<TKeyItem> Dropped(ItemAt(List, 0));
  List.SetCount(0);
  EXPECT_EQ(TKeyItem::Alive, 1) << "a dropped reference is not freed";
  EXPECT_EQ(ListError([&] { List.SetCount(-1); }), "Error");
  EXPECT_EQ(ListError([&] { List.SetCount(65535); }), "Error");
}

TEST(ObjectList, FreesItsItemsOnceOnlyWhenItOwnsThem) {
  TKeyItem::Alive = 0;
  {
    TObjectList Owner;
    TKeyList View(TSortedObjectList::dupAccept);
    // Both lists hold the same three pointers; if View owned them too, each would be deleted
    // twice.
    View.OwnsObjects = false;
    for (int Key : {3, 1, 2}) {
      auto* Item = new TKeyItem(Key);
      Owner.Add(Item);
      View.Add(Item);
    }
    // An owning list must also cope with an empty slot when it is destroyed.
    Owner.Add(nullptr);
    EXPECT_EQ(TKeyItem::Alive, 3);
  }
  EXPECT_EQ(TKeyItem::Alive, 0);

  TObjectList Owner;
  Owner.Add(new TKeyItem(1));
  // Clear will forget the pointer without deleting the item, so Kept has to hold it first.
  std::unique_ptr<TKeyItem> Kept(ItemAt(Owner, 0));
  Owner.Clear();
  EXPECT_EQ(TKeyItem::Alive, 1) << "Clear frees nothing";
  EXPECT_EQ(Owner.Capacity(), 0);
}

TEST(SortedObjectList, DuplicatePoliciesDecideEqualKeys) {
  TKeyItem::Alive = 0;
  TKeyList Accepting(TSortedObjectList::dupAccept);
  for (int Key : {5, 1, 9}) Accepting.Add(new TKeyItem(Key));
  auto* First = new TKeyItem(5);
  auto* Second = new TKeyItem(5);
  // The list is 1 5 9 before this. First goes in at position 1, then Second at the same position,
  // which pushes First to 2.
  Accepting.Add(First);
  Accepting.Add(Second);
  const int Keys[] = {1, 5, 5, 5, 9};
  ASSERT_EQ(Accepting.Count(), 5);
  for (int I = 0; I < 5; ++I) EXPECT_EQ(ItemAt(Accepting, I)->Key, Keys[I]) << I;
  EXPECT_EQ(Accepting.Get(1), Second) << "each new equal item goes before the others";
  EXPECT_EQ(Accepting.Get(2), First);
  // IndexOf in a sorted list goes by key, not by address, so the items at 1, 2 and 3 all answer 1.
  for (int I = 1; I <= 3; ++I) EXPECT_EQ(Accepting.IndexOf(Accepting.Get(I)), 1) << "first of the run";
  TKeyItem Missing(4);
  EXPECT_EQ(Accepting.IndexOf(&Missing), -1);
  int Index = -1;
  EXPECT_FALSE(Accepting.Search(&Missing, Index));
  // Key 4 belongs between 1 and 5, so the insert position is 1.
  EXPECT_EQ(Index, 1);

  TKeyList Ignoring(TSortedObjectList::dupIgnore);
  Ignoring.Add(new TKeyItem(7));
  auto Rejected = std::make_unique<TKeyItem>(7);
  // AddOwned empties the caller's pointer only if the list takes the item; here Rejected keeps it
  // and deletes it at the end.
  EXPECT_EQ(Ignoring.AddOwned(Rejected), -1);
  EXPECT_NE(Rejected, nullptr) << "an ignored item stays with the caller";
  EXPECT_EQ(Ignoring.Count(), 1);

  TKeyList Refusing(TSortedObjectList::dupError);
  Refusing.Add(new TKeyItem(7));
  auto Refused = std::make_unique<TKeyItem>(7);
  // This policy raises where dupIgnore answers -1, but the item stays with the caller in the same
  // way.
  EXPECT_EQ(ListError([&] { Refusing.AddOwned(Refused); }), "Duplicate Object index");
  EXPECT_NE(Refused, nullptr);
  EXPECT_EQ(Refusing.Count(), 1);
  // Writing to a chosen position could break the order that Search relies on, so Put is refused
  // even for a valid index.
  EXPECT_EQ(ListError([&] { Refusing.Put(0, nullptr); }), "Cannot <Put> an Object in a sorted list!");
}

TEST(ObjectList, AdjacentStepsAndEndsWithNil) {
  TKeyItem A(1), B(2), Stranger(3);
  TObjectList List;
  List.OwnsObjects = false;
  List.Add(&A);
  List.Add(&B);
  // Nil as the start means from outside the list: forward gives the first item, backward the last.
  EXPECT_EQ(List.Adjacent(nullptr, true), &A);
  EXPECT_EQ(List.Adjacent(nullptr, false), &B);
  EXPECT_EQ(List.Adjacent(&A, true), &B);
  EXPECT_EQ(List.Adjacent(&B, true), nullptr);
  EXPECT_EQ(List.Adjacent(&A, false), nullptr);
  // An item that is not in the list is an error, not a nil answer, and the message names its
  // class.
  EXPECT_EQ(ListError([&] { List.Adjacent(&Stranger, true); }), "tObject TKeyItem not in item list");
}
