// Class library of the platform layer: string lists and streams.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Handles.h"
#include "SysUtils.h"

// Base of objects that a list may own: freed through the virtual destructor.
class TObject {
 public:
  virtual ~TObject() = default;
};

// Base of objects that take over the settings of another object of their kind.
class TPersistent : public TObject {
 public:
  // EConvertError "Cannot assign a <Source's class> to a <this class>" unless an override
  // takes Source.
  virtual void Assign(const TPersistent& Source);

 protected:
  virtual std::string ClassName() const { return "TPersistent"; }
};

// A list of strings, each with an object pointer. The list owns the objects given to it with
// AddOwnedObject (freed with their string); other objects it only points at.
// Sorted lists keep their order on Add and answer Find by binary search.
class TStringList {
 public:
  enum TDuplicates { dupIgnore, dupAccept, dupError };
  // Negative, 0 or positive as A sorts before, with or after B.
  using TCompare = std::function<int(const std::string& A, const std::string& B)>;

  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& operator[](int Index) const { return FItems[CheckIndex(Index)].Text; }
  const std::string& Strings(int Index) const { return (*this)[Index]; }
  void SetString(int Index, std::string S);
  void* Objects(int Index) const { return FItems[CheckIndex(Index)].Object; }
  void SetObject(int Index, void* Object) { FItems[CheckIndex(Index)].Object = Object; }

  int Add(std::string S) { return AddObject(std::move(S), nullptr); }
  int AddObject(std::string S, void* Object);
  // Passes Object to the list, also when a sorted list ignores the duplicate string (it is then freed).
  int AddOwnedObject(std::string S, std::unique_ptr<TObject> Object);
  void Insert(int Index, std::string S, void* Object = nullptr);
  void Delete(int Index);
  void Clear() { FItems.clear(); }
  void Assign(const TStringList& Source) { FItems = Source.FItems; }

  int IndexOf(const std::string& S) const;
  // Sorted lists only: the index of S, or where it would be inserted.
  bool Find(const std::string& S, int& Index) const;

  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TDuplicates Duplicates = dupIgnore;
  bool CaseSensitive = false;
  // The caller's order in place of the locale's (CaseSensitive is then not used); a sorted list
  // is sorted again.
  void SetCompare(TCompare Compare);
  void Sort();

  // Lines separated by CR LF; reading also accepts a lone CR or LF.
  std::string Text() const;
  void SetText(const std::string& Text);
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;

 private:
  struct TItem {
    std::string Text;
    void* Object;
    std::shared_ptr<TObject> Owned;  // Object itself when the list owns it; shared by copies of the list
  };
  int CheckIndex(int Index) const;
  int CompareStrings(const std::string& A, const std::string& B) const;
  int AddItem(TItem Item);

  std::vector<TItem> FItems;
  bool FSorted = false;
  TCompare FCompare;
};

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
 public:
  virtual ~TStream() = default;
  // Read and Write move up to Count bytes and answer how many moved; fewer only at the end of
  // the data (Read) or of the room (Write). A failure of the system raises a stream error with its reason.
  virtual int32_t Read(void* Buffer, int32_t Count) = 0;
  virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
  // The new position; a position that cannot be reached raises EStreamError.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual void SetSize(int64_t NewSize) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
  int64_t Size();
  // All or nothing: a short transfer raises EReadError or EWriteError.
  void ReadBuffer(void* Buffer, int32_t Count);
  void WriteBuffer(const void* Buffer, int32_t Count);
  // Copies exactly Count bytes from Source's position (none when Count is 0); EReadError when
  // Source ends before.
  void CopyFrom(TStream& Source, int64_t Count);
};

// Errors name the stream by Name when it has one.
class THandleStream : public TStream {
 public:
  explicit THandleStream(HANDLE Handle, std::string Name = "") : FHandle(Handle), FName(std::move(Name)) {}
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  HANDLE Handle() const { return FHandle; }

 protected:
  HANDLE FHandle;
  std::string FName;
};

// Open modes: one access value combined with one share value, or fmCreate or fmCreateNew alone.
constexpr uint16_t fmCreate = 0xFFFF;
// A file made only where no file of its name is (ERROR_FILE_EXISTS otherwise), for writing,
// unshared, and renamed or deleted through its handle: a name that a caller made its own by
// creating it stays its own.
constexpr uint16_t fmCreateNew = 0xFFFE;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

// A file opened by name; fails with EFCreateError or EFOpenError naming the file. Both forms go
// through the wide calls, so a path over MAX_PATH opens too.
class TFileStream : public THandleStream {
 public:
  TFileStream(const std::string& FileName, uint16_t Mode);
  TFileStream(const std::wstring& FileName, uint16_t Mode);
  // Takes over File, opened by the caller as FileName.
  TFileStream(TFileHandle File, const std::wstring& FileName);
  const std::string& FileName() const { return FName; }

 private:
  TFileStream(const std::wstring& WideName, std::string FileName, uint16_t Mode);

  TFileHandle FOwned;
};

class TMemoryStream : public TStream {
 public:
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  const std::vector<uint8_t>& Bytes() const { return FBytes; }
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);

 private:
  std::vector<uint8_t> FBytes;
  int64_t FPosition = 0;
};
