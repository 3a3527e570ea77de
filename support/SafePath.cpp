// Where an archive entry may be written below a target folder.
#include "SafePath.h"

#include <vector>

#include "SysUtils.h"

namespace {
bool IsSeparator(char C) { return C == '/' || C == '\\'; }

std::vector<std::string> SplitComponents(const std::string& Name) {
  std::vector<std::string> Components(1);
  for (char C : Name) {
    if (IsSeparator(C))
      Components.emplace_back();
    else
      Components.back() += C;
  }
  return Components;
}

bool IsAsciiLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

// Index of the first component after a "\\?\" or "\\.\" prefix (with "UNC\" after it).
size_t SkipNamespacePrefix(const std::vector<std::string>& Components) {
  if (Components.size() < 4 || !Components[0].empty() || !Components[1].empty()) return 0;
  if (Components[2] != "?" && Components[2] != ".") return 0;
  return SameText(Components[3], "UNC") ? 4 : 3;
}

bool IsDeviceName(const std::string& Component) {
  std::string Base = AnsiUpperCase(Trim(Component.substr(0, Component.find('.'))));
  static const char* const Devices[] = {"CON", "NUL", "AUX", "PRN"};
  for (const char* Device : Devices)
    if (Base == Device) return true;
  return Base.size() == 4 && (Base.starts_with("COM") || Base.starts_with("LPT")) && Base[3] >= '1' && Base[3] <= '9';
}

// Windows strips trailing dots and blanks, so such a name would land on another file.
bool WindowsWouldAlter(const std::string& Component) {
  char Last = Component.back();
  return Last == '.' || Last == ' ';
}

bool IsSafeComponent(const std::string& Component) {
  return Component.find(':') == std::string::npos && !WindowsWouldAlter(Component) && !IsDeviceName(Component);
}

bool LiesBelow(const std::string& FullPath, const std::string& FullDir) {
  std::string Root = IncludeTrailingPathDelimiter(FullDir);
  return FullPath.size() > Root.size() && SameText(FullPath.substr(0, Root.size()), Root);
}
}  // namespace

std::optional<std::string> CheckEntryPath(const std::string& TargetDir, const std::string& EntryName) {
  std::vector<std::string> Components = SplitComponents(EntryName);
  size_t First = SkipNamespacePrefix(Components);
  while (First < Components.size() && Components[First].empty()) ++First;
  if (First < Components.size() && Components[First].size() == 2 && IsAsciiLetter(Components[First][0]) &&
      Components[First][1] == ':')
    ++First;
  std::string Relative;
  for (size_t I = First; I < Components.size(); ++I) {
    const std::string& Component = Components[I];
    if (Component.empty() || Component == ".") continue;
    if (Component == ".." || !IsSafeComponent(Component)) return std::nullopt;
    if (!Relative.empty()) Relative += '\\';
    Relative += Component;
  }
  if (Relative.empty()) return std::nullopt;
  std::string FullDir = ExpandFileName(TargetDir);
  std::string FullPath = ExpandFileName(IncludeTrailingPathDelimiter(FullDir) + Relative);
  if (!LiesBelow(FullPath, FullDir)) return std::nullopt;
  return FullPath;
}
