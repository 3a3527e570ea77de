// The entries that an unpack run could not write.
#include "LeftOutEntries.h"

#include "SysUtils.h"

namespace {
// A message the user reads: a long list of names helps no more than the first of them, and a
// name of thousands of characters no more than its start.
constexpr size_t NamedEntries = 5;
constexpr size_t ShownNameChars = 200;

std::string ShownName(const std::string& Name) {
  return Name.size() <= ShownNameChars ? Name : Name.substr(0, ShownNameChars) + "...";
}
}  // namespace

void TLeftOutEntries::Add(const std::string& Name, const std::string& Reason) {
  ++FCount;
  if (FFirstFew.size() < NamedEntries) FFirstFew.push_back("\"" + ShownName(Name) + "\" (" + Reason + ")");
}

std::string TLeftOutEntries::Message(const std::string& Archive) const {
  std::string Result = FCount == 1 ? Format("1 entry of \"%s\" was left out:", Archive.c_str())
                                   : Format("%d entries of \"%s\" were left out:", FCount, Archive.c_str());
  for (const std::string& Entry : FFirstFew) Result += "\n" + Entry;
  if (FCount > static_cast<int>(FFirstFew.size()))
    Result += Format("\nand %d more", FCount - static_cast<int>(FFirstFew.size()));
  return Result;
}
