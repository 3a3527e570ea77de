#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZipWriter.h"

namespace {

// One property assignment of a sequence, and the four flags after it.
enum TPathSetting { psStorePaths, psRelativePaths, psStoreVolumes };
struct TStep {
  TPathSetting Setting;
  bool Value;
  bool StorePaths, RelativePaths, StoreVolumes, Recurse;  // expected afterwards
};
struct TInterlockCase {
  const char* Name;
  std::vector<TStep> Steps;
};

void Apply(TZipWriter& Writer, const TStep& Step) {
  switch (Step.Setting) {
    case psStorePaths: Writer.SetStorePaths(Step.Value); break;
    case psRelativePaths: Writer.SetRelativePaths(Step.Value); break;
    case psStoreVolumes: Writer.SetStoreVolumes(Step.Value); break;
  }
}

}  // namespace

TEST(ZipWriter, DefaultsOfAFreshWriter) {
  TZipWriter Writer;
  EXPECT_EQ(Writer.PackLevel, 6);
  EXPECT_FALSE(Writer.Recurse);
  EXPECT_FALSE(Writer.Dispose);
  EXPECT_FALSE(Writer.StorePaths());
  EXPECT_FALSE(Writer.RelativePaths());
  EXPECT_FALSE(Writer.StoreVolumes());
  EXPECT_EQ(Writer.ZipAction, zaUpdate);
  EXPECT_FALSE(Writer.Store83Names);
  const TMultiZipInfo& Info = Writer.MultiZipInfo();
  EXPECT_EQ(Info.BlockSize, 1457600);
  EXPECT_EQ(Info.FirstBlockSize, 1457600);
  EXPECT_EQ(Info.MultiMode, mmNone);
  EXPECT_TRUE(Info.CheckDiskLabels);
  EXPECT_TRUE(Info.WriteDiskLabels);
  EXPECT_FALSE(Writer.OutStream);
  EXPECT_FALSE(Writer.NewEntries);
  EXPECT_FALSE(Writer.NewEndCentral);
  EXPECT_FALSE(Writer.StaticTrees.Ready);
  EXPECT_FALSE(Writer.MakingSfx);
  EXPECT_TRUE(Writer.SfxName.empty());
}

TEST(ZipWriter, PathSettingsFollowTheirInterlocks) {
  //                                        StorePaths RelativePaths StoreVolumes Recurse
  const TInterlockCase Cases[] = {
      {"relative implies stored paths and recursion",
       {{psRelativePaths, true, true, true, false, true}}},
      {"clearing stored paths clears relative and volumes but keeps recursion",
       {{psRelativePaths, true, true, true, false, true},
        {psStoreVolumes, true, true, true, true, true},
        {psStorePaths, false, false, false, false, true}}},
      {"the present value runs no interlock",
       {{psRelativePaths, true, true, true, false, true},
        {psRelativePaths, true, true, true, false, true},
        {psStorePaths, true, true, true, false, true}}},
      {"clearing relative changes nothing else",
       {{psRelativePaths, true, true, true, false, true},
        {psRelativePaths, false, true, false, false, true}}},
      {"volumes imply stored paths",
       {{psStoreVolumes, true, true, false, true, false},
        {psStoreVolumes, false, true, false, false, false}}},
      {"volumes and relative both set",
       {{psStoreVolumes, true, true, false, true, false},
        {psRelativePaths, true, true, true, true, true}}},
      {"stored paths alone",
       {{psStorePaths, true, true, false, false, false},
        {psStorePaths, false, false, false, false, false}}},
  };
  for (const auto& C : Cases) {
    TZipWriter Writer;
    int Index = 0;
    for (const TStep& Step : C.Steps) {
      Apply(Writer, Step);
      SCOPED_TRACE(std::string(C.Name) + ", step " + std::to_string(++Index));
      EXPECT_EQ(Writer.StorePaths(), Step.StorePaths);
      EXPECT_EQ(Writer.RelativePaths(), Step.RelativePaths);
      EXPECT_EQ(Writer.StoreVolumes(), Step.StoreVolumes);
      EXPECT_EQ(Writer.Recurse, Step.Recurse);
    }
  }
}

TEST(ZipWriter, MultiZipInfoIsCopiedIntoTheWritersOwnObject) {
  TZipWriter Writer;
  TMultiZipInfo* Own = &Writer.MultiZipInfo();
  TMultiZipInfo Other;
  Other.BlockSize = 1000;
  Other.FirstBlockSize = 700;
  Other.MultiMode = mmBlocks;
  Other.CheckDiskLabels = false;
  Other.WriteDiskLabels = false;
  Writer.SetMultiZipInfo(Other);
  EXPECT_EQ(&Writer.MultiZipInfo(), Own);
  EXPECT_EQ(Own->BlockSize, 1000);
  EXPECT_EQ(Own->FirstBlockSize, 700);
  EXPECT_EQ(Own->MultiMode, mmBlocks);
  EXPECT_FALSE(Own->CheckDiskLabels);
  EXPECT_FALSE(Own->WriteDiskLabels);
  // What the reader's code asks goes through the writer's settings.
  TZipReader& Reader = Writer;
  EXPECT_EQ(Reader.GetMultiMode(), mmBlocks);
  EXPECT_FALSE(Reader.GetCheckDiskLabels());
}

TEST(ZipWriter, AssigningAnotherClassRaisesTheAssignmentError) {
  TMultiZipInfo Info;
  TPersistent Other;
  EXPECT_EQ(FailureMessage<EConvertError>([&] { Info.Assign(Other); }), "Cannot assign a TPersistent to a TMultiZipInfo");
}

TEST(ZipWriter, VolumeSettingsReachTheReadersCopy) {
  TZipWriter Writer;
  TZipReader& Reader = Writer;
  Reader.SetMultiMode(mmSpan);
  Reader.SetCheckDiskLabels(false);
  EXPECT_EQ(Writer.MultiZipInfo().MultiMode, mmSpan);
  EXPECT_FALSE(Writer.MultiZipInfo().CheckDiskLabels);
  EXPECT_EQ(Reader.TZipReader::GetMultiMode(), mmSpan);
  EXPECT_FALSE(Reader.TZipReader::GetCheckDiskLabels());
  // Settings changed in the object alone reach the reader's copy when the writer is loaded.
  Writer.MultiZipInfo().MultiMode = mmBlocks;
  Writer.MultiZipInfo().CheckDiskLabels = true;
  Writer.Loaded();
  EXPECT_EQ(Reader.TZipReader::GetMultiMode(), mmBlocks);
  EXPECT_TRUE(Reader.TZipReader::GetCheckDiskLabels());
  // Forgetting the archive clears the mode in the writer's settings as well.
  Writer.ClearArchive();
  EXPECT_EQ(Writer.MultiZipInfo().MultiMode, mmNone);
}
