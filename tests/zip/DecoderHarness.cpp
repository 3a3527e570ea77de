// The extraction state of one entry over memory: the reader's refill, bit readers and output
// routines at work, its archive a memory stream, its target a stream that records each write.
#include "DecoderHarness.h"

#include <algorithm>

#include "Classes.h"
#include "ZipReader.h"

namespace {

class TRecordingStream : public TMemoryStream {
 public:
  int32_t Write(const void* Buffer, int32_t Count) override {
    Writes.push_back(Count);
    return TMemoryStream::Write(Buffer, Count);
  }
  std::vector<int> Writes;
};

}  // namespace

TDecodeRun RunDecoder(const TDecoder& Decoder, const TEntryData& Entry) {
  TMemoryStream In;
  In.Write(Entry.Data.data(), int32_t(std::min(Entry.ArchiveBytes, Entry.Data.size())));
  In.SetPosition(0);
  TRecordingStream Out;
  TZipReader Reader;
  Reader.DoProcessMessages = false;
  Reader.WorkEntry.CompressedSize = int32_t(Entry.Data.size());
  Reader.WorkEntry.UncompressedSize = Entry.UncompressedSize;
  Reader.WorkEntry.CompressionMethod = Entry.Method;
  Reader.WorkEntry.Flags = Entry.Password.empty() ? Entry.Flags : Entry.Flags | EncryptedFlag;
  if (!Entry.Password.empty()) Reader.DecryptHeader(Entry.Password, In);
  Reader.RunningCrc = 0xFFFFFFFF;

  TExtractState State;
  State.Owner = &Reader;
  State.InStream = &In;
  State.OutFile = &Out;
  State.InBuf.assign(ExtractBufferBytes + 1, 0);
  State.OutBuf.assign(ExtractBufferBytes + 1, 0);
  // Left from an earlier entry: no decoder may rely on a clean window.
  State.Window.assign(ExtractWindowBytes, 0xA5);
  State.InLeft = Reader.WorkEntry.CompressedSize;
  State.OutLeft = Entry.UncompressedSize;
  Decoder(State);

  TDecodeRun Run;
  Run.Output.assign(reinterpret_cast<const char*>(Out.Bytes().data()), Out.Bytes().size());
  Run.Writes = Out.Writes;
  Run.Crc = ~Reader.RunningCrc;
  Run.InLeft = State.InLeft;
  return Run;
}
