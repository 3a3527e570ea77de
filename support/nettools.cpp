// UNC path helpers and the share check that connects a share before it is looked at.
#include "nettools.h"

#include <winnetwk.h>

#include "FileTools.h"
#include "Forms.h"

namespace {
// The index of the backslash that ends the server name after the first "\\" pair, or npos.
size_t ServerEnd(const std::string& Path) {
  size_t Pair = Path.find("\\\\");
  return Pair == std::string::npos ? Pair : Path.find('\\', Pair + 2);
}

// Gives back the connection that a check made.
void DropConnection(const std::string& RemoteName) {
  if (WNetCancelConnection2A(RemoteName.c_str(), 0, FALSE) == ERROR_EXTENDED_ERROR) ClearNetError();
}

bool HostRunsFromShare(const std::string& ShareRoot) {
  std::string HostPath = Application.ExeName();
  return IsUNCPath(HostPath) && GetShareRoot(HostPath) == ShareRoot;
}
}  // namespace

std::string GetShareRoot(const std::string& Path) {
  size_t Server = ServerEnd(Path);
  if (Server == std::string::npos) return Path;
  size_t Share = Path.find('\\', Server + 1);
  return Share == std::string::npos ? Path : Path.substr(0, Share);
}

bool IsSharePath(const std::string& Path) { return ServerEnd(RemoveBackslash(Path)) != std::string::npos; }

bool IsShareKnown(const std::string& Path) {
  std::string Root = GetShareRoot(Path);
  const TStringList& Known = KnownShares();
  for (int I = 0; I < Known.Count(); ++I)
    if (HasSubStr(Known[I], Root)) return true;
  return false;
}

void ClearNetError() {
  DWORD Error;
  char Description[1024], Provider[1024];
  WNetGetLastErrorA(&Error, Description, sizeof(Description) - 1, Provider, sizeof(Provider) - 1);
}

bool CheckShareAccess(const std::string& Path, bool UseList) {
  if (!IsSharePath(Path)) return false;
  std::string ShareRoot = GetShareRoot(Path);
  if (UseList && IsShareKnown(ShareRoot)) return true;
  TCursorScope Hourglass(crHourGlass);
  std::string RemoteName = RemoveBackslash(ShareRoot);
  char Comment[] = "";
  NETRESOURCEA Resource{};
  Resource.dwScope = RESOURCE_GLOBALNET;
  Resource.dwType = RESOURCETYPE_ANY;
  Resource.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
  Resource.dwUsage = RESOURCEUSAGE_CONTAINER;
  Resource.lpRemoteName = RemoteName.data();
  Resource.lpComment = Comment;
  bool Connected = WNetAddConnection2A(&Resource, nullptr, nullptr, 0) == NO_ERROR;
  // A failed attempt made no connection of ours; cancelling then could drop one the user made.
  if (Connected && !HostRunsFromShare(ShareRoot)) DropConnection(RemoteName);
  return Connected;
}
