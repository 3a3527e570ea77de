// The reader component: properties, opening and forgetting the archive, the sorted view, and
// the per-entry services. The directory read itself is in ZipDirectory.cpp.
#include "ZipReader.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include "FileUtils.h"
#include "LongPaths.h"
#include "Forms.h"
#include "ScopeExit.h"

namespace {

// The delimiter stays on the result: "C:\Zips\?" gives "C:\Zips\" and "C:?" gives "C:".
std::string FolderOf(const std::string& Path) {
  const int Slash = LastDelimiter("\\:", Path);
  return Path.substr(0, Slash + 1);
}

// The file-open dialog of SetZipName; false when cancelled.
bool AskForArchive(const std::string& Hint, std::string& Chosen) {
  std::string Folder = FolderOf(Hint);
  if (Folder.empty() || !DirectoryExists(Folder)) Folder = "C:\\";
  // Has to start with a NUL, because the dialog takes the buffer's text as the initial file name
  // before it writes the choice there.
  char File[MAX_PATH] = "";
  // Pairs of label and pattern. The list ends at two NULs: the last one written out and the
  // literal's own terminator.
  static const char Filter[] = "Zip Files (*.ZIP)\0*.zip\0SFX Files (*.EXE)\0*.exe\0All Files (*.*)\0*.*\0";
  OPENFILENAMEA Dialog = {};
  Dialog.lStructSize = sizeof(Dialog);
  Dialog.hwndOwner = Application.Handle();
  Dialog.lpstrFilter = Filter;
  Dialog.lpstrFile = File;
  Dialog.nMaxFile = sizeof(File);
  Dialog.lpstrInitialDir = Folder.c_str();
  Dialog.lpstrTitle = "Open a Zip File";
  Dialog.Flags = OFN_HIDEREADONLY;
  if (!GetOpenFileNameA(&Dialog)) return false;
  Chosen = File;
  return true;
}

// The start folder can be selected only once the dialog's window exists, hence the wait for
// BFFM_INITIALIZED. TRUE says that Start points to path text and not to an item list.
int CALLBACK StartBrowseAt(HWND Wnd, UINT Message, LPARAM, LPARAM Start) {
  if (Message == BFFM_INITIALIZED) SendMessageA(Wnd, BFFM_SETSELECTIONA, TRUE, Start);
  return 0;
}

// The folder-selection dialog of SetDestDir, allowing a new folder; false when cancelled.
bool AskForFolder(const std::string& Start, std::string& Chosen) {
  BROWSEINFOA Info = {};
  Info.hwndOwner = Application.Handle();
  Info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  Info.lpfn = StartBrowseAt;
  Info.lParam = reinterpret_cast<LPARAM>(Start.c_str());
  LPITEMIDLIST Item = SHBrowseForFolderA(&Info);
  if (!Item) return false;
  char Path[MAX_PATH] = "";
  const bool Got = SHGetPathFromIDListA(Item, Path);
  // The shell allocated the item list for the caller to free, so it is freed before Got is looked
  // at, on success and failure alike.
  CoTaskMemFree(Item);
  if (!Got) return false;
  Chosen = Path;
  return true;
}

}  // namespace

TZipReader::TZipReader() = default;

TZipReader::~TZipReader() { ClearArchive(); }

// A name differing only in case counts as the same and keeps the loaded directory. A trailing "?"
// asks the user, starting in the folder before it; cancelling throws before any member has
// changed. The new archive is not opened here.
void TZipReader::SetZipName(const std::string& Value) {
  if (AnsiCompareText(Value, FZipName) == 0) return;
  std::string Name = Value;
  if (!Value.empty() && Value.back() == '?' && !AskForArchive(Value, Name))
    throw EUserCanceled("User canceled setting zip file name.");
  FZipName = Name;
  FreeEntries();
  ArchiveDate = 0;
  EndCentral.Clear();
  // Dropped even under KeepZipOpen: OpenArchive opens a file only when there is no stream, and
  // would go on reading the old one.
  ArchiveStream.reset();
  Rebuilt = false;
}

