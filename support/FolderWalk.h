// The one depth-first walk below a folder, giving its entries one at a time through the wide
// calls, so that neither a path longer than MAX_PATH nor a name beyond the ANSI code page stops it.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

#include "Handles.h"

struct TWalkOptions {
  // A folder that is there but cannot be listed raises EInOutError, so that its files are not
  // dropped without a word; with this set, its listing is taken as ended instead.
  bool UnlistableIsEmpty = false;
  // How many folders deep below the start the walk may enter; a deeper one raises EInOutError.
  std::optional<int> MaxDepth;
  // Each folder is made the current folder as the walk enters it, so one that cannot be made
  // current (the start folder too, and one whose path is longer than Windows takes for the
  // current folder) raises EInOutError. Next gives the caller's current folder back before it
  // returns, also when it raises.
  bool MakeFoldersCurrent = false;
};

class TFolderWalk {
 public:
  // Requires: Root is a full path when folders are made current. Nothing is read before Next.
  explicit TFolderWalk(const std::wstring& Root, TWalkOptions Options = {});
  TFolderWalk(const TFolderWalk&) = delete;
  TFolderWalk& operator=(const TFolderWalk&) = delete;

  // Steps to the next entry, "." and ".." passed over, in the file system's order; false when
  // the walk is complete. A folder that is gone lists nothing.
  bool Next();
  // Requires for the rest: Next answered true.
  const WIN32_FIND_DATAW& Entry() const { return FEntry; }
  bool IsFolder() const { return (FEntry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  // The entry's folder as the walk reached it, with its trailing backslash.
  const std::wstring& Folder() const;
  std::wstring Path() const { return Folder() + FEntry.cFileName; }
  // 0 for the entries of the start folder.
  int Depth() const { return static_cast<int>(FPath.size()) - 1; }
  // Requires: the entry is a folder. The walk goes on inside it, before the later entries of its
  // parent. A mounted volume or a folder linked on purpose is walked; only a link back to a
  // folder on the walk's own path is not (false), so that a cycle ends.
  bool Enter();

 private:
  // A folder as the file system knows it, whatever path leads there.
  struct TFolderId {
    DWORD VolumeSerial = 0, IndexHigh = 0, IndexLow = 0;
    bool operator==(const TFolderId&) const = default;
  };
  // One folder of the walk's path: its listing in progress, and its identity once asked for.
  struct TLevel {
    std::wstring Folder;  // with its trailing backslash
    TFindHandle Find;
    WIN32_FIND_DATAW Data{};
    bool HasData = false;  // Data holds an entry not yet given
    std::optional<std::optional<TFolderId>> Id;
  };
  static std::optional<TFolderId> FolderIdOf(const std::wstring& Folder);
  // Requires: the last find call in Folder found nothing.
  void CheckListingEnd(const std::wstring& Folder) const;
  void OpenLevel(std::wstring Folder);
  bool LeadsBack(const std::wstring& Folder);

  TWalkOptions FOptions;
  // The folders from the start down to the one being listed: steps over them, not a recursion,
  // since a tree may be deeper than the stack.
  std::vector<TLevel> FPath;
  // The folder that the next step lists first, with its trailing backslash.
  std::optional<std::wstring> FPending;
  WIN32_FIND_DATAW FEntry{};
};
