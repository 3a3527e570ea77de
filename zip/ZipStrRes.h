// String tables of the engine's own resource format ("S_StringTable" resources of this module),
// loaded on the first lookup of a table and kept until the library unloads.
#pragma once
#include <string>
#include <windows.h>

#include "Classes.h"

// One loaded table: entries of a 16-bit id, a length byte and the text, ended by id 0.
class TS_StringResource : public TObject {
 public:
  // An empty name gives an object without a table. Exception when this module has no such
  // table, EOutOfResources when it cannot be loaded.
  explicit TS_StringResource(const std::string& ResourceName);
  ~TS_StringResource() override;
  TS_StringResource(const TS_StringResource&) = delete;
  TS_StringResource& operator=(const TS_StringResource&) = delete;

  // The first entry's text with Id; empty when there is none (id 0 is never found).
  std::string GetString(int Id);

 private:
  // The lock of one lookup, undone also when the lookup fails.
  class TTableLock {
   public:
    explicit TTableLock(TS_StringResource& Owner) : FOwner(Owner) { FOwner.Lock(); }
    ~TTableLock() { FOwner.Unlock(); }
    TTableLock(const TTableLock&) = delete;
    TTableLock& operator=(const TTableLock&) = delete;

   private:
    TS_StringResource& FOwner;
  };

  void LoadTable(const std::string& Name);
  void FreeTable();
  void Lock();
  void Unlock() { FLockedTable = nullptr; }
  // The entry with Id, or nullptr at the end marker or the end of the resource's bytes.
  const uint8_t* FindEntry(int Id) const;
  const uint8_t* NextEntry(const uint8_t* Entry) const { return Entry + 3 + Entry[2]; }

  HGLOBAL FResourceHandle = nullptr;
  DWORD FTableBytes = 0;
  const uint8_t* FLockedTable = nullptr;
};

// The text Id of the table TableName, loading the table on its first use.
std::string LoadTableString(const std::string& TableName, int Id);
