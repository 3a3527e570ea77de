// Runtime routines of the platform layer over Win32.
#include "SysUtils.h"

#include <cstdarg>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "LongPaths.h"

std::string SysErrorMessage(DWORD ErrorCode) {
  char Buffer[512];
  DWORD Length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ErrorCode, 0,
                                Buffer, sizeof(Buffer), nullptr);
  std::string Text(Buffer, Length);
  while (!Text.empty() && (Text.back() == '\r' || Text.back() == '\n' || Text.back() == ' ' || Text.back() == '.'))
    Text.pop_back();
  if (Text.empty()) Text = Format("System error %lu", static_cast<unsigned long>(ErrorCode));
  return Text;
}

void RaiseLastOSError(const std::string& What) {
  DWORD Code = GetLastError();
  throw EOSError(Code, What + ": " + SysErrorMessage(Code));
}

std::string Format(const char* Pattern, ...) {
  va_list Args;
  va_start(Args, Pattern);
  va_list Copy;
  va_copy(Copy, Args);
  int Length = vsnprintf(nullptr, 0, Pattern, Copy);
  va_end(Copy);
  std::string Text(Length > 0 ? Length : 0, '\0');
  if (Length > 0) vsnprintf(Text.data(), Length + 1, Pattern, Args);
  va_end(Args);
  return Text;
}

std::string AnsiUpperCase(const std::string& S) {
  std::string Result = S;
  if (!Result.empty()) CharUpperBuffA(Result.data(), static_cast<DWORD>(Result.size()));
  return Result;
}

std::string AnsiLowerCase(const std::string& S) {
  std::string Result = S;
  if (!Result.empty()) CharLowerBuffA(Result.data(), static_cast<DWORD>(Result.size()));
  return Result;
}

static int CompareAnsi(DWORD Flags, const std::string& A, const std::string& B) {
  return CompareStringA(LOCALE_USER_DEFAULT, Flags, A.data(), static_cast<int>(A.size()), B.data(),
                        static_cast<int>(B.size())) - CSTR_EQUAL;
}

int AnsiCompareText(const std::string& A, const std::string& B) { return CompareAnsi(NORM_IGNORECASE, A, B); }
int AnsiCompareStr(const std::string& A, const std::string& B) { return CompareAnsi(0, A, B); }
bool SameText(const std::string& A, const std::string& B) { return AnsiCompareText(A, B) == 0; }

std::string Trim(const std::string& S) { return std::string(TrimmedView(S)); }

std::string_view TrimmedView(std::string_view S) {
  size_t First = 0, Last = S.size();
  while (First < Last && static_cast<unsigned char>(S[First]) <= ' ') ++First;
  while (Last > First && static_cast<unsigned char>(S[Last - 1]) <= ' ') --Last;
  return S.substr(First, Last - First);
}

std::string IntToStr(int64_t Value) { return std::to_string(Value); }

// Accepts an optional sign and decimal digits, or $ and hex digits, with blanks around.
static bool TryStrToInt(const std::string& S, int& Value) {
  std::string T = Trim(S);
  size_t Pos = 0;
  bool Negative = false;
  if (Pos < T.size() && (T[Pos] == '-' || T[Pos] == '+')) Negative = T[Pos++] == '-';
  int Base = 10;
  if (Pos < T.size() && T[Pos] == '$') Base = 16, ++Pos;
  if (Pos == T.size()) return false;
  int64_t Result = 0;
  for (; Pos < T.size(); ++Pos) {
    char C = T[Pos];
    int Digit = C >= '0' && C <= '9' ? C - '0'
                : Base == 16 && C >= 'a' && C <= 'f' ? C - 'a' + 10
                : Base == 16 && C >= 'A' && C <= 'F' ? C - 'A' + 10
                : -1;
    if (Digit < 0) return false;
    Result = Result * Base + Digit;
    // Hex digits may fill all 32 bits ($FFFFFFFF is -1); decimal stops at the Integer range.
    if (Result > (Base == 16 ? 0xFFFFFFFFLL : 0x80000000LL)) return false;
  }
  if (Negative) Result = -Result;
  if (Result > INT32_MAX && Base == 10) return false;
  Value = static_cast<int>(static_cast<uint32_t>(Result));
  return true;
}

int StrToInt(const std::string& S) {
  int Value;
  if (!TryStrToInt(S, Value)) throw EConvertError("'" + S + "' is not a valid integer value");
  return Value;
}

int StrToIntDef(const std::string& S, int Default) {
  int Value;
  return TryStrToInt(S, Value) ? Value : Default;
}

int LastDelimiter(const std::string& Delimiters, const std::string& S) {
  size_t Pos = S.find_last_of(Delimiters);
  return Pos == std::string::npos ? -1 : static_cast<int>(Pos);
}

std::string ExtractFilePath(const std::string& FileName) {
  return FileName.substr(0, LastDelimiter("\\:", FileName) + 1);
}

