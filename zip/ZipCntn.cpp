// The ZIP engine's object lists.
#include "ZipCntn.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace {
// The class's own name, without the namespaces around it.
std::string ClassNameOf(const TObject* Item) {
  const char* Mangled = typeid(*Item).name();
  int Status = 0;
  // The demangler allocates its result with malloc, so free releases it; on failure Status is
  // nonzero, the pointer is null and the mangled name serves instead.
  std::unique_ptr<char, void (*)(void*)> Demangled(abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status), std::free);
  std::string Name = Status == 0 ? Demangled.get() : Mangled;
  size_t Scope = Name.rfind("::");
  return Scope == std::string::npos ? Name : Name.substr(Scope + 2);
}
}  // namespace

// During destruction virtual calls stop at this class, so FreeAll runs TObjectList's own FreeItem
// and Clear, not a subclass's overrides.
TObjectList::~TObjectList() { FreeAll(); }

void TObjectList::Error() const { throw EListError("Error"); }

TObject* TObjectList::Get(int Index) const {
  if (Index < 0 || Index >= FCount) Error();
  return FItems[Index];
}

void TObjectList::Put(int Index, TObject* Item) {
  if (Index < 0 || Index >= FCount) Error();
  FItems[Index] = Item;
}

// From empty the capacity goes 0, 4, 8, 16, 32, then on by 16. SetCapacity raises when a step
// would pass MaxListItems.
void TObjectList::Grow() {
  int Step = FCapacity <= 4 ? 4 : FCapacity <= 8 ? 8 : 16;
  SetCapacity(FCapacity + Step);
}

int TObjectList::Add(TObject* Item) {
  if (FCount == FCapacity) Grow();
  FItems.push_back(Item);
  return FCount++;
}

void TObjectList::Insert(int Index, TObject* Item) {
  if (Index < 0 || Index > FCount) Error();
  if (FCount == FCapacity) Grow();
  FItems.insert(FItems.begin() + Index, Item);
  ++FCount;
}

int TObjectList::IndexOf(const TObject* Item) const {
  for (int I = 0; I < FCount; ++I)
    if (FItems[I] == Item) return I;
  return -1;
}

void TObjectList::Clear() {
  // The count must drop first: SetCapacity raises for a capacity below FCount.
  SetCount(0);
  SetCapacity(0);
}

void TObjectList::FreeItem(TObject* Item) {
  if (OwnsObjects) delete Item;
}

void TObjectList::FreeAll() {
  for (TObject* Item : FItems) FreeItem(Item);
  Clear();
}

TObject* TObjectList::First() const { return Get(0); }
TObject* TObjectList::Last() const { return Get(FCount - 1); }

TObject* TObjectList::Adjacent(const TObject* Item, bool Forward) const {
  if (!Item) return Forward ? First() : Last();
  // IndexOf is virtual, so a sorted list finds an item with an equal key, not necessarily Item
  // itself.
  int Index = IndexOf(Item);
  if (Index < 0) throw EListError("tObject " + ClassNameOf(Item) + " not in item list");
  Index += Forward ? 1 : -1;
  return Index >= 0 && Index < FCount ? FItems[Index] : nullptr;
}

void TObjectList::SetCapacity(int NewCapacity) {
  if (NewCapacity == FCapacity) return;
  if (NewCapacity < FCount || NewCapacity > MaxListItems) Error();
  FCapacity = NewCapacity;
  // Only zero gives the vector's memory back; other values just set the limit at which Add and
  // Insert call Grow.
  if (NewCapacity == 0) std::vector<TObject*>().swap(FItems);
}

void TObjectList::SetCount(int NewCount) {
  if (NewCount < 0 || NewCount > MaxListItems) Error();
  if (NewCount > FCapacity) SetCapacity(NewCount);
  FItems.resize(NewCount, nullptr);
  FCount = NewCount;
}

// Low ends at the insert position. With dupAccept and keys 10, 20, 20, 30, seeking 20 hits index
// 1, goes left to index 0, and ends with Low at 1, the first 20.
bool TSortedObjectList::Search(const TObject* Key, int& Index) const {
  int Low = 0, High = Count() - 1;
  bool Found = false;
  while (Low <= High) {
    int Middle = (Low + High) / 2;
    int Compared = Compare(KeyOf(Get(Middle)), Key);
    if (Compared < 0) {
      Low = Middle + 1;
    } else {
      High = Middle - 1;
      if (Compared == 0) {
        // Under the other policies, setting Low to Middle passes High and ends the loop on the
        // match.
        Found = true;
        // Accepting duplicates, go on left to the first equal item.
        if (Duplicates != dupAccept) Low = Middle;
      }
    }
  }
  Index = Low;
  return Found;
}

void TSortedObjectList::Put(int, TObject*) { throw EListError("Cannot <Put> an Object in a sorted list!"); }

int TSortedObjectList::InsertSorted(TObject* Item) {
  int Position;
  if (Search(KeyOf(Item), Position)) {
    if (Duplicates == dupIgnore) return -1;
    if (Duplicates == dupError) throw EListError("Duplicate Object index");
  }
  // The qualified call bypasses the override of Insert, which would come back here without end.
  TObjectList::Insert(Position, Item);
  return Position;
}

int TSortedObjectList::Add(TObject* Item) { return InsertSorted(Item); }

void TSortedObjectList::Insert(int, TObject* Item) { InsertSorted(Item); }

int TSortedObjectList::IndexOf(const TObject* Item) const {
  int Index;
  return Search(KeyOf(Item), Index) ? Index : -1;
}
