// Class library of the platform layer: string lists and streams over Win32 files.
#include "Classes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "LongPaths.h"

// Holds lists of strings with attached objects, and moves bytes between memory, files and other
// streams. A list passes each comparison through CompareStrings and each Add through AddItem, so
// sorting, lookup and the handling of duplicates follow one order. The base stream builds its size
// query, all-or-nothing transfers and copying on the virtual Read, Write and Seek of its
// descendants. File streams add only opening and ownership of the handle to the handle stream, and
// turn a failed system call into an exception with the system's reason. Loading and saving of
// lists and memory streams go through file streams.
void TPersistent::Assign(const TPersistent& Source) {
  throw EConvertError("Cannot assign a " + Source.ClassName() + " to a " + ClassName());
}

// Gives the index back so that callers can check and subscript in one expression.
int TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", Index));
  return Index;
}

// A caller's function takes precedence; CaseSensitive only chooses between the two locale
// comparisons.
int TStringList::CompareStrings(const std::string& A, const std::string& B) const {
  if (FCompare) return FCompare(A, B);
  return CaseSensitive ? AnsiCompareStr(A, B) : AnsiCompareText(A, B);
}

void TStringList::SetCompare(TCompare Compare) {
  FCompare = std::move(Compare);
  if (FSorted) Sort();
}

void TStringList::SetString(int Index, std::string S) {
  if (FSorted) throw EListError("Operation not allowed on sorted list");
  FItems[CheckIndex(Index)].Text = std::move(S);
}

// An unsorted list appends. In a sorted one Find sets Index even when it finds nothing: adding "b"
// to "a", "c" gives 1. With dupAccept the new string goes before its equals. A string that is
// ignored returns the index of the one present, and an object owned by Item is freed with it.
int TStringList::AddItem(TItem Item) {
  int Index = Count();
  if (FSorted && Find(Item.Text, Index)) {
    if (Duplicates == dupIgnore) return Index;
    if (Duplicates == dupError) throw EListError("String list does not allow duplicates");
  }
  FItems.insert(FItems.begin() + Index, std::move(Item));
  return Index;
}

int TStringList::AddObject(std::string S, void* Object) { return AddItem(TItem{std::move(S), Object, nullptr}); }

// The object is entered twice: as the plain pointer that Objects returns and as the shared owner
// that frees it when the last copy of the list lets go. SetObject replaces only the first.
int TStringList::AddOwnedObject(std::string S, std::unique_ptr<TObject> Object) {
  TObject* Raw = Object.get();
  return AddItem(TItem{std::move(S), Raw, std::move(Object)});
}

void TStringList::Insert(int Index, std::string S, void* Object) {
  if (FSorted) throw EListError("Operation not allowed on sorted list");
  // Index may equal Count, which appends; CheckIndex would refuse that.
  if (Index < 0 || Index > Count()) throw EListError(Format("List index out of bounds (%d)", Index));
  FItems.insert(FItems.begin() + Index, TItem{std::move(S), Object, nullptr});
}

void TStringList::Delete(int Index) { FItems.erase(FItems.begin() + CheckIndex(Index)); }

int TStringList::IndexOf(const std::string& S) const {
  if (FSorted) {
    int Index;
    return Find(S, Index) ? Index : -1;
  }
  for (int I = 0; I < Count(); ++I)
    if (CompareStrings(FItems[I].Text, S) == 0) return I;
  return -1;
}

// Needs the items in the order of CompareStrings. For "b" in "a", "b", "b", "c", the middle 1
// matches and High becomes 0, then the middle 0 is smaller and Low becomes 1, the first "b".
// Without a match Low ends at the place for insertion, which is Count when all items are smaller.
bool TStringList::Find(const std::string& S, int& Index) const {
  int Low = 0, High = Count() - 1;
  bool Found = false;
  while (Low <= High) {
    int Middle = (Low + High) / 2;
    int Compared = CompareStrings(FItems[Middle].Text, S);
    if (Compared < 0) {
      Low = Middle + 1;
    } else {
      High = Middle - 1;
      // Keep searching left so that the first of equal strings is found.
      if (Compared == 0) Found = true;
    }
  }
  Index = Low;
  return Found;
}

