// The ZIP engine's object lists: an array of object references that by default owns (frees) its
// objects, and a sorted form with a comparison of its subclass, binary search and a duplicate policy.
#pragma once
#include <memory>
#include <vector>

#include "Classes.h"

constexpr int MaxListItems = 65534;

class TObjectList {
 public:
  TObjectList() = default;
  virtual ~TObjectList();
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;

  // When True, FreeItem frees what it is given, so FreeAll and the destructor free every item.
  // A second view over objects owned by another list sets it to False.
  bool OwnsObjects = true;

  int Count() const { return FCount; }
  int Capacity() const { return FCapacity; }
  TObject* Get(int Index) const;
  template <typename T>
  T* GetAs(int Index) const {
    return static_cast<T*>(Get(Index));
  }
  // Replaces the reference without freeing the old object.
  virtual void Put(int Index, TObject* Item);
  // Answers the position of Item, or -1 when a sorted list ignored it as a duplicate (the
  // caller still owns it then).
  virtual int Add(TObject* Item);
  // Add for an owning list: the list takes Item only when it stored it; a refused or ignored
  // Item stays with the caller.
  template <typename T>
  int AddOwned(std::unique_ptr<T>& Item) {
    int Index = Add(Item.get());
    if (Index >= 0) Item.release();
    return Index;
  }
  virtual void Insert(int Index, TObject* Item);
  virtual int IndexOf(const TObject* Item) const;
  // Empties the list and releases the array; the objects are not freed.
  virtual void Clear();
  virtual void FreeItem(TObject* Item);
  void FreeAll();
  virtual TObject* First() const;
  virtual TObject* Last() const;
  // The item after (Forward) or before Item, nil past either end; nil Item gives First or Last.
  virtual TObject* Adjacent(const TObject* Item, bool Forward) const;

  void SetCapacity(int NewCapacity);
  // New slots hold nil; a smaller count drops references without freeing the objects.
  void SetCount(int NewCount);

 protected:
  [[noreturn]] virtual void Error() const;
  // Capacity in steps of 4, 8, then 16.
  virtual void Grow();

 private:
  // Invariant: 0 <= FCount <= FCapacity <= MaxListItems; FItems.size() == FCount. The storage
  // itself grows geometrically so that filling a large list stays linear.
  std::vector<TObject*> FItems;
  int FCount = 0;
  int FCapacity = 0;
};

class TSortedObjectList : public TObjectList {
 public:
  enum TDuplicates : uint8_t { dupIgnore = 0, dupAccept = 1, dupError = 2 };
  explicit TSortedObjectList(TDuplicates Duplicates) : Duplicates(Duplicates) {}

  TDuplicates Duplicates;

  // The key an item is sorted by: the item itself unless a subclass maps it.
  virtual const TObject* KeyOf(const TObject* Item) const { return Item; }
  // Negative when Key1 sorts before Key2, 0 when equal, positive after.
  virtual int Compare(const TObject* Key1, const TObject* Key2) const = 0;
  // True when an item with an equal key exists; Index receives the insert position (the first
  // of equal items when duplicates are accepted).
  virtual bool Search(const TObject* Key, int& Index) const;

  // Refused: a sorted list decides positions itself.
  void Put(int Index, TObject* Item) override;
  int Add(TObject* Item) override;
  // Index is ignored: the position comes from Search.
  void Insert(int Index, TObject* Item) override;
  // The position of an item with an equal key, or -1.
  int IndexOf(const TObject* Item) const override;

 private:
  int InsertSorted(TObject* Item);
};
