// Prints what the reader loads from an archive, one "key=value" line per field, so that a
// script can compare it with what independent listers print. With a password, encrypted
// entries are checked and stored ones copied out through the extraction state.
// Usage: zipdump [--bad] [--password P] [--volume NAME]... ARCHIVE
// Volumes are named in order (1-based); the archive named last is the one that holds the end record.
#include <cstdio>
#include <string>
#include <vector>

#include "LongPaths.h"
#include "ZipExtract.h"
#include "ZipReader.h"

namespace {

std::string Hex(const std::string& Bytes) {
  std::string Out;
  char Digits[3];
  for (unsigned char C : Bytes) {
    std::snprintf(Digits, sizeof(Digits), "%02x", C);
    Out += Digits;
  }
  return Out;
}

std::string StoredFormOf(const TZipHeaderInfo& Entry) {
  std::string Name = WideToUtf8(Entry.WideName.empty() ? AnsiToWide(Entry.FullName()) : Entry.WideName);
  for (char& C : Name)
    if (C == '\\') C = '/';
  return Name;
}

// Reads the entry's local header; for an encrypted entry prints whether Password passes the
// header check, and for a stored one the CRC of what the stored copy writes.
void Probe(TZipReader& Reader, const TZipHeaderInfo& Entry, const std::string& Password) {
  TStream& Stream = *Reader.ArchiveStream;
  Stream.SetPosition(Entry.RelativeOffset);
  TZipHeaderInfo Local;
  if (!Local.ReadLocal(Stream)) {
    std::printf("local=missing\n");
    return;
  }
  Stream.Seek(Local.ExtraFieldLength, soCurrent);
  Reader.WorkEntry.Assign(Entry);
  if (Entry.IsEncrypted()) {
    const bool Passed =
        Reader.DecryptHeader(Password, Stream) == ExpectedCheckByte(Entry.Flags, Entry.FileDateTime, Entry.Crc32);
    std::printf("check=%s\n", Passed ? "ok" : "bad");
    if (!Passed) return;
  }
  if (Entry.CompressionMethod != 0) return;
  TMemoryStream Out;
  TExtractState State;
  State.Owner = &Reader;
  State.InStream = &Stream;
  State.OutFile = &Out;
  State.OutBuf.resize(ExtractBufferBytes + 1);
  Reader.RunningCrc = 0xFFFFFFFF;
  CopyStored(State);
  std::printf("copied=%08x\n", Reader.RunningCrc ^ 0xFFFFFFFF);
}

void Dump(TZipReader& Reader, const std::string* Password) {
  std::printf("rebuilt=%d\nmultimode=%d\ndisks=%d\n", Reader.Rebuilt, Reader.GetMultiMode(), Reader.DiskCount);
  std::printf("comment=%s\nentries=%d\n", Hex(Reader.GetArchiveComment()).c_str(), Reader.GetEntryCount());
  for (int I = 0; I < Reader.GetEntryCount(); ++I) {
    const TZipHeaderInfo& E = *Reader.SortedEntries->Entry(I);
    std::printf("[entry]\nname=%s\ncsize=%d\nusize=%d\ncrc=%08x\ndos=%08x\nmethod=%d\nflags=%04x\n", StoredFormOf(E).c_str(),
                E.CompressedSize, E.UncompressedSize, E.Crc32, E.FileDateTime, E.CompressionMethod, E.Flags);
    std::printf("extattr=%08x\nintattr=%d\nmade=%d\noffset=%d\ndisk=%d\n", E.ExternalAttributes, E.InternalAttributes,
                E.VersionMadeBy, E.RelativeOffset, E.DiskNumberStart);
    std::printf("comment=%s\n", Hex(Reader.GetEntryComment(I)).c_str());
    if (Password && Reader.GetMultiMode() == mmNone) Probe(Reader, E, *Password);
  }
}

}  // namespace

int main(int Argc, char** Argv) {
  TZipReader Reader;
  Reader.KeepZipOpen = true;
  std::vector<std::string> Volumes;
  std::string Password;
  bool HavePassword = false;
  for (int I = 1; I < Argc; ++I) {
    const std::string Arg = Argv[I];
    if (Arg == "--bad") {
      Reader.IncompleteZipMode = izAssumeBad;
    } else if (Arg == "--password" && I + 1 < Argc) {
      Password = Argv[++I];
      HavePassword = true;
    } else if (Arg == "--volume" && I + 1 < Argc) {
      Volumes.push_back(Argv[++I]);
    } else {
      Volumes.push_back(Arg);
    }
  }
  if (Volumes.empty()) {
    std::fprintf(stderr, "usage: zipdump [--bad] [--password P] [--volume NAME]... ARCHIVE\n");
    return 64;
  }
  Reader.OnGetNextDisk = [&](TObject*, int Disk, std::string& Name) {
    Name = Disk >= 1 && Disk <= static_cast<int>(Volumes.size()) ? Volumes[Disk - 1] : "";
  };
  try {
    Reader.SetZipName(Volumes.back());
    Reader.OpenArchive();
    Dump(Reader, HavePassword ? &Password : nullptr);
  } catch (const Exception& E) {
    std::printf("error=%s\n", E.what());
    return 2;
  }
  return 0;
}
