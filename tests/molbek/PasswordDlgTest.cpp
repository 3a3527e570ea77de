// The ZIP unpack's password dialog driven as a user would: a confirmed prompt hands over the text
// and keeps it for the next, and every way of refusing it cancels the run.
#include <gtest/gtest.h>

#include "Forms.h"
#include "HostWindow.h"
#include "PasswordDlg.h"
#include "TestSupport.h"
#include "ZipReader.h"

namespace {
bool IsPasswordDialog(HWND W) { return WindowText(W) == "Password"; }

// Walks the direct children from the top of the Z order and gives the first whose class matches,
// or null when there is none; grandchildren are not searched.
HWND ChildOfClass(HWND Form, const std::string& Class) {
  for (HWND C = GetWindow(Form, GW_CHILD); C; C = GetWindow(C, GW_HWNDNEXT))
    if (WindowClass(C) == Class) return C;
  return nullptr;
}

// Members are built in the order written and destroyed in reverse, so Progress exists before
// Dialog is made from it, and the owner window scope outlasts the dialog.
class PasswordDialog : public testing::Test {
 protected:
  TOwnerWindowScope Owner{HostWindow()};
  TZipReader Engine;
  THostProgress Progress{nullptr, ""};
  TPasswordDialog Dialog{Progress};
};
}  // namespace

TEST_F(PasswordDialog, ShowsTheMaskedEditWithTheFocusAndHandsOverWhatIsTyped) {
  std::string ShownSecondTime;
  HWND OwnerOfDialog = nullptr, Focus = nullptr, Edit = nullptr;
  LRESULT Mask = 0;
  // The driver is set up before HandleBadPassword is called, since that call returns once the
  // prompt is answered. The captured variables are read after Join, when the driver's work on the
  // window is done.
  TWindowDriver First(IsPasswordDialog, [&](HWND W) {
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
  EXPECT_EQ(OwnerOfDialog, HostWindow());
  EXPECT_EQ(Mask, '*');
  EXPECT_EQ(Focus, Edit) << "the edit is first in the tab order";
  EXPECT_FALSE(Progress.Cancelled());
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
    // Progress is assigned in place, because Dialog was built from that very object. Without a
    // fresh state the second refusal would meet a run already cancelled, and its driver would find
    // no dialog.
    Progress = THostProgress(nullptr, "");
    Engine.CancelRequested = false;
    TWindowDriver Driver(IsPasswordDialog, [&](HWND W) {
      // Text other than "tried" is entered first, so an unchanged Password shows that a refusal
      // drops what was typed.
      SendMessageA(ChildOfClass(W, "Edit"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("typed"));
      R.Refuse(W);
    });
    std::string Password = "tried";
    Dialog.HandleBadPassword(&Engine, 3, Password);
    ASSERT_TRUE(Driver.Join()) << R.How;
    EXPECT_EQ(Password, "tried") << R.How;
    EXPECT_TRUE(Progress.Cancelled()) << R.How;
    EXPECT_TRUE(Engine.CancelRequested) << R.How;
  }
  // Once cancelled, no prompt comes: the engine is asked to stop again.
  Engine.CancelRequested = false;
  std::string Password = "tried";
  // No driver waits here, so a dialog, if one were shown, would stay open with nothing to answer
  // it.
  Dialog.HandleBadPassword(&Engine, 4, Password);
  EXPECT_EQ(Password, "tried");
  EXPECT_TRUE(Engine.CancelRequested);
}
