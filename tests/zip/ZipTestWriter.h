// A writer for the tests that adds each listed file stored, the way the packing run places a
// file: its local header on the present volume, its data spread over the volumes.
#pragma once
#include <string>

#include "ZipWriter.h"

class TStoringWriter : public TZipWriter {
 public:
  using TZipWriter::GetDiskFree;
  using TZipWriter::WriteDiskLabel;
  // Drive free space and labels as the test sets them, when FakeDrives is set.
  bool FakeDrives = false;
  int64_t FreeBytes = 0;
  mutable uint8_t LastDriveAsked = 0xFF;
  mutable std::string LabelledRoot, Label;

 protected:
  bool ZipOneFile(const std::string& FileName) override;
  int64_t DriveFreeBytes(uint8_t Drive) const override;
  void LabelVolume(const std::string& Root, const std::string& NewLabel) const override;
};
