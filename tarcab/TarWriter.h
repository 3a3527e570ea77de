// Writing TAR archives: TTarWriter appends files to a new archive through one large buffer.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TarHeader.h"

// Collects output for the archive and hands it over in large writes.
class TArchiveOutput : public TStream {
 public:
  TArchiveOutput(TStream& Archive, std::string ArchiveName);
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t) override {}
  // Reads up to Count bytes of Source straight into the output; answers how many arrived.
  int64_t WriteFrom(TStream& Source, int64_t Count);
  // EWriteError naming the archive when it takes fewer bytes than it is given (a full disk).
  void Flush();

 private:
  TStream& FArchive;
  std::string FArchiveName;
  std::vector<uint8_t> FBuffer;
  size_t FFilled = 0;
  int64_t FFlushedBytes = 0;
};

class TTarWriter {
 public:
  // Creates the archive FileName with the platform's Mode; EFCreateError when it cannot.
  TTarWriter(const std::string& FileName, uint16_t Mode);
  // Writes into Stream, which the caller keeps alive and owns.
  explicit TTarWriter(TStream& Stream);
  // Writes the end records unless Finish ran, or the writer is freed by a failure: an archive
  // whose writing failed must not look complete.
  ~TTarWriter() noexcept(false);
  TTarWriter(const TTarWriter&) = delete;
  TTarWriter& operator=(const TTarWriter&) = delete;

  // Appends FileName as a regular entry named TarName, or ToTarName(FileName) when it is empty.
  void AddFile(const std::string& FileName, const std::string& TarName = "");
  // Appends FileName, whose path the ANSI code page cannot hold, as a regular entry named by that
  // path: whole, in UTF-8, in a pax extended header, and with '?' for what the code page lacks in
  // the entry's own header.
  void AddFile(const std::wstring& FileName);
  // Appends the rest of Stream as a regular entry; EReadError naming it when it ends early.
  // Utf8Name, when given, is the whole name, which TarName holds only in the ANSI code page.
  void AddStream(TStream& Stream, const std::string& TarName, TDateTime FileDateUtc, const std::string& Utf8Name = "");
  // Writes the two end records and hands everything to the archive.
  void Finish();

  // Header defaults, copied into every header.
  TTarPermissions Permissions = AllTarPermissions;
  int32_t UID = 0;
  int32_t GID = 0;
  std::string UserName;
  std::string GroupName;
  TTarSpecialBits SpecialBits;
  std::string Magic = "ustar";

 private:
  // Appends Bytes of Stream from its position as a regular entry.
  void AddEntry(TStream& Stream, int64_t Bytes, const std::string& TarName, TDateTime FileDateUtc,
                const std::string& Utf8Name);

  std::unique_ptr<TStream> FOwnedStream;
  TArchiveOutput FOutput;
  bool FFinished = false;
  int FFailuresAtCreate;
};
