// The least a ZIP pack or unpack of a folder costs in file calls: the plug-in's calls for each
// file and nothing else (no compression, no decoding, no ZIP records). Pack lists the folder,
// opens, sizes, dates and reads each file and appends its bytes to one output file; unpack
// reads each entry's stored bytes from the archive as the reader does and writes a file of the
// entry's size, dated, through writes of the reader's block size; unpack-beside writes each file
// under a new name of its own beside its target and renames it into place through its handle, as
// the plug-in does.
// Usage: zipfloor pack ARCHIVE FOLDER | zipfloor unpack|unpack-beside ARCHIVE FOLDER
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "FloorFiles.h"

namespace {
constexpr DWORD ReadBytes = 32768;    // the compressor's window refill
constexpr DWORD BlockBytes = 16000;   // the reader's refill and output block
constexpr size_t OutBufferBytes = 8192;  // the engine's buffered file stream

HANDLE Open(const std::string& Path, DWORD Access, DWORD Disposition) {
  HANDLE H = CreateFileA(Path.c_str(), Access, FILE_SHARE_READ, nullptr, Disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (H == INVALID_HANDLE_VALUE) Fail("open " + Path);
  return H;
}

void WriteAll(HANDLE File, const void* Data, DWORD Bytes) {
  DWORD Written;
  if (Bytes && (!WriteFile(File, Data, Bytes, &Written, nullptr) || Written != Bytes)) Fail("write");
}

void ReadAll(HANDLE File, void* Data, DWORD Bytes) {
  DWORD Read;
  if (Bytes && (!ReadFile(File, Data, Bytes, &Read, nullptr) || Read != Bytes)) Fail("read");
}

// Appends through one buffer, as the engine's file stream does.
class TOutput {
 public:
  explicit TOutput(const std::string& Path) : FFile(Open(Path, GENERIC_WRITE, CREATE_ALWAYS)) {}
  ~TOutput() { Flush(); }
  void Append(const char* Data, size_t Bytes) {
    while (Bytes > 0) {
      const size_t Piece = std::min(Bytes, OutBufferBytes - FBuffer.size());
      FBuffer.insert(FBuffer.end(), Data, Data + Piece);
      Data += Piece;
      Bytes -= Piece;
      if (FBuffer.size() == OutBufferBytes) Flush();
    }
  }
  void Flush() {
    WriteAll(FFile.Get(), FBuffer.data(), DWORD(FBuffer.size()));
    FBuffer.clear();
  }

 private:
  THandle FFile;
  std::vector<char> FBuffer;
};

void PackFile(const std::string& Path, TOutput& Out) {
  THandle Source(Open(Path, GENERIC_READ, OPEN_EXISTING));
  LARGE_INTEGER Size;
  FILETIME Written;
  if (!GetFileSizeEx(Source.Get(), &Size) || !GetFileTime(Source.Get(), nullptr, nullptr, &Written)) Fail("stat " + Path);
  static char Buffer[ReadBytes];
  for (long long Left = Size.QuadPart; Left > 0;) {
    const DWORD Wanted = DWORD(std::min<long long>(Left, ReadBytes));
    ReadAll(Source.Get(), Buffer, Wanted);
    Out.Append(Buffer, Wanted);
    Left -= Wanted;
  }
}

void PackFolder(const std::string& Folder, TOutput& Out) {
  WIN32_FIND_DATAA Data;
  HANDLE Find = FindFirstFileA((Folder + "\\*").c_str(), &Data);
  if (Find == INVALID_HANDLE_VALUE) Fail("list " + Folder);
  do {
    const std::string Name = Data.cFileName;
    if (Name == "." || Name == "..") continue;
    if (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      PackFolder(Folder + "\\" + Name, Out);
    else
      PackFile(Folder + "\\" + Name, Out);
  } while (FindNextFileA(Find, &Data));
  FindClose(Find);
}

uint32_t Le(const uint8_t* P, int Bytes) {
  uint32_t V = 0;
  for (int I = Bytes - 1; I >= 0; --I) V = V << 8 | P[I];
  return V;
}

struct TEntry {
  std::string Name;
  uint32_t Offset, Compressed, Size, DosTime;
};

// The entries of the central directory (no archive comment, no ZIP64: the bench's archives).
std::vector<TEntry> ReadDirectory(HANDLE Archive) {
  LARGE_INTEGER Size;
  GetFileSizeEx(Archive, &Size);
  uint8_t End[22];
  SetFilePointer(Archive, LONG(Size.QuadPart - 22), nullptr, FILE_BEGIN);
  ReadAll(Archive, End, 22);
  if (Le(End, 4) != 0x06054b50) Fail("no end record");
  std::vector<uint8_t> Dir(Le(End + 12, 4));
  SetFilePointer(Archive, LONG(Le(End + 16, 4)), nullptr, FILE_BEGIN);
  ReadAll(Archive, Dir.data(), DWORD(Dir.size()));
  std::vector<TEntry> Entries;
  for (size_t P = 0; P + 46 <= Dir.size() && Le(&Dir[P], 4) == 0x02014b50;) {
    const uint32_t NameLength = Le(&Dir[P + 28], 2), ExtraLength = Le(&Dir[P + 30], 2), CommentLength = Le(&Dir[P + 32], 2);
    Entries.push_back({std::string(reinterpret_cast<const char*>(&Dir[P + 46]), NameLength), Le(&Dir[P + 42], 4),
                       Le(&Dir[P + 20], 4), Le(&Dir[P + 24], 4), Le(&Dir[P + 12], 4)});
    P += 46 + NameLength + ExtraLength + CommentLength;
  }
  return Entries;
}

void MakeFolders(const std::string& Path, std::set<std::string>& Made) {
  for (size_t Slash = Path.find('\\', 3); Slash != std::string::npos; Slash = Path.find('\\', Slash + 1)) {
    const std::string Folder = Path.substr(0, Slash);
    if (Made.insert(Folder).second) CreateDirectoryA(Folder.c_str(), nullptr);
  }
}

void Unpack(const std::string& ArchivePath, const std::string& Folder, bool Beside) {
  THandle Archive(Open(ArchivePath, GENERIC_READ, OPEN_EXISTING));
  std::set<std::string> Made;
  static char Block[BlockBytes];
  for (TEntry& E : ReadDirectory(Archive.Get())) {
    std::replace(E.Name.begin(), E.Name.end(), '/', '\\');
    const std::string Path = Folder + "\\" + E.Name;
    MakeFolders(Path, Made);
    if (!E.Name.empty() && E.Name.back() == '\\') continue;
    uint8_t Local[30];
    SetFilePointer(Archive.Get(), LONG(E.Offset), nullptr, FILE_BEGIN);
    ReadAll(Archive.Get(), Local, 30);
    SetFilePointer(Archive.Get(), LONG(Le(Local + 26, 2) + Le(Local + 28, 2)), nullptr, FILE_CURRENT);
    const std::string Written = Beside ? BesideName(Path) : Path;
    THandle Target(Open(Written, GENERIC_WRITE | (Beside ? DELETE : 0), Beside ? CREATE_NEW : CREATE_ALWAYS));
    for (uint32_t In = E.Compressed, Out = E.Size; In > 0 || Out > 0;) {
      const DWORD Take = std::min<DWORD>(In, BlockBytes);
      ReadAll(Archive.Get(), Block, Take);
      In -= Take;
      const DWORD Give = std::min<DWORD>(Out, BlockBytes);
      WriteAll(Target.Get(), Block, Give);
      Out -= Give;
    }
    FILETIME Local_, Utc;
    DosDateTimeToFileTime(WORD(E.DosTime >> 16), WORD(E.DosTime), &Local_);
    LocalFileTimeToFileTime(&Local_, &Utc);
    SetFileTime(Target.Get(), nullptr, nullptr, &Utc);
    if (Beside) PutInPlace(Target.Get(), Path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::strcmp(argv[1], "pack") == 0) {
      TOutput Out(argv[2]);
      PackFolder(argv[3], Out);
      return 0;
    }
    const bool Beside = argc == 4 && std::strcmp(argv[1], "unpack-beside") == 0;
    if (Beside || (argc == 4 && std::strcmp(argv[1], "unpack") == 0)) {
      Unpack(argv[2], argv[3], Beside);
      return 0;
    }
    std::fprintf(stderr, "usage: zipfloor pack ARCHIVE FOLDER | zipfloor unpack|unpack-beside ARCHIVE FOLDER\n");
    return 64;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "zipfloor: %s\n", E.what());
    return 1;
  }
}
