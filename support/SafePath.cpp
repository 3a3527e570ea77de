// Where an archive entry may be written below a target folder.
#include "SafePath.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "LongPaths.h"

namespace {
// The checks work on views of the entry's name and build the result in place: a run checks one
// entry for every file it writes.
using TView = std::wstring_view;
using namespace std::string_view_literals;  // literal views: no length counted at run time

bool IsSeparator(wchar_t C) { return C == L'/' || C == L'\\'; }

std::vector<TView> SplitComponents(const std::wstring& Name) {
  std::vector<TView> Components;
  Components.reserve(std::count_if(Name.begin(), Name.end(), IsSeparator) + 1);
  size_t Start = 0;
  for (size_t I = 0; I <= Name.size(); ++I) {
    if (I < Name.size() && !IsSeparator(Name[I])) continue;
    Components.push_back(TView(Name).substr(Start, I - Start));
    Start = I + 1;
  }
  return Components;
}

bool IsAsciiLetter(wchar_t C) { return (C >= L'A' && C <= L'Z') || (C >= L'a' && C <= L'z'); }
wchar_t AsciiUpper(wchar_t C) { return C >= L'a' && C <= L'z' ? static_cast<wchar_t>(C - L'a' + L'A') : C; }

// Upper is in upper case.
bool SameAsciiText(TView S, TView Upper) {
  return S.size() == Upper.size() &&
         std::equal(S.begin(), S.end(), Upper.begin(), [](wchar_t A, wchar_t B) { return AsciiUpper(A) == B; });
}

// Index of the first component after a "\\?\" or "\\.\" prefix (with "UNC\" after it).
size_t SkipNamespacePrefix(const std::vector<TView>& Components) {
  if (Components.size() < 4 || !Components[0].empty() || !Components[1].empty()) return 0;
  if (Components[2] != L"?"sv && Components[2] != L"."sv) return 0;
  return SameAsciiText(Components[3], L"UNC"sv) ? 4 : 3;
}

bool IsDriveComponent(TView Component) {
  return Component.size() == 2 && IsAsciiLetter(Component[0]) && Component[1] == L':';
}

bool IsDeviceName(TView Component) {
  TView Base = Component.substr(0, Component.find(L'.'));
  while (!Base.empty() && Base.back() == L' ') Base.remove_suffix(1);
  for (TView Device : {L"CON"sv, L"NUL"sv, L"AUX"sv, L"PRN"sv})
    if (SameAsciiText(Base, Device)) return true;
  return Base.size() == 4 && (SameAsciiText(Base.substr(0, 3), L"COM"sv) || SameAsciiText(Base.substr(0, 3), L"LPT"sv)) &&
         Base[3] >= L'1' && Base[3] <= L'9';
}

// Windows strips trailing dots and blanks, so such a name would land on another file.
bool WindowsWouldAlter(TView Component) {
  wchar_t Last = Component.back();
  return Last == L'.' || Last == L' ';
}

// The file systems of Windows hold names of up to 255 characters.
constexpr size_t MaxNameLength = 255;

bool IsForbiddenInNames(wchar_t C) { return C < 0x20 || L":*?\"<>|"sv.find(C) != TView::npos; }
}  // namespace

const char* const NameTooLongReason = "a name in its path is longer than the 255 characters a Windows name may have";

std::string SameWindowsNameReason(const std::string& Earlier) {
  return "on Windows its name is that of \"" + Earlier + "\", written before it";
}

TEntryPath CheckEntryPath(const std::wstring& TargetDir, const std::wstring& EntryName) {
  return TEntryPathChecker(TargetDir).Check(EntryName);
}

TEntryPathChecker::TEntryPathChecker(const std::wstring& TargetDir) : FFullDir(FullPathW(TargetDir)) {
  if (!FFullDir.empty() && FFullDir.back() != L'\\') FFullDir += L'\\';
}

TEntryPath TEntryPathChecker::Check(const std::wstring& EntryName) const {
  std::vector<TView> Components = SplitComponents(EntryName);
  size_t First = SkipNamespacePrefix(Components);
  while (First < Components.size() && Components[First].empty()) ++First;
  if (First < Components.size() && IsDriveComponent(Components[First])) ++First;
  std::wstring Path;
  Path.reserve(FFullDir.size() + EntryName.size());
  Path = FFullDir;
  const size_t RelativeStart = Path.size();
  bool Refused = false;
  bool TooLong = false;
  for (size_t I = First; I < Components.size(); ++I) {
    // "." and ".." hold no forbidden character: they are seen as they stand.
    TView Raw = Components[I];
    if (Raw.empty() || Raw == L"."sv) continue;
    if (Raw == L".."sv) return {TEntryVerdict::ParentStep, {}};
    if (Path.size() > RelativeStart) Path += L'\\';
    size_t Start = Path.size();
    Path += Raw;
    std::replace_if(Path.begin() + Start, Path.end(), IsForbiddenInNames, L'_');
    TView Component = TView(Path).substr(Start);
    Refused = Refused || WindowsWouldAlter(Component) || IsDeviceName(Component);
    TooLong = TooLong || Component.size() > MaxNameLength;
  }
  if (!Refused && TooLong) return {TEntryVerdict::TooLong, {}};
  if (Refused || Path.size() == RelativeStart || FFullDir.empty() || Path.size() > MaxWidePathLength) return {};
  // Nothing is left that Windows would resolve (no ".", "..", empty or drive components, no
  // trailing dots or blanks, no device names), so the joined path is already full and below
  // the folder: no full-path call for each entry.
  return {TEntryVerdict::Accepted, std::move(Path)};
}

std::optional<std::string> CheckEntryPath(const std::string& TargetDir, const std::string& EntryName) {
  TEntryPath Checked = CheckEntryPath(AnsiToWide(TargetDir), AnsiToWide(EntryName));
  if (Checked.Verdict != TEntryVerdict::Accepted) return std::nullopt;
  return WideToAnsiExact(Checked.Path);
}
