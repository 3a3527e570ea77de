// The least a TAR pack or unpack of a folder costs in file calls: the same calls the plug-in makes
// for each file (list, open, read, create, write, the entry's time, close) and nothing else, with
// plain ustar headers; unpack-beside writes each file under a name of its own beside its target
// and renames it into place through its handle, as the plug-in does.
// Usage: tarfloor pack ARCHIVE FOLDER | tarfloor unpack|unpack-beside ARCHIVE FOLDER
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "FloorFiles.h"

namespace {
constexpr size_t RecordBytes = 512;
constexpr size_t BufferBytes = 1 << 20;  // as the plug-in's archive buffer
// The header's times are seconds since 1970, the system's ticks of 100 ns since 1601.
constexpr unsigned long long SecondsFrom1601To1970 = 11644473600ULL, TicksPerSecond = 10000000ULL;

// The ustar header fields the floor writes and reads: offset, width.
constexpr size_t NameAt = 0, NameWidth = 100, ModeAt = 100, SizeAt = 124, MTimeAt = 136, ChecksumAt = 148,
                 TypeAt = 156, MagicAt = 257, PrefixAt = 345, PrefixWidth = 155;

// A zero count makes no call at all, and a short write fails like a refused one. The cast to DWORD
// holds because callers pass at most one buffer, 1 MiB.
void WriteAll(HANDLE File, const char* Data, size_t Bytes) {
  DWORD Written;
  if (Bytes && (!WriteFile(File, Data, static_cast<DWORD>(Bytes), &Written, nullptr) || Written != Bytes))
    Fail("write");
}

// Zero-padded digits fill Width - 1 bytes and the terminator takes the last: 0644 in a width of 8
// becomes "0000644" and a NUL. A width of 12 leaves eleven digits, so Value must stay below 8 GiB.
void WriteOctal(char* Field, size_t Width, unsigned long long Value) {
  std::snprintf(Field, Width, "%0*llo", static_cast<int>(Width - 1), Value);
}

// Appends to the archive through one buffer, as the plug-in's writer does.
class TArchiveWriter {
 public:
  explicit TArchiveWriter(const std::string& Path)
      : FFile(CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (FFile.Get() == INVALID_HANDLE_VALUE) Fail("create " + Path);
    // AddFile and Append flush at this size before adding more, and clear() keeps the capacity, so
    // the buffer is never reallocated.
    FBuffer.reserve(BufferBytes);
  }
  // The size comes from the open handle before any data is read, because the header goes ahead of
  // the data and may already be flushed when the data ends.
  void AddFile(const std::string& Path, const std::string& Name) {
    THandle Source(CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (Source.Get() == INVALID_HANDLE_VALUE) Fail("open " + Path);
    LARGE_INTEGER Size;
    FILETIME Written;
    if (!GetFileSizeEx(Source.Get(), &Size) || !GetFileTime(Source.Get(), nullptr, nullptr, &Written))
      Fail("stat " + Path);
    WriteHeader(Name, static_cast<unsigned long long>(Size.QuadPart), Written);
    // Reads straight into the buffer's tail, without a copy between. With only the 512-byte header
    // buffered, the first read takes up to 1,048,064 bytes; the next one flushes and starts at
    // offset 0.
    for (long long Left = Size.QuadPart; Left > 0;) {
      if (FBuffer.size() == BufferBytes) Flush();
      size_t Offset = FBuffer.size();
      size_t Wanted = static_cast<size_t>(std::min<long long>(Left, BufferBytes - Offset));
      FBuffer.resize(Offset + Wanted);
      DWORD Read;
      // Fewer bytes than asked for is an error, since the header has already promised Size bytes
      // and a gap would shift every later record.
      if (!ReadFile(Source.Get(), FBuffer.data() + Offset, static_cast<DWORD>(Wanted), &Read, nullptr) ||
          Read != Wanted)
        Fail("read " + Path);
      Left -= static_cast<long long>(Wanted);
    }
    // Pads the data to whole records: 1000 bytes get 24 zeros. The outer remainder turns 512 into
    // 0 when the size is already a multiple.
    Append(nullptr, (RecordBytes - Size.QuadPart % RecordBytes) % RecordBytes);
  }
  // Must be the last call: it adds the two zero records that end the archive and writes what is
  // still buffered. The destructor only closes the handle.
  void Finish() {
    Append(nullptr, 2 * RecordBytes);
    Flush();
  }

 private:
  void WriteHeader(const std::string& Name, unsigned long long Size, const FILETIME& Written) {
    char Header[RecordBytes] = {};
    // A long name is cut at the last slash that leaves at most 155 characters before it, and the
    // rest must fit in 100. A 120-character name with that slash at index 30 gives a prefix of 30
    // and a rest of 89; the slash itself is not stored.
    size_t Split = Name.size() <= NameWidth ? std::string::npos : Name.rfind('/', PrefixWidth);
    if (Name.size() > NameWidth && (Split == std::string::npos || Name.size() - Split - 1 > NameWidth))
      throw std::runtime_error("name too long for ustar: " + Name);
    std::string Prefix = Split == std::string::npos ? "" : Name.substr(0, Split);
    std::string Rest = Split == std::string::npos ? Name : Name.substr(Split + 1);
    std::memcpy(Header + NameAt, Rest.data(), Rest.size());
    std::memcpy(Header + PrefixAt, Prefix.data(), Prefix.size());
    WriteOctal(Header + ModeAt, 8, 0644);
    WriteOctal(Header + SizeAt, 12, Size);
    ULARGE_INTEGER Ticks{{Written.dwLowDateTime, Written.dwHighDateTime}};
    WriteOctal(Header + MTimeAt, 12, Ticks.QuadPart / TicksPerSecond - SecondsFrom1601To1970);
    Header[TypeAt] = '0';
    // The literal is in two parts so that the zeros are not read as part of the octal escape.
    std::memcpy(Header + MagicAt, "ustar\0" "00", 8);
    // The checksum counts its own field as spaces, so this and the sum come after every other
    // field is set.
    std::memset(Header + ChecksumAt, ' ', 8);
    unsigned Sum = 0;
    for (unsigned char C : Header) Sum += C;
    // Six digits and a NUL, which leaves the eighth byte the space set above. The largest possible
    // sum, 512 * 255 = 130560, is 377000 in octal and fits.
    WriteOctal(Header + ChecksumAt, 7, Sum);
    Append(Header, RecordBytes);
  }
  // Data nullptr: zeros.
  void Append(const char* Data, size_t Bytes) {
    while (Bytes) {
      if (FBuffer.size() == BufferBytes) Flush();
      size_t Part = std::min(Bytes, BufferBytes - FBuffer.size());
      if (Data) {
        FBuffer.insert(FBuffer.end(), Data, Data + Part);
        Data += Part;
      } else {
        FBuffer.resize(FBuffer.size() + Part, '\0');
      }
      Bytes -= Part;
    }
  }
  void Flush() {
    WriteAll(FFile.Get(), FBuffer.data(), FBuffer.size());
    FBuffer.clear();
  }

  THandle FFile;
  std::vector<char> FBuffer;
};

// Every file below Folder, depth first, named relative to Root with forward slashes.
void PackFolder(TArchiveWriter& Writer, const std::string& Folder, const std::string& Name) {
  // Name is empty at the root, so top-level items get no leading slash. Folders get no entry of
  // their own; they show only in the names of their files.
  WIN32_FIND_DATAA Data;
  HANDLE Find = FindFirstFileA((Folder + "\\*.*").c_str(), &Data);
  if (Find == INVALID_HANDLE_VALUE) Fail("list " + Folder);
  do {
    std::string Item = Data.cFileName;
    if (Item == "." || Item == "..") continue;
    std::string Path = Folder + "\\" + Item, ItemName = Name.empty() ? Item : Name + "/" + Item;
    if (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      PackFolder(Writer, Path, ItemName);
    else
      Writer.AddFile(Path, ItemName);
  } while (FindNextFileA(Find, &Data));
  FindClose(Find);
}

// Reads the archive through one buffer.
class TArchiveReader {
 public:
  explicit TArchiveReader(const std::string& Path)
      : FFile(CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr)),
        FBuffer(BufferBytes) {
    if (FFile.Get() == INVALID_HANDLE_VALUE) Fail("open " + Path);
  }
  // Hands Bytes of the archive to Sink in the pieces the buffer holds; false at its end.
  template <typename TSink>
  bool Take(size_t Bytes, TSink Sink) {
    // A request can straddle a refill, so Sink may be called several times, and may already have
    // had some bytes when the result is false.
    while (Bytes) {
      if (FPos == FFilled && !Fill()) return false;
      size_t Part = std::min(Bytes, FFilled - FPos);
      Sink(FBuffer.data() + FPos, Part);
      FPos += Part;
      Bytes -= Part;
    }
    return true;
  }

 private:
  bool Fill() {
    DWORD Read;
    if (!ReadFile(FFile.Get(), FBuffer.data(), static_cast<DWORD>(FBuffer.size()), &Read, nullptr)) Fail("read");
    FPos = 0;
    FFilled = Read;
    return Read > 0;
  }

  THandle FFile;
  std::vector<char> FBuffer;
  size_t FPos = 0, FFilled = 0;
};

// A field filled to its full width has no terminator, so the length is bounded by Width.
std::string Field(const char* Header, size_t At, size_t Width) {
  return std::string(Header + At, strnlen(Header + At, Width));
}

// Creates Folder and the folders above it, once per folder of the run.
class TFolderMaker {
 public:
  void Make(const std::string& Folder) {
    // Only the last folder is remembered. Coming back to an earlier one repeats the calls, which
    // then fail harmlessly because the folders exist.
    if (Folder == FLast) return;
    // The search starts at index 3 to pass over a drive root such as "C:\".
    for (size_t Slash = Folder.find('\\', 3); Slash != std::string::npos; Slash = Folder.find('\\', Slash + 1))
      CreateDirectoryA(Folder.substr(0, Slash).c_str(), nullptr);
    CreateDirectoryA(Folder.c_str(), nullptr);
    FLast = Folder;
  }

