// The one depth-first walk below a folder, through the wide calls.
#include "FolderWalk.h"

#include <utility>

#include "LongPaths.h"
#include "SysUtils.h"

namespace {
bool IsDotEntry(const wchar_t* Name) { return Name[0] == L'.' && (!Name[1] || (Name[1] == L'.' && !Name[2])); }

// The longest path that Windows takes as the current folder, its trailing backslash not counted.
constexpr size_t MaxCurrentFolderLength = MAX_PATH - 2;

// The name as a message shows it, telling which file it is also beyond the ANSI code page.
std::string Shown(const std::wstring& Path) { return WideToAnsi(Path, TAnsiFallback::CodePoint); }
}  // namespace

TFolderWalk::TFolderWalk(const std::wstring& Root, TWalkOptions Options)
    : FOptions(Options), FPending(Root.empty() || Root.back() == L'\\' ? Root : Root + L'\\') {}

const std::wstring& TFolderWalk::Folder() const { return FPath.back().Folder; }

std::optional<TFolderWalk::TFolderId> TFolderWalk::FolderIdOf(const std::wstring& Folder) {
  TFileHandle Handle(CreateFileW(LongPathForm(Folder).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION Info;
  if (!Handle || !GetFileInformationByHandle(Handle.Get(), &Info)) return std::nullopt;
  return TFolderId{Info.dwVolumeSerialNumber, Info.nFileIndexHigh, Info.nFileIndexLow};
}

// A folder that is gone has nothing to drop; one that is there but cannot be listed (access
// denied) would drop its files without a word, unless the walk is told to take it as empty.
void TFolderWalk::CheckListingEnd(const std::wstring& Folder) const {
  const DWORD Error = GetLastError();
  if (Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND || Error == ERROR_NO_MORE_FILES) return;
  if (FOptions.UnlistableIsEmpty) return;
  throw EInOutError("The folder \"" + Shown(Folder) + "\" cannot be listed: " + SysErrorMessage(Error));
}

void TFolderWalk::OpenLevel(std::wstring Folder) {
  TLevel& Level = FPath.emplace_back();
  Level.Folder = std::move(Folder);
  Level.Find = TFindHandle(FindFirstFileW(LongPathForm(Level.Folder + L"*.*").c_str(), &Level.Data));
  Level.HasData = static_cast<bool>(Level.Find);
  if (!Level.HasData) CheckListingEnd(Level.Folder);
}

bool TFolderWalk::LeadsBack(const std::wstring& Folder) {
  TErrorModeScope ErrorMode;
  const std::optional<TFolderId> Id = FolderIdOf(Folder);
  if (!Id) return false;
  for (TLevel& Level : FPath) {
    if (!Level.Id) Level.Id = FolderIdOf(Level.Folder);
    if (*Level.Id == Id) return true;
  }
  return false;
}

bool TFolderWalk::Next() {
  TErrorModeScope ErrorMode;
  // Made only where the walk moves: making a folder current is a costly call.
  std::optional<TCurrentDirScope> Restore;
  if (FPending) {
    if (FOptions.MakeFoldersCurrent) {
      // Checked here, not left to the call, which Wine passes where Windows refuses it.
      if (FPending->size() > MaxCurrentFolderLength + 1)
        throw EInOutError("The path of \"" + Shown(FPending->substr(0, FPending->size() - 1)) + "\" is longer than " +
                          std::to_string(MaxCurrentFolderLength) + " characters; it cannot be made the current folder");
      Restore.emplace();
      if (!SetCurrentDirectoryW(FPending->c_str()))
        throw EInOutError("Cannot make \"" + Shown(*FPending) + "\" the current folder. " + SysErrorMessage(GetLastError()));
    }
    OpenLevel(*std::exchange(FPending, std::nullopt));
  }
  while (!FPath.empty()) {
    TLevel& Level = FPath.back();
    if (!Level.HasData) {
      FPath.pop_back();
      continue;
    }
    FEntry = Level.Data;
    Level.HasData = FindNextFileW(Level.Find.Get(), &Level.Data);
    if (!Level.HasData) CheckListingEnd(Level.Folder);
    if (!IsDotEntry(FEntry.cFileName)) return true;
  }
  return false;
}

bool TFolderWalk::Enter() {
  if (FOptions.MaxDepth && Depth() >= *FOptions.MaxDepth)
    throw EInOutError("\"" + Shown(Path()) + "\" lies more than " + std::to_string(*FOptions.MaxDepth) +
                      " folders deep below the start folder; the walk does not go that deep");
  if ((FEntry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && LeadsBack(Path())) return false;
  FPending = Path() + L'\\';
  return true;
}
