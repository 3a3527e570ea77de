// The entries that an unpack run could not write: counted as the run goes on past them, and
// named in one clear failure when it ends.
#pragma once
#include <string>
#include <vector>

class TLeftOutEntries {
 public:
  void Add(const std::string& Name, const std::string& Reason);
  int Count() const { return FCount; }
  // How many entries of Archive were left out, and the first few with their reasons.
  std::string Message(const std::string& Archive) const;

 private:
  int FCount = 0;
  std::vector<std::string> FFirstFew;
};