 private:
  std::string FLast;
};

void Unpack(const std::string& Archive, const std::string& Target, bool Beside) {
  TArchiveReader Reader(Archive);
  TFolderMaker Folders;
  char Header[RecordBytes];
  for (;;) {
    size_t Got = 0;
    auto Keep = [&](const char* Data, size_t Bytes) {
      std::memcpy(Header + Got, Data, Bytes);
      Got += Bytes;
    };
    if (!Reader.Take(RecordBytes, Keep)) return;
    if (Header[NameAt] == '\0') return;  // the end record
    std::string Name = Field(Header, NameAt, NameWidth), Prefix = Field(Header, PrefixAt, PrefixWidth);
    if (!Prefix.empty()) Name = Prefix + "/" + Name;
    for (char& C : Name)
      if (C == '/') C = '\\';
    unsigned long long Size = std::strtoull(Field(Header, SizeAt, 12).c_str(), nullptr, 8);
    // Rounds up to whole records: 1000 becomes 1024, and 0 stays 0.
    size_t Padded = static_cast<size_t>((Size + RecordBytes - 1) / RecordBytes * RecordBytes);
    std::string Path = Target + "\\" + Name;
    char Type = Header[TypeAt];
    if (Type == '5') {
      // Without its trailing backslash the path compares equal to the one cut from a file's path
      // below.
      Folders.Make(Path.back() == '\\' ? Path.substr(0, Path.size() - 1) : Path);
    } else if (Type == '0' || Type == '\0') {
      Folders.Make(Path.substr(0, Path.rfind('\\')));
      const std::string Written = Beside ? BesideName(Path) : Path;
      THandle File(CreateFileA(Written.c_str(), GENERIC_WRITE | (Beside ? DELETE : 0), 0, nullptr,
                               Beside ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (File.Get() == INVALID_HANDLE_VALUE) Fail("create " + Written);
      Reader.Take(static_cast<size_t>(Size),
                  [&](const char* Data, size_t Bytes) { WriteAll(File.Get(), Data, Bytes); });
      const unsigned long long Seconds = std::strtoull(Field(Header, MTimeAt, 12).c_str(), nullptr, 8);
      ULARGE_INTEGER Ticks;
      Ticks.QuadPart = (Seconds + SecondsFrom1601To1970) * TicksPerSecond;
      const FILETIME Time{Ticks.LowPart, Ticks.HighPart};
      // Set after the last write, which would otherwise move the time on, and while the handle is
      // still open.
      SetFileTime(File.Get(), nullptr, nullptr, &Time);
      if (Beside) PutInPlace(File.Get(), Path);
      // Skips the padding so that the next Take starts at a header.
      Reader.Take(Padded - static_cast<size_t>(Size), [](const char*, size_t) {});
      continue;
    }
    // Folders and the types not handled here still have their data passed over, to stay in step
    // with the records.
    Reader.Take(Padded, [](const char*, size_t) {});
  }
}
}  // namespace

int main(int argc, char** argv) {
  const bool Beside = argc == 4 && std::strcmp(argv[1], "unpack-beside") == 0;
  if (argc != 4 || (std::strcmp(argv[1], "pack") != 0 && std::strcmp(argv[1], "unpack") != 0 && !Beside)) {
    std::fprintf(stderr, "usage: tarfloor pack ARCHIVE FOLDER | tarfloor unpack|unpack-beside ARCHIVE FOLDER\n");
    return 64;
  }
  try {
    if (std::strcmp(argv[1], "pack") == 0) {
      TArchiveWriter Writer(argv[2]);
      PackFolder(Writer, argv[3], "");
      Writer.Finish();
    } else {
      CreateDirectoryA(argv[3], nullptr);
      Unpack(argv[2], argv[3], Beside);
    }
  } catch (const std::exception& E) {
    std::fprintf(stderr, "tarfloor: %s\n", E.what());
    return 1;
  }
  return 0;
}
