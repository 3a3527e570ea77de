// The compressor over a file through the writer's own step for it, into a temporary file, with
// an entry set up as the packing run sets it.
#include "DeflateHarness.h"

#include <windows.h>

#include "TempFile.h"

namespace {

std::string TempDir() {
  char Path[MAX_PATH];
  GetTempPathA(MAX_PATH, Path);
  return Path;
}

}  // namespace

TDeflateRig::TDeflateRig() {
  // The default for each rig; a test that needs messages processed turns the flag on again before
  // Run.
  Writer.DoProcessMessages = false;
  // The buffers last as long as the rig, so a second Run starts with what the first left in them.
  Writer.AllocDeflateBuffers();
}

TDeflateRig::~TDeflateRig() { Writer.FreeDeflateBuffers(); }

TDeflated TDeflateRig::Run(const std::string& Source, int Level, const std::string& Password) {
  TTempFile Output(TempDir(), "dfl");
  TZipHeaderInfo Entry;
  // CompressFile reads these fields and changes them: "x" at level 6 goes in with method 8 and
  // comes back stored, with method 0.
  Entry.Flags = 0;
  Entry.CompressionMethod = 8;
  Entry.InternalAttributes = 2;
  // Level and password stay on the writer between runs, so both are set each time; an empty
  // password here ends the encryption of an earlier run.
  Writer.PackLevel = Level;
  Writer.Password = Password;
  TDeflated D;
  D.Result = Writer.CompressFile(Source, Output.Path(), Entry);
  D.Data = ReadFileBytes(Output.Path());
  D.Method = Entry.CompressionMethod;
  D.Flags = Entry.Flags;
  D.InternalAttributes = Entry.InternalAttributes;
  D.Crc = Entry.Crc32;
  D.UncompressedSize = Entry.UncompressedSize;
  D.Password = Password;
  return D;
}

TDeflated TDeflateRig::RunBytes(const std::string& Plain, int Level, const std::string& Password) {
  TTempFile Source(TempDir(), "src");
  {
    // The stream is closed and gone before Run opens the same path for reading.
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
