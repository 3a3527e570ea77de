// INI files through the Windows profile functions.
#include "IniFiles.h"

// Reads and writes INI values by handing each call to the Windows profile functions with the one
// stored file name. Writes pass through CheckWritten, which turns a failed call into an exception;
// the destructor's flush through UpdateFile ignores its result.
constexpr DWORD ValueBufferChars = 2048;

TIniFile::~TIniFile() { UpdateFile(); }

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
  char Buffer[ValueBufferChars];
  DWORD Length = GetPrivateProfileStringA(Section.c_str(), Ident.c_str(), Default.c_str(), Buffer, ValueBufferChars,
                                          FFileName.c_str());
  // Length excludes the terminator, so an empty value gives an empty string.
  return std::string(Buffer, Length);
}

int TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) const {
  // The empty default makes a missing key fail the conversion, so Default comes back.
  std::string Text = Trim(ReadString(Section, Ident, ""));
  // "0x1F" becomes "$1F"; a bare "0x" is left alone.
  if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) Text.replace(0, 2, "$");
  return StrToIntDef(Text, Default);
}

void TIniFile::CheckWritten(BOOL Written) const {
  if (!Written) throw EIniFileException("Unable to write to " + FFileName);
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  CheckWritten(WritePrivateProfileStringA(Section.c_str(), Ident.c_str(), Value.c_str(), FFileName.c_str()));
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

void TIniFile::EraseSection(const std::string& Section) {
  // A null key removes the whole section.
  CheckWritten(WritePrivateProfileStringA(Section.c_str(), nullptr, nullptr, FFileName.c_str()));
}

// Not checked: systems differ in what a flush answers.
void TIniFile::UpdateFile() { WritePrivateProfileStringA(nullptr, nullptr, nullptr, FFileName.c_str()); }
