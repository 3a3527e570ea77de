// Where an archive entry may be written below a target folder.
#include "SafePath.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "LongPaths.h"

namespace {
bool IsSeparator(wchar_t C) { return C == L'/' || C == L'\\'; }

std::vector<std::wstring> SplitComponents(const std::wstring& Name) {
  std::vector<std::wstring> Components(1);
  for (wchar_t C : Name) {
    if (IsSeparator(C))
      Components.emplace_back();
    else
      Components.back() += C;
  }
  return Components;
}

bool IsAsciiLetter(wchar_t C) { return (C >= L'A' && C <= L'Z') || (C >= L'a' && C <= L'z'); }

std::wstring AsciiUpper(std::wstring S) {
  for (wchar_t& C : S)
    if (C >= L'a' && C <= L'z') C = static_cast<wchar_t>(C - L'a' + L'A');
  return S;
}

// Index of the first component after a "\\?\" or "\\.\" prefix (with "UNC\" after it).
size_t SkipNamespacePrefix(const std::vector<std::wstring>& Components) {
  if (Components.size() < 4 || !Components[0].empty() || !Components[1].empty()) return 0;
  if (Components[2] != L"?" && Components[2] != L".") return 0;
  return AsciiUpper(Components[3]) == L"UNC" ? 4 : 3;
}

bool IsDriveComponent(const std::wstring& Component) {
  return Component.size() == 2 && IsAsciiLetter(Component[0]) && Component[1] == L':';
}

bool IsDeviceName(const std::wstring& Component) {
  std::wstring Base = AsciiUpper(Component.substr(0, Component.find(L'.')));
  while (!Base.empty() && Base.back() == L' ') Base.pop_back();
  static const wchar_t* const Devices[] = {L"CON", L"NUL", L"AUX", L"PRN"};
  for (const wchar_t* Device : Devices)
    if (Base == Device) return true;
  return Base.size() == 4 && (Base.starts_with(L"COM") || Base.starts_with(L"LPT")) && Base[3] >= L'1' &&
         Base[3] <= L'9';
}

// Windows strips trailing dots and blanks, so such a name would land on another file.
bool WindowsWouldAlter(const std::wstring& Component) {
  wchar_t Last = Component.back();
  return Last == L'.' || Last == L' ';
}

bool IsForbiddenInNames(wchar_t C) {
  return C < 0x20 || std::wstring_view(L":*?\"<>|").find(C) != std::wstring_view::npos;
}

std::wstring ReplaceForbidden(std::wstring Component) {
  std::replace_if(Component.begin(), Component.end(), IsForbiddenInNames, L'_');
  return Component;
}
}  // namespace

TEntryPath CheckEntryPath(const std::wstring& TargetDir, const std::wstring& EntryName) {
  return TEntryPathChecker(TargetDir).Check(EntryName);
}

TEntryPathChecker::TEntryPathChecker(const std::wstring& TargetDir) : FFullDir(FullPathW(TargetDir)) {
  if (!FFullDir.empty() && FFullDir.back() != L'\\') FFullDir += L'\\';
}

TEntryPath TEntryPathChecker::Check(const std::wstring& EntryName) const {
  std::vector<std::wstring> Components = SplitComponents(EntryName);
  size_t First = SkipNamespacePrefix(Components);
  while (First < Components.size() && Components[First].empty()) ++First;
  if (First < Components.size() && IsDriveComponent(Components[First])) ++First;
  std::wstring Relative;
  bool Refused = false;
  for (size_t I = First; I < Components.size(); ++I) {
    std::wstring Component = ReplaceForbidden(Components[I]);
    if (Component.empty() || Component == L".") continue;
    if (Component == L"..") return {TEntryVerdict::ParentStep, {}};
    Refused = Refused || WindowsWouldAlter(Component) || IsDeviceName(Component);
    if (!Relative.empty()) Relative += L'\\';
    Relative += Component;
  }
  if (Refused || Relative.empty() || FFullDir.empty()) return {};
  // Nothing is left that Windows would resolve (no ".", "..", empty or drive components, no
  // trailing dots or blanks, no device names), so the joined path is already full and below
  // the folder: no full-path call for each entry.
  return {TEntryVerdict::Accepted, FFullDir + Relative};
}

std::optional<std::string> CheckEntryPath(const std::string& TargetDir, const std::string& EntryName) {
  TEntryPath Checked = CheckEntryPath(AnsiToWide(TargetDir), AnsiToWide(EntryName));
  if (Checked.Verdict != TEntryVerdict::Accepted) return std::nullopt;
  return WideToAnsiExact(Checked.Path);
}