std::string ExtractFileDir(const std::string& FileName) {
  int I = LastDelimiter("\\:", FileName);
  if (I > 0 && FileName[I] == '\\' && FileName[I - 1] != '\\' && FileName[I - 1] != ':') --I;
  return FileName.substr(0, I + 1);
}

std::string ExtractFileName(const std::string& FileName) {
  return FileName.substr(LastDelimiter("\\:", FileName) + 1);
}

std::string ExtractFileDrive(const std::string& FileName) {
  if (FileName.size() >= 2 && FileName[1] == ':') return FileName.substr(0, 2);
  if (FileName.size() >= 2 && FileName[0] == '\\' && FileName[1] == '\\') {
    // Up to the backslash after the share name.
    size_t Server = FileName.find('\\', 2);
    if (Server == std::string::npos || Server == 2) return std::string();
    size_t Share = FileName.find('\\', Server + 1);
    return FileName.substr(0, Share == std::string::npos ? FileName.size() : Share);
  }
  return std::string();
}

std::string ExtractFileExt(const std::string& FileName) {
  int I = LastDelimiter(".\\:", FileName);
  return I >= 0 && FileName[I] == '.' ? FileName.substr(I) : std::string();
}

std::string ChangeFileExt(const std::string& FileName, const std::string& Extension) {
  int I = LastDelimiter(".\\:", FileName);
  if (I < 0 || FileName[I] != '.') I = static_cast<int>(FileName.size());
  return FileName.substr(0, I) + Extension;
}

std::string IncludeTrailingPathDelimiter(const std::string& S) {
  return !S.empty() && S.back() == '\\' ? S : S + '\\';
}

std::string ExcludeTrailingPathDelimiter(const std::string& S) {
  return !S.empty() && S.back() == '\\' ? S.substr(0, S.size() - 1) : S;
}

std::string ExpandFileName(const std::string& FileName) {
  char* NamePart;
  DWORD Length = GetFullPathNameA(FileName.c_str(), 0, nullptr, &NamePart);
  if (Length == 0) return FileName;
  std::vector<char> Buffer(Length);
  Length = GetFullPathNameA(FileName.c_str(), Length, Buffer.data(), &NamePart);
  return std::string(Buffer.data(), Length);
}

bool FileExists(const std::string& FileName) { return FileExistsW(AnsiToWide(FileName)); }

bool DirectoryExists(const std::string& Name) { return FolderExistsW(AnsiToWide(Name)); }

std::string GetCurrentDir() {
  char Buffer[MAX_PATH + 1];
  DWORD Length = GetCurrentDirectoryA(sizeof(Buffer), Buffer);
  return std::string(Buffer, Length < sizeof(Buffer) ? Length : 0);
}

bool SetCurrentDir(const std::string& Dir) { return SetCurrentDirectoryA(Dir.c_str()) != 0; }

HMODULE ThisModule() {
  HMODULE Module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ThisModule), &Module);
  return Module;
}

std::string GetTempDir() {
  char Buffer[MAX_PATH + 1];
  DWORD Length = GetTempPathA(sizeof(Buffer), Buffer);
  return IncludeTrailingPathDelimiter(std::string(Buffer, Length < sizeof(Buffer) ? Length : 0));
}

int64_t DiskFree(uint8_t Drive) {
  const char Root[] = {static_cast<char>('A' + Drive - 1), ':', '\\', '\0'};
  ULARGE_INTEGER Free = {};
  if (!GetDiskFreeSpaceExA(Drive == 0 ? nullptr : Root, &Free, nullptr, nullptr)) return -1;
  return static_cast<int64_t>(Free.QuadPart);
}

std::string AnsiToOem(const std::string& S) {
  std::string Result = S;
  if (!Result.empty()) CharToOemBuffA(S.data(), Result.data(), static_cast<DWORD>(S.size()));
  return Result;
}

std::string OemToAnsi(const std::string& S) {
  std::string Result = S;
  if (!Result.empty()) OemToCharBuffA(S.data(), Result.data(), static_cast<DWORD>(S.size()));
  return Result;
}

bool OemHolds(const std::string& S) { return IsPlainAscii(S) || OemToAnsi(AnsiToOem(S)) == S; }

static unsigned char FoldAsciiLetter(char C) {
  unsigned char B = static_cast<unsigned char>(C);
  return B >= 'a' && B <= 'z' ? static_cast<unsigned char>(B - 'a' + 'A') : B;
}

int CompareTextOrdinal(const std::string& A, const std::string& B) {
  size_t Common = std::min(A.size(), B.size());
  for (size_t I = 0; I < Common; ++I) {
    int Difference = FoldAsciiLetter(A[I]) - FoldAsciiLetter(B[I]);
    if (Difference != 0) return Difference;
  }
  return static_cast<int>(A.size()) - static_cast<int>(B.size());
}