void TZipReader::SetDestDir(const std::string& Value) {
  std::string Dir = Value;
  if (Value == "?") {
    std::string Start = FDestDir;
    if (!DirectoryExists(Start + "\\")) Start = GetCurrentDir();
    if (!AskForFolder(Start, Dir)) throw EUserCanceled("User canceled Set Desination Directory");
  }
  // Kept without the closing backslash, "C:\Out\" as "C:\Out", whereas SetRootDir keeps its folder
  // with one.
  if (!Dir.empty() && Dir.back() == '\\') Dir.pop_back();
  FDestDir = Dir;
}

void TZipReader::SetRootDir(const std::string& Value) {
  FRootDir = (Value.empty() || Value.back() == '\\') ? Value : Value + '\\';
}

// The file may have changed while it was closed, so a date other than ArchiveDate has the
// directory read again. References to entries taken before this call may be stale after it.
void TZipReader::OpenArchive() {
  if (!ArchiveStream) ArchiveStream = std::make_unique<TLFNFileStream>(FZipName, fmOpenRead | fmShareDenyWrite);
  if (!Entries || FileDate(*ArchiveStream) != ArchiveDate) ReadDirectory();
}

// Entries and EndCentral stay, so names, dates and loaded comments are still served with the file
// closed.
void TZipReader::CloseArchive() {
  if (!KeepZipOpen) ArchiveStream.reset();
}

void TZipReader::ClearArchive() {
  ArchiveStream.reset();
  FreeEntries();
  EndCentral.Clear();
  Rebuilt = false;
  ArchiveDate = 0;
  DiskCount = 1;
  SetMultiMode(mmNone);
  FZipName.clear();
}

// SortedEntries points into either FView or Entries, so it is cleared along with them; the view
// goes first because it only borrows the entries.
void TZipReader::FreeEntries() {
  FView.reset();
  SortedEntries = nullptr;
  Entries.reset();
  RepeatedRecords.clear();
  FOffsetShift = 0;
}

// Indexes handed out under the former mode may mean other entries afterwards.
void TZipReader::ApplySortMode(TZipSortMode Mode) {
  FView.reset();
  if (Mode == ByNone) {
    SortedEntries = Entries.get();
  } else {
    FView = std::make_unique<TSortedZip>(TSortedObjectList::dupAccept);
    // Set before the first Add, since Compare orders the entries by it.
    FView->SortMode = Mode;
    // Entries owns the objects; an owning view would delete them a second time.
    FView->OwnsObjects = false;
    if (Entries) FView->SetCapacity(Entries->Count());
    for (int I = 0; Entries && I < Entries->Count(); ++I) FView->Add(Entries->Entry(I));
    SortedEntries = FView.get();
  }
  SortMode = Mode;
}

int TZipReader::GetEntryCount() const { return Entries ? Entries->Count() : 0; }

// The count comes from Entries and the lookup from SortedEntries, which list the same entries in
// different orders. With no directory loaded the count is 0 and every index throws.
TZipHeaderInfo& TZipReader::CheckedEntry(int Index) const {
  if (Index < 0 || Index >= GetEntryCount()) throw EListError("Index " + IntToStr(Index) + " is out of range");
  return *SortedEntries->Entry(Index);
}

std::string TZipReader::GetEntryName(int Index) const { return CheckedEntry(Index).FileName(); }

TDateTime TZipReader::GetEntryDateTime(int Index) const {
  TDateTime Result = 0;
  // A stored date that cannot be converted is answered as the present time.
  return DosDateTimeToDateTime(CheckedEntry(Index).FileDateTime, Result) ? Result : Now();
}

std::string TZipReader::ReadCommentAt(int64_t Position, int Length) {
  std::string Comment(Length, '\0');
  ArchiveStream->SetPosition(Position);
  ArchiveStream->ReadBuffer(Comment.data(), Length);
  return Comment;
}

