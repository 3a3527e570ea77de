// INI files through the Windows profile functions: every call reads or writes the file itself.
#pragma once
#include <string>

#include "SysUtils.h"

PLATFORM_EXCEPTION(EIniFileException, Exception);

class TIniFile {
 public:
  explicit TIniFile(std::string FileName) : FFileName(std::move(FileName)) {}
  // Flushes what the profile functions may still hold for the file.
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return FFileName; }
  // At most 2047 characters; blanks around the value and one pair of quotes are dropped.
  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
  // Decimal with an optional sign, or hexadecimal after 0x or $; anything else gives Default.
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default) const;
  // Writing fails with EIniFileException "Unable to write to <file>".
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
  void EraseSection(const std::string& Section);
  void UpdateFile();

 private:
  void CheckWritten(BOOL Written) const;
  std::string FFileName;
};
