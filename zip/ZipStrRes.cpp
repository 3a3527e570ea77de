// String tables of the engine's own resource format.
#include "ZipStrRes.h"

#include <cstring>

namespace {
const char StringTableType[] = "S_StringTable";

// Table objects by name, compared without regard to case.
TStringList& StringTableCache() {
  static TStringList Cache = [] {
    TStringList List;
    List.SetSorted(true);
    return List;
  }();
  return Cache;
}
}  // namespace

TS_StringResource::TS_StringResource(const std::string& ResourceName) {
  if (!ResourceName.empty()) LoadTable(ResourceName);
}

TS_StringResource::~TS_StringResource() { FreeTable(); }

void TS_StringResource::LoadTable(const std::string& Name) {
  HMODULE Module = ThisModule();
  HRSRC Resource = FindResourceA(Module, Name.c_str(), StringTableType);
  if (!Resource) throw Exception("No such string resource: " + Name);
  FResourceHandle = LoadResource(Module, Resource);
  if (!FResourceHandle) throw EOutOfResources("Cannot load string resource " + Name + ". " + SysErrorMessage(GetLastError()));
  FTableBytes = SizeofResource(Module, Resource);
}

// Resources of a module stay mapped while it is loaded: there is nothing to release.
void TS_StringResource::FreeTable() {
  Unlock();
  FResourceHandle = nullptr;
  FTableBytes = 0;
}

void TS_StringResource::Lock() {
  const void* Data = FResourceHandle ? LockResource(FResourceHandle) : nullptr;
  if (!Data) throw EOutOfResources("Cannot lock string resource");
  FLockedTable = static_cast<const uint8_t*>(Data);
}

const uint8_t* TS_StringResource::FindEntry(int Id) const {
  const uint8_t* End = FLockedTable + FTableBytes;
  for (const uint8_t* Entry = FLockedTable; End - Entry >= 3 && NextEntry(Entry) <= End; Entry = NextEntry(Entry)) {
    int16_t EntryId;
    std::memcpy(&EntryId, Entry, sizeof(EntryId));
    if (EntryId == 0) return nullptr;
    if (EntryId == Id) return Entry;
  }
  return nullptr;
}

std::string TS_StringResource::GetString(int Id) {
  TTableLock Locked(*this);
  const uint8_t* Entry = FindEntry(Id);
  return Entry ? std::string(reinterpret_cast<const char*>(Entry + 3), Entry[2]) : std::string();
}

std::string LoadTableString(const std::string& TableName, int Id) {
  TStringList& Cache = StringTableCache();
  int Index;
  if (!Cache.Find(TableName, Index))
    Index = Cache.AddOwnedObject(TableName, std::make_unique<TS_StringResource>(TableName));
  return static_cast<TS_StringResource*>(Cache.Objects(Index))->GetString(Id);
}