// Loads the comment from the central record on first use and keeps it in the entry for later
// calls.
std::string TZipReader::GetEntryComment(int Index) {
  const TZipHeaderInfo& Listed = CheckedEntry(Index);
  if (Listed.FileCommentLength == 0) return {};
  if (Listed.FileComment) return *Listed.FileComment;
  std::string Comment;
  {
    // Closed again however the read ends, unless KeepZipOpen says otherwise.
    TScopeExit Close([this] { CloseArchive(); });
    OpenArchive();
    // Opening may have read the directory again.
    const TZipHeaderInfo& Entry = CheckedEntry(Index);
    uint8_t Raw[CentralHeaderBytes];
    ArchiveStream->SetPosition(Entry.CentralOffset);
    ArchiveStream->ReadBuffer(Raw, CentralHeaderBytes);
    // The lengths come from the record itself, as the name in memory may differ in length from the
    // stored one. A record at 1000 with a 9-byte name and 20 extra bytes has its extra field at
    // 1055 and its comment at 1075.
    const int64_t ExtraAt = Entry.CentralOffset + CentralHeaderBytes + GetLE16(Raw + 28);
    const std::string Extra = ReadCommentAt(ExtraAt, GetLE16(Raw + 30));
    Comment = ReadCommentAt(ExtraAt + Extra.size(), GetLE16(Raw + 32));
    // The Unicode comment field, when it was made from this comment, holds its true characters.
    if (std::optional<std::string> Unicode = UnicodeExtraText(Extra, UnicodeCommentExtraId, Comment))
      Comment = WideToAnsi(Utf8ToWide(*Unicode));
  }
  // SetEntryComment marks the archive as modified, but loading a comment is no edit, so the mark
  // is put back.
  const bool WasModified = EndCentral.Modified;
  SetEntryComment(Index, Comment);
  EndCentral.Modified = WasModified;
  return Comment;
}

void TZipReader::SetEntryComment(int Index, const std::string& Comment) {
  TZipHeaderInfo& Entry = CheckedEntry(Index);
  // A comment not loaded yet is not the empty one.
  if (Entry.FileComment ? *Entry.FileComment == Comment : !Entry.HasComment() && Comment.empty()) return;
  Entry.SetComment(Comment.empty() ? std::nullopt : std::optional<std::string>(Comment));
  EndCentral.Modified = true;
}

std::string TZipReader::GetArchiveComment() {
  if (EndCentral.ZipCommentLength == 0) return {};
  if (EndCentral.ZipComment) return *EndCentral.ZipComment;
  std::string Comment;
  {
    // Closed again however the read ends, unless KeepZipOpen says otherwise.
    TScopeExit Close([this] { CloseArchive(); });
    OpenArchive();
    // Position and length are read after OpenArchive, which may have read the end record anew.
    Comment = ReadCommentAt(EndCentral.ZipCommentPos, EndCentral.ZipCommentLength);
  }
  const bool WasModified = EndCentral.Modified;
  SetArchiveComment(Comment);
  EndCentral.Modified = WasModified;
  return Comment;
}

void TZipReader::SetArchiveComment(const std::string& Comment) {
  if (EndCentral.ZipComment ? *EndCentral.ZipComment == Comment : !EndCentral.HasComment() && Comment.empty()) return;
  EndCentral.ZipComment = Comment.empty() ? std::nullopt : std::optional<std::string>(Comment);
  EndCentral.ZipCommentLength = static_cast<uint16_t>(Comment.size());
  EndCentral.Modified = true;
}

// Stream must stand at the start of the entry's data. The keys are left advanced past the header,
// ready for the data that follows. Each call takes another 12 off CompressedSize, 112 becoming
// 100, so another try at the same entry needs the size and the position restored first.
uint8_t TZipReader::DecryptHeader(const std::string& Key, TStream& Stream) {
  uint8_t Header[EncryptionHeaderBytes];
  // A short header would decide the check on stale bytes.
  if (Stream.Read(Header, EncryptionHeaderBytes) != EncryptionHeaderBytes)
    throw EFatalUnzipError("Premature end of file reached");
  WorkEntry.CompressedSize -= EncryptionHeaderBytes;
  InitKeys(Key);
  DecryptBuffer(Header, EncryptionHeaderBytes);
  return Header[EncryptionHeaderBytes - 1];
}

// Answers 0 when the system gives no time. OpenArchive compares the result for exact equality with
// ArchiveDate, so both must come from this conversion.
TDateTime TZipReader::FileDate(TLFNFileStream& Stream) {
  FILETIME Written = {};
  TDateTime Result = 0;
  if (GetFileTime(Stream.GetHandle(), nullptr, nullptr, &Written)) FileTimeToDateTime(Written, Result);
  return Result;
}
