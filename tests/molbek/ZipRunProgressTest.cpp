// The ZIP engine's events as the host's progress reports: the texts that a pack's and an
// unpack's reports carry, and a cancel from either side that stops the engine.
#include <gtest/gtest.h>

#include "PlugInRun.h"
#include "ZipReader.h"
#include "ZipRunProgress.h"

namespace {
std::string Texts(const TReport& R) {
  return std::to_string(R.Position) + "|" + R.Caption + "|" + R.FileName + "|" + R.FromName + "|" + R.ToName;
}

class ZipRunProgress : public testing::Test {
 protected:
  void SetUp() override {
    Reports.clear();
    CancelAtReport = 0;
  }
  TZipReader Engine;
};
}  // namespace

TEST_F(ZipRunProgress, ReportsNameTheFileInHandWithTheTextsOfTheRun) {
  struct TKindCase {
    TZipRunProgress::TKind Kind;
    const char* Expected;
  };
  const TKindCase Cases[] = {
      {TZipRunProgress::TKind::Pack, "99|P|C:\\src\\d\\f.txt|C:\\src\\d|C:\\a.zip"},
      {TZipRunProgress::TKind::Unpack, "99|P|C:\\src\\d\\f.txt|C:\\a.zip|C:\\out"},
  };
  for (const TKindCase& C : Cases) {
    Reports.clear();
    TZipRunProgress Run(C.Kind, THostProgress(RecordProgress, "P"), "C:\\a.zip", "C:\\out");
    bool Skip = false;
    Run.StartFile(&Engine, "C:\\src\\d\\f.txt", Skip);
    Run.PercentDone(&Engine, 40);
    Run.PercentDone(&Engine, 100);  // the closing 100 is the operation's
    ASSERT_EQ(Reports.size(), 2u);
    EXPECT_EQ(Reports[0].Position, 40);
    EXPECT_EQ(Texts(Reports[1]), C.Expected);
    EXPECT_FALSE(Skip);
    EXPECT_FALSE(Engine.CancelRequested);
  }
}

TEST_F(ZipRunProgress, TheHostsCancelStopsTheEngineAndPassesTheNextFileBy) {
  TZipRunProgress Run(TZipRunProgress::TKind::Pack, THostProgress(RecordProgress, "P"), "a.zip");
  bool Skip = false;
  Run.StartFile(&Engine, "C:\\one.txt", Skip);
  CancelAtReport = 1;
  Run.PercentDone(&Engine, 10);
  EXPECT_TRUE(Engine.CancelRequested);
  EXPECT_TRUE(Run.Host.Cancelled());
  Run.StartFile(&Engine, "C:\\two.txt", Skip);
  EXPECT_TRUE(Skip);
  Run.PercentDone(&Engine, 20);
  EXPECT_EQ(Reports.back().FileName, "C:\\one.txt") << "a file passed by is not the one in hand";
}

TEST_F(ZipRunProgress, ACancelOfTheRunStopsTheEngineAtTheNextFile) {
  TZipRunProgress Run(TZipRunProgress::TKind::Unpack, THostProgress(nullptr, "U"), "a.zip", "C:\\out");
  Run.Host.Cancel();
  bool Skip = false;
  Run.StartFile(&Engine, "C:\\out\\x", Skip);
  EXPECT_TRUE(Skip);
  EXPECT_TRUE(Engine.CancelRequested);
}
