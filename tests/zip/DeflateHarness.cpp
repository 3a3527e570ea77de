// The compressor over a file: a writer with its buffers allocated, InStream on the source,
// OutStream on a temporary file, and an entry set up as the packing run sets it.
#include "DeflateHarness.h"

#include <windows.h>

#include "TempFile.h"
#include "ZipCrypt.h"
#include "ZipDeflate.h"

namespace {

std::string TempDir() {
  char Path[MAX_PATH];
  GetTempPathA(MAX_PATH, Path);
  return Path;
}

uint32_t FileCrc(const std::string& Source) {
  TLFNFileStream In(Source, fmOpenRead | fmShareDenyWrite);
  uint8_t Buf[65536];
  uint32_t Crc = 0xFFFFFFFF;
  for (int32_t N; (N = In.Read(Buf, sizeof(Buf))) > 0;) Crc = Crc32Update(Crc, Buf, uint32_t(N));
  return ~Crc;
}

}  // namespace

TDeflateRig::TDeflateRig() {
  Writer.DoProcessMessages = false;
  Writer.AllocDeflateBuffers();
}

TDeflateRig::~TDeflateRig() { Writer.FreeDeflateBuffers(); }

TDeflated TDeflateRig::Run(const std::string& Source, int Level, const std::string& Password) {
  TTempFile Output(TempDir(), "dfl");
  TZipHeaderInfo Entry;
  Entry.Flags = 0;
  Entry.CompressionMethod = 8;
  Entry.InternalAttributes = 2;
  Writer.InStream = std::make_unique<TLFNFileStream>(Source, fmOpenRead | fmShareDenyWrite);
  Entry.UncompressedSize = int32_t(Writer.InStream->Size());
  Writer.OutStream = std::make_unique<TLFNFileStream>(Output.Path(), fmCreate);
  Writer.CurrentEntry = &Entry;
  Writer.PackLevel = Level;
  Writer.Password = Password;
  Writer.FileBytesRead = 0;
  TDeflated D;
  if (!Password.empty()) {
    // The header needs the CRC before the data, as with a source read twice.
    uint8_t Header[EncryptionHeaderBytes];
    MakeEncryptionHeader(Writer.Keys, Password, FileCrc(Source), Header);
    Writer.OutStream->WriteBuffer(Header, EncryptionHeaderBytes);
  }
  Writer.RunningCrc = 0xFFFFFFFF;
  // The writer holds nothing of this run afterwards, whatever way Deflate ends.
  struct TRunScope {
    TZipWriter& W;
    ~TRunScope() {
      W.CurrentEntry = nullptr;
      W.InStream.reset();
      W.OutStream.reset();
    }
  } Scope{Writer};
  D.Result = Deflate(Writer);
  Writer.OutStream->Close();
  D.Data = ReadFileBytes(Output.Path());
  D.Method = Entry.CompressionMethod;
  D.Flags = Entry.Flags;
  D.InternalAttributes = Entry.InternalAttributes;
  D.Crc = ~Writer.RunningCrc;
  D.UncompressedSize = Entry.UncompressedSize;
  D.Password = Password;
  return D;
}

TDeflated TDeflateRig::RunBytes(const std::string& Plain, int Level, const std::string& Password) {
  TTempFile Source(TempDir(), "src");
  {
    TLFNFileStream File(Source.Path(), fmCreate);
    File.WriteBuffer(Plain.data(), int32_t(Plain.size()));
    File.Close();
  }
  return Run(Source.Path(), Level, Password);
}

TEntryData EntryOf(const TDeflated& D) {
  TEntryData Entry(D.Data, D.UncompressedSize);
  Entry.Method = D.Method;
  Entry.Password = D.Password;
  return Entry;
}