void TStringList::SetSorted(bool Value) {
  if (Value && !FSorted) Sort();
  FSorted = Value;
}

// The sort is stable: strings that compare equal, such as those differing only in case, keep their
// order.
void TStringList::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const TItem& A, const TItem& B) { return CompareStrings(A.Text, B.Text) < 0; });
}

std::string TStringList::Text() const {
  std::string Result;
  for (const TItem& Item : FItems) Result += Item.Text + "\r\n";
  return Result;
}

// CR LF counts as one line end and an empty line is kept: "a", CR LF, LF, "b" gives three items,
// the second empty. A line end at the very end adds no item, so what Text wrote comes back with
// the same count. Lines pass through Add, so a sorted list reorders them and applies Duplicates.
void TStringList::SetText(const std::string& Text) {
  Clear();
  size_t Pos = 0;
  while (Pos < Text.size()) {
    size_t End = Text.find_first_of("\r\n", Pos);
    if (End == std::string::npos) End = Text.size();
    Add(Text.substr(Pos, End - Pos));
    Pos = End;
    if (Pos < Text.size() && Text[Pos] == '\r') ++Pos;
    if (Pos < Text.size() && Text[Pos] == '\n') ++Pos;
  }
}

void TStringList::LoadFromFile(const std::string& FileName) {
  TMemoryStream Stream;
  // The file is read completely before SetText clears the list, so a failed load leaves the old
  // items.
  Stream.LoadFromFile(FileName);
  SetText(std::string(Stream.Bytes().begin(), Stream.Bytes().end()));
}

void TStringList::SaveToFile(const std::string& FileName) const {
  TFileStream Stream(FileName, fmCreate);
  std::string Content = Text();
  Stream.WriteBuffer(Content.data(), static_cast<int32_t>(Content.size()));
}

// Finds the end by moving there and back; an exception from a later Seek can leave the position
// changed.
int64_t TStream::Size() {
  int64_t Saved = Seek(0, soCurrent);
  int64_t End = Seek(0, soEnd);
  Seek(Saved, soBeginning);
  return End;
}

void TStream::ReadBuffer(void* Buffer, int32_t Count) {
  // A Count of 0 makes no call, so the data pointer of an empty vector, which may be null, is
  // never passed on.
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

// Copying 600 KB takes chunks of 256, 256 and 88 KB. When Source ends early, the chunks before the
// short one have already been written.
void TStream::CopyFrom(TStream& Source, int64_t Count) {
  constexpr int32_t ChunkBytes = 256 * 1024;
  std::vector<uint8_t> Chunk(static_cast<size_t>(std::clamp<int64_t>(Count, 0, ChunkBytes)));
  for (int64_t Left = Count; Left > 0;) {
    int32_t Bytes = static_cast<int32_t>(std::min<int64_t>(Left, ChunkBytes));
    Source.ReadBuffer(Chunk.data(), Bytes);
    WriteBuffer(Chunk.data(), Bytes);
    Left -= Bytes;
  }
}

// The system's reason for the failed call, with the stream's name when it has one.
template <typename TError>
[[noreturn]] static void RaiseStreamFailure(const char* What, const std::string& Name) {
  // Taken first, since building the message may make system calls that replace the code.
  DWORD Code = GetLastError();
  throw TError(std::string(What) + (Name.empty() ? " the stream" : " \"" + Name + "\"") + ". " + SysErrorMessage(Code), Code);
}

int32_t THandleStream::Read(void* Buffer, int32_t Count) {
  DWORD Done = 0;
  // A negative count would turn into a huge unsigned one in the cast below.
  if (Count <= 0) return 0;
  if (!ReadFile(FHandle, Buffer, static_cast<DWORD>(Count), &Done, nullptr)) RaiseStreamFailure<EReadError>("Cannot read from", FName);
  return static_cast<int32_t>(Done);
}

int32_t THandleStream::Write(const void* Buffer, int32_t Count) {
  DWORD Done = 0;
  if (Count <= 0) return 0;
  if (!WriteFile(FHandle, Buffer, static_cast<DWORD>(Count), &Done, nullptr)) RaiseStreamFailure<EWriteError>("Cannot write to", FName);
  return static_cast<int32_t>(Done);
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  LARGE_INTEGER Distance, NewPos;
  Distance.QuadPart = Offset;
  // The values of TSeekOrigin equal FILE_BEGIN, FILE_CURRENT and FILE_END, so the cast needs no
  // table.
  if (!SetFilePointerEx(FHandle, Distance, &NewPos, static_cast<DWORD>(Origin))) RaiseStreamFailure<EStreamError>("Cannot seek in", FName);
  return NewPos.QuadPart;
}

// SetEndOfFile cuts or extends the file at the current position, hence the move there first.
// Afterwards a position of 500 stays when the file grows, but becomes 200 when it is cut to 200.
void THandleStream::SetSize(int64_t NewSize) {
  int64_t Saved = Position();
  Seek(NewSize, soBeginning);
  if (!SetEndOfFile(FHandle)) RaiseLastOSError("Stream size could not be set");
  Seek(std::min(Saved, NewSize), soBeginning);
}

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode)
    : TFileStream(AnsiToWide(FileName), FileName, Mode) {}

