// The writer component's settings and their interlocks, its volume settings, the archive-name
// setter and the self-extracting run.
#include "ZipWriter.h"

#include "ScopeExit.h"

void TMultiZipInfo::Assign(const TPersistent& Source) {
  const auto* Info = dynamic_cast<const TMultiZipInfo*>(&Source);
  if (!Info) return TPersistent::Assign(Source);
  MultiMode = Info->MultiMode;
  BlockSize = Info->BlockSize;
  FirstBlockSize = Info->FirstBlockSize;
  CheckDiskLabels = Info->CheckDiskLabels;
  WriteDiskLabels = Info->WriteDiskLabels;
}

TZipWriter::TZipWriter() = default;

// The reader's part goes first; in C++ its clean-up reaches only its own copy of the settings.
TZipWriter::~TZipWriter() = default;

void TZipWriter::Loaded() {
  SetCheckDiskLabels(FMultiZipInfo->CheckDiskLabels);
  SetMultiMode(FMultiZipInfo->MultiMode);
}

void TZipWriter::SetStorePaths(bool Value) {
  if (Value == FStorePaths) return;
  if (!Value) {
    FStoreVolumes = false;
    FRelativePaths = false;
  }
  FStorePaths = Value;
}

void TZipWriter::SetRelativePaths(bool Value) {
  if (Value == FRelativePaths) return;
  if (Value) {
    FStorePaths = true;
    Recurse = true;
  }
  FRelativePaths = Value;
}

void TZipWriter::SetStoreVolumes(bool Value) {
  if (Value == FStoreVolumes) return;
  FStoreVolumes = Value;
  if (Value) FStorePaths = true;
}

void TZipWriter::SetMultiMode(TMultiMode Value) {
  FMultiZipInfo->MultiMode = Value;
  TZipReader::SetMultiMode(Value);
}

void TZipWriter::SetCheckDiskLabels(bool Value) {
  FMultiZipInfo->CheckDiskLabels = Value;
  TZipReader::SetCheckDiskLabels(Value);
}

void TZipWriter::SetZipName(const std::string& Value) {
  if (AnsiCompareText(Value, ZipName()) == 0) return;
  if (EndCentral.Modified && IsFilePresent(ZipName())) {
    // Pending comment changes are written into the present archive before it is left.
    FilesList().Clear();
    BuildArchive();
    EndCentral.Modified = false;
  }
  TZipReader::SetZipName(Value);
}

bool TZipWriter::CreateSfxArchive(const std::string& StubFile) {
  if (ZipName().empty()) return false;
  SfxStub = std::make_unique<TLFNFileStream>(StubFile, fmOpenRead);
  // Whatever way the run ends, the component is out of the self-extracting state.
  TScopeExit Scope([this] {
    MakingSfx = false;
    SfxName.clear();
    SfxStub.reset();
  });
  MakingSfx = true;
  SfxName = ChangeFileExt(ZipName(), ".EXE");
  BuildArchive();
  return FailedItem.empty();
}
