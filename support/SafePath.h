// The one containment check of every extraction: where an archive entry may be written.
#pragma once
#include <optional>
#include <string>

enum class TEntryVerdict {
  Accepted,
  ParentStep,  // a ".." component: never written, and named as leading out
  Refused,     // no Windows name can stand for it: left out, and said so
  TooLong,     // a name in its path is longer than a Windows name may be: left out, and said so
};
// Why an entry with the verdict TooLong was left out, as the user reads it.
extern const char* const NameTooLongReason;
// Why an entry was left out whose Windows name is that of Earlier's (another path of the archive,
// written before it): the user reads Earlier as the archive names it.
std::string SameWindowsNameReason(const std::string& Earlier);
struct TEntryPath {
  TEntryVerdict Verdict = TEntryVerdict::Refused;
  std::wstring Path;  // the full path, when accepted
};

// Where the entry EntryName is written below the folder TargetDir. Both "/" and "\" separate;
// leading separators, "\\?\" and "\\.\" prefixes, a leading drive (a first component "c:") and
// "." components are dropped; a character that no Windows name may hold (any other ":",
// * ? " < > | and control characters) becomes "_". Refused: an empty path, a component that
// Windows would alter (ending in a dot or blank), a device name (CON, NUL, AUX, PRN, COM1-9,
// LPT1-9, with or without extension), a full path not below TargetDir, or one longer than the
// wide calls take. TooLong: a component longer than the longest Windows name.
TEntryPath CheckEntryPath(const std::wstring& TargetDir, const std::wstring& EntryName);

// The same check for the many entries of one run below one folder: the folder's full path is
// found once, not once for each entry.
class TEntryPathChecker {
 public:
  explicit TEntryPathChecker(const std::wstring& TargetDir);
  TEntryPath Check(const std::wstring& EntryName) const;

 private:
  std::wstring FFullDir;  // with its trailing backslash; empty when the folder has no full path
};
// The same for ANSI names; nothing unless accepted.
std::optional<std::string> CheckEntryPath(const std::string& TargetDir, const std::string& EntryName);