TFileStream::TFileStream(const std::wstring& FileName, uint16_t Mode)
    : TFileStream(FileName, WideToAnsi(FileName), Mode) {}

TFileStream::TFileStream(const std::wstring& WideName, std::string FileName, uint16_t Mode)
    : THandleStream(INVALID_HANDLE_VALUE, std::move(FileName)) {
  // The base was built with an invalid handle because FOwned does not exist until the base is
  // complete. FOwned closes the file; FHandle only refers to it.
  FOwned.Reset(OpenFileLong(WideName, Mode));
  if (!FOwned) {
    const DWORD Code = GetLastError();
    const std::string Reason = SysErrorMessage(Code);
    if (Mode == fmCreate || Mode == fmCreateNew)
      throw EFCreateError("Cannot create file \"" + FName + "\". " + Reason, Code);
    throw EFOpenError("Cannot open file \"" + FName + "\". " + Reason, Code);
  }
  FHandle = FOwned.Get();
}

// The base is initialized before FOwned, so the handle is read from File before File is moved
// from.
TFileStream::TFileStream(TFileHandle File, const std::wstring& FileName)
    : THandleStream(File.Get(), WideToAnsi(FileName)), FOwned(std::move(File)) {}

int32_t TMemoryStream::Read(void* Buffer, int32_t Count) {
  // Negative when a Seek went past the end; the clamp then makes the read return 0 and leaves the
  // position alone.
  int64_t Available = static_cast<int64_t>(FBytes.size()) - FPosition;
  int32_t Bytes = static_cast<int32_t>(std::clamp<int64_t>(Available, 0, std::max(Count, 0)));
  if (Bytes > 0) std::memcpy(Buffer, FBytes.data() + FPosition, Bytes);
  FPosition += Bytes;
  return Bytes;
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  // Writing past the end fills the gap with zeros: 4 bytes at position 10 of an empty stream make
  // 14 bytes.
  if (FPosition + Count > static_cast<int64_t>(FBytes.size())) FBytes.resize(FPosition + Count);
  std::memcpy(FBytes.data() + FPosition, Buffer, Count);
  FPosition += Count;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : static_cast<int64_t>(FBytes.size());
  // Positions past the end are accepted, and a refused seek keeps the old position.
  if (Base + Offset < 0) throw EStreamError(Format("Seek error: position %lld is before the start", Base + Offset));
  FPosition = Base + Offset;
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  FBytes.resize(static_cast<size_t>(std::max<int64_t>(NewSize, 0)));
  FPosition = std::min<int64_t>(FPosition, NewSize);
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
  FBytes.resize(static_cast<size_t>(File.Size()));
  File.ReadBuffer(FBytes.data(), static_cast<int32_t>(FBytes.size()));
  FPosition = 0;
}

// Writes the whole content whatever the current position, and does not move it.
void TMemoryStream::SaveToFile(const std::string& FileName) {
  TFileStream File(FileName, fmCreate);
  File.WriteBuffer(FBytes.data(), static_cast<int32_t>(FBytes.size()));
}
