// The host's progress callback as an operation reports to it: the texts it passes, the closing
// 100 kept for the end, and the cancel flag that either side may set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostProgress.h"

namespace {
struct TCall {
  int Position;
  std::string Caption, FileName, FromName, ToName;
  bool operator==(const TCall&) const = default;
};
std::vector<TCall> Calls;
bool CancelAtReport = false;  // the host sets the cancel flag when it gets a report
bool CancelSeen = false;      // the flag as the host found it at the last report

void __stdcall RecordReport(int32_t Position, const char* Caption, const char* FileName, const char* FromName,
                            const char* ToName, bool* Cancel) {
  Calls.push_back({Position, Caption, FileName, FromName, ToName});
  CancelSeen = *Cancel;
  if (CancelAtReport) *Cancel = true;
}

class HostProgress : public testing::Test {
 protected:
  void SetUp() override {
    Calls.clear();
    CancelAtReport = false;
    CancelSeen = false;
  }
};
}  // namespace

TEST_F(HostProgress, PassesTheCaptionAndTextsAndKeepsTheCloseForTheEnd) {
  THostProgress Progress(RecordReport, "X Packing...");
  Progress.Report(0, "C:\\a\\f.txt", "C:\\a", "C:\\out.x");
  const int StepPositions[] = {0, 42, 99, 100, 250};
  for (int Position : StepPositions) Progress.ReportStep(Position, "f", "from", "to");
  Progress.Report(100, "", "", "");
  const std::vector<TCall> Expected = {
      {0, "X Packing...", "C:\\a\\f.txt", "C:\\a", "C:\\out.x"},
      {0, "X Packing...", "f", "from", "to"},
      {42, "X Packing...", "f", "from", "to"},
      {99, "X Packing...", "f", "from", "to"},
      {99, "X Packing...", "f", "from", "to"},
      {99, "X Packing...", "f", "from", "to"},
      {100, "X Packing...", "", "", ""},
  };
  EXPECT_EQ(Calls, Expected);
  EXPECT_FALSE(Progress.Cancelled());
}

TEST_F(HostProgress, TheHostsCancelIsSeenAndKept) {
  THostProgress Progress(RecordReport, "c");
  Progress.ReportStep(10, "", "", "");
  EXPECT_FALSE(Progress.Cancelled());
  CancelAtReport = true;
  Progress.ReportStep(20, "", "", "");
  EXPECT_TRUE(Progress.Cancelled());
  CancelAtReport = false;
  Progress.Report(100, "", "", "");
  EXPECT_TRUE(CancelSeen) << "the host finds its own answer in the flag";
  EXPECT_TRUE(Progress.Cancelled());
}

TEST_F(HostProgress, ACancelOfTheRunReachesTheHost) {
  THostProgress Progress(RecordReport, "c");
  Progress.Cancel();
  Progress.ReportStep(50, "", "", "");
  EXPECT_TRUE(CancelSeen);
  EXPECT_TRUE(Progress.Cancelled());
}

TEST_F(HostProgress, WithoutACallbackNothingIsReported) {
  THostProgress Progress(nullptr, "c");
  Progress.Report(0, "f", "", "");
  Progress.ReportStep(50, "f", "", "");
  EXPECT_TRUE(Calls.empty());
  EXPECT_FALSE(Progress.Cancelled());
  Progress.Cancel();
  EXPECT_TRUE(Progress.Cancelled());
}
