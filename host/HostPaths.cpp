// Command-line paths in the form the plug-in interface takes.
#include "HostPaths.h"

#include <algorithm>
#include <optional>

#include "LongPaths.h"
#include "Terminal.h"

namespace {
std::string Quoted(const std::wstring& Name) { return "\"" + WideToUtf8(Name) + "\""; }

std::string Refusal(const std::wstring& Path, const std::wstring& Name, const std::string& Why) {
  return "cannot pass " + WideToUtf8(Path) + " to the plug-in: its names are in the ANSI code page " +
         std::to_string(GetACP()) + ", which cannot hold " + Quoted(Name) + ", and " + Why;
}

// The short form of the last name of Prefix, when it has one the code page holds.
std::optional<std::string> ShortName(const std::wstring& Prefix) {
  // Asked with no buffer, the call returns the size needed with the terminator, or 0 when it
  // fails, as for a path that does not exist; the empty string then means no short form.
  std::wstring Short(GetShortPathNameW(Prefix.c_str(), nullptr, 0), L'\0');
  if (Short.empty()) return std::nullopt;
  // The second call returns the length without the terminator, so this resize also cuts the NUL
  // off.
  Short.resize(GetShortPathNameW(Prefix.c_str(), Short.data(), static_cast<DWORD>(Short.size())));
  return WideToAnsiExact(Short.substr(Short.find_last_of(L'\\') + 1));
}
}  // namespace

std::wstring WindowsPath(const std::wstring& Argument) {
  if (Argument.starts_with(L"/")) {
    using TDosName = WCHAR*(CDECL*)(const char*);
    // Only Wine's kernel32 exports this function. Elsewhere the pointer is null and the argument
    // goes to FullPathW.
    auto ToDos = reinterpret_cast<TDosName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    // The Unix name in the Unix side's encoding, as the shell gave it.
    if (WCHAR* Dos = ToDos ? ToDos(WideToCodePage(UnixCodePage, Argument).c_str()) : nullptr) {
      std::wstring Path = Dos;
      HeapFree(GetProcessHeap(), 0, Dos);
      return Path;
    }
  }
  return FullPathW(Argument);
}

// Tries the whole path first, then goes name by name, so that only names the code page cannot hold
// are replaced by their short forms.
std::string PlugInPath(const std::wstring& Path, TNameUse Use) {
  if (std::optional<std::string> Whole = WideToAnsiExact(Path)) return *Whole;
  std::string Result;
  for (size_t Begin = 0;;) {
    // The last name has no backslash after it, so End becomes the path's size. For "C:\ab" the
    // turns take 0 to 2, then 3 to 5, and the second is Last.
    const size_t End = std::min(Path.find(L'\\', Begin), Path.size());
    const std::wstring Name = Path.substr(Begin, End - Begin);
    const bool Last = End == Path.size();
    std::optional<std::string> Ansi = WideToAnsiExact(Name);
    if (!Ansi && Last && Use == TNameUse::StoredName)
      throw EHostMessage(Refusal(Path, Name, "its short form would stand for it in the archive"));
    // The short form is looked up with the original wide prefix, not with Result.
    if (!Ansi && !(Ansi = ShortName(Path.substr(0, End))))
      throw EHostMessage(Refusal(Path, Name, FileAttributesW(Path.substr(0, End)) == INVALID_FILE_ATTRIBUTES
                                                 ? "what does not exist yet has no short form to pass instead"
                                                 : "it has no short form that the code page holds"));
    Result += *Ansi;
    if (Last) return Result;
    Result += '\\';
    Begin = End + 1;
  }
}
