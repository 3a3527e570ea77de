// The ZIP unpack's password dialog driven as a user would, and its engine events: a refused
// prompt cancels the run, a confirmed one hands over the text, and the reports carry the texts.
#include <gtest/gtest.h>

#include "Forms.h"
#include "HostWindow.h"
#include "PasswordDlg.h"
#include "TestSupport.h"
#include "ZipReader.h"

namespace {
bool IsPasswordDialog(HWND W) { return WindowText(W) == "Password"; }

HWND ChildOfClass(HWND Form, const std::string& Class) {
  for (HWND C = GetWindow(Form, GW_CHILD); C; C = GetWindow(C, GW_HWNDNEXT))
    if (WindowClass(C) == Class) return C;
  return nullptr;
}

void PressKey(HWND Target, WORD Key) {
  PostMessageA(Target, WM_KEYDOWN, Key, 1);
  PostMessageA(Target, WM_KEYUP, Key, 0xC0000001);
}

class PasswordDialog : public testing::Test {
 protected:
  PasswordDialog() { UnpackCancelled = false; }
  TOwnerWindowScope Owner{HostWindow()};
  TZipReader Engine;
  TPasswordDialog Dialog;
};
}  // namespace

TEST_F(PasswordDialog, ShowsTheMaskedEditWithTheFocusAndHandsOverWhatIsTyped) {
  std::string Labels, ShownSecondTime;
  HWND OwnerOfDialog = nullptr, Focus = nullptr, Edit = nullptr;
  LRESULT Mask = 0;
  TWindowDriver First(IsPasswordDialog, [&](HWND W) {
    Labels = DialogStaticText(W);
    OwnerOfDialog = GetWindow(W, GW_OWNER);
    Edit = ChildOfClass(W, "Edit");
    Mask = SendMessageA(Edit, EM_GETPASSWORDCHAR, 0, 0);
    // The focus itself depends on which window of the display is active.
    Focus = GetNextDlgTabItem(W, nullptr, FALSE);
    SendMessageA(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("wrong"));
    PressKey(Edit, VK_RETURN);
  });
  std::string Password = "tried";
  Dialog.HandleBadPassword(&Engine, 0, Password);
  ASSERT_TRUE(First.Join());
  EXPECT_EQ(Password, "wrong");
  EXPECT_EQ(Labels, "Archive encrypted. For unpacking enter password:\nPassword:");
  EXPECT_EQ(OwnerOfDialog, HostWindow());
  EXPECT_EQ(Mask, '*');
  EXPECT_EQ(Focus, Edit) << "the edit is first in the tab order";
  EXPECT_FALSE(UnpackCancelled);
  EXPECT_FALSE(Engine.CancelRequested);

  TWindowDriver Second(IsPasswordDialog, [&](HWND W) {
    ShownSecondTime = WindowText(ChildOfClass(W, "Edit"));
    SendMessageA(ChildOfClass(W, "Edit"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("right"));
    ClickButton(W, "OK");
  });
  Dialog.HandleBadPassword(&Engine, 0, Password);
  ASSERT_TRUE(Second.Join());
  EXPECT_EQ(ShownSecondTime, "wrong") << "a repeated prompt shows the last try";
  EXPECT_EQ(Password, "right");
}

struct TRefusal {
  const char* How;
  std::function<void(HWND)> Refuse;
};

TEST_F(PasswordDialog, RefusedPromptCancelsTheRunAndKeepsThePassword) {
  const TRefusal Refusals[] = {
      {"Cancel", [](HWND W) { ClickButton(W, "Cancel"); }},
      {"Esc", [](HWND W) { PressKey(ChildOfClass(W, "Edit"), VK_ESCAPE); }},
      {"close box", [](HWND W) { PostMessageA(W, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const TRefusal& R : Refusals) {
    UnpackCancelled = false;
    Engine.CancelRequested = false;
    TWindowDriver Driver(IsPasswordDialog, [&](HWND W) {
      SendMessageA(ChildOfClass(W, "Edit"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("typed"));
      R.Refuse(W);
    });
    std::string Password = "tried";
    Dialog.HandleBadPassword(&Engine, 3, Password);
    ASSERT_TRUE(Driver.Join()) << R.How;
    EXPECT_EQ(Password, "tried") << R.How;
    EXPECT_TRUE(UnpackCancelled) << R.How;
    EXPECT_TRUE(Engine.CancelRequested) << R.How;
  }
  // Once cancelled, no prompt comes: the engine is asked to stop again.
  Engine.CancelRequested = false;
  std::string Password = "tried";
  Dialog.HandleBadPassword(&Engine, 4, Password);
  EXPECT_EQ(Password, "tried");
  EXPECT_TRUE(Engine.CancelRequested);
}

namespace {
struct TReport {
  int Position;
  std::string Caption, FileName, FromName, ToName;
  bool* Cancel;
};
std::vector<TReport> Reports;
bool CancelOnReport = false;
void __stdcall Record(int32_t Position, const char* Caption, const char* FileName, const char* FromName,
                      const char* ToName, bool* Cancel) {
  Reports.push_back({Position, Caption, FileName, FromName, ToName, Cancel});
  if (CancelOnReport) *Cancel = true;
}
}  // namespace

TEST_F(PasswordDialog, ReportsCarryTheRunsTextsAndTheHostsCancelStopsTheEngine) {
  Reports.clear();
  CancelOnReport = false;
  Dialog.Progress = Record;
  Dialog.ProgressCaption = "ZIP unpacking...";
  Dialog.ArchiveName = "C:\\a.zip";
  Dialog.TargetDir = "C:\\out";
  bool Skip = false;
  Dialog.HandleStartUnZip(&Engine, 0, "C:\\out\\x.txt", Skip);
  EXPECT_FALSE(Skip);
  Dialog.HandleTotalPercentDone(&Engine, 40);
  Dialog.HandleTotalPercentDone(&Engine, 100);
  ASSERT_EQ(Reports.size(), 2u);
  EXPECT_EQ(Reports[0].Position, 40);
  EXPECT_EQ(Reports[1].Position, 99) << "the final 100 is the plug-in's own";
  EXPECT_EQ(Reports[0].Caption, "ZIP unpacking...");
  EXPECT_EQ(Reports[0].FileName, "C:\\out\\x.txt");
  EXPECT_EQ(Reports[0].FromName, "C:\\a.zip");
  EXPECT_EQ(Reports[0].ToName, "C:\\out");
  EXPECT_EQ(Reports[0].Cancel, &UnpackCancelled);
  EXPECT_FALSE(Engine.CancelRequested);

  CancelOnReport = true;
  Dialog.HandleTotalPercentDone(&Engine, 50);
  EXPECT_TRUE(Engine.CancelRequested);
  Engine.CancelRequested = false;
  Dialog.HandleStartUnZip(&Engine, 1, "C:\\out\\y.txt", Skip);
  EXPECT_TRUE(Skip);
  EXPECT_TRUE(Engine.CancelRequested);
  EXPECT_EQ(Dialog.CurrentFile, "C:\\out\\y.txt");
}
