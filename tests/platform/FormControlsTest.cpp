// The components of a form driven through their windows: ids and routing, tab order, Enter and
// Esc, key preview, enabling, the modal loop's ends, scaling with the screen, and every form
// description the libraries carry.
#include <gtest/gtest.h>

#include "CustomForm.h"
#include "Forms.h"
#include "HostWindow.h"
#include "TestSupport.h"

namespace {
class TControlsForm : public TForm {
 public:
  TControlsForm() {
    Publish("FormKeyDown", &TControlsForm::FormKeyDown);
    Publish("FirstChange", &TControlsForm::Count);
    Publish("RowsChange", &TControlsForm::RowsChange);
    Publish("HelpClick", &TControlsForm::HelpClick);
    Publish("OKClick", &TControlsForm::OKClick);
    Load("ControlsForm");
  }
  HWND Child(const std::string& Name) const { return FindComponent<TControl>(Name).Handle(); }
  std::vector<WORD> Keys;
  int Changes = 0, RowChanges = 0, HelpClicks = 0, OKClicks = 0;
  bool FailOK = false;

 private:
  void FormKeyDown(TComponent*, WORD& Key, TShiftState) { Keys.push_back(Key); }
  void Count(TComponent*) { ++Changes; }
  void RowsChange(TComponent*, int, TItemChange) { ++RowChanges; }
  void HelpClick(TComponent*) { ++HelpClicks; }
  void OKClick(TComponent*) {
    ++OKClicks;
    if (FailOK) throw Exception("Unable to write to x.ini");
  }
};

bool IsControlsForm(HWND W) { return WindowText(W) == "Controls test"; }

class FormControls : public testing::Test {
 protected:
  TOwnerWindowScope Owner{HostWindow()};
};
}  // namespace

TEST_F(FormControls, TabOrderFollowsTheDescriptionAndSkipsHiddenControls) {
  TControlsForm Form;
  const char* Expected[] = {"edFirst", "edSecond", "cbFlag", "lvRows", "btOK", "btCancel", "edLevel", "edFirst"};
  HWND At = GetNextDlgTabItem(Form.Handle(), nullptr, FALSE);
  for (const char* Name : Expected) {
    EXPECT_EQ(At, Form.Child(Name)) << Name;
    At = GetNextDlgTabItem(Form.Handle(), At, FALSE);
  }
  EXPECT_EQ(GetDlgCtrlID(Form.Child("btOK")), Form.FindComponent<TControl>("btOK").Id());
  EXPECT_GE(Form.FindComponent<TControl>("Label1").Id(), 100) << "never IDOK or IDCANCEL";
}

struct TKeyCase {
  const char* Focus;
  WORD Key;
  bool OKEnabled;
  int Result;
  int OKClicks;
};
const TKeyCase KeyCases[] = {
    {"edFirst", VK_RETURN, true, mrOk, 1},        // the default button
    {"edFirst", VK_ESCAPE, true, mrCancel, 0},    // the cancel button
    {"btCancel", VK_RETURN, true, mrCancel, 0},   // a button with the focus takes Enter
    {"cbFlag", VK_RETURN, true, mrOk, 1},
    {"edSecond", VK_RETURN, false, mrCancel, 0},  // a disabled default button does nothing; Esc follows
};

TEST_F(FormControls, EnterAndEscPressTheDefaultAndCancelButtons) {
  for (const TKeyCase& C : KeyCases) {
    TControlsForm Form;
    Form.FindComponent<TButton>("btOK").SetEnabled(C.OKEnabled);
    HWND Target = Form.Child(C.Focus);
    TWindowDriver Driver(IsControlsForm, [&](HWND W) {
      PressKey(Target, C.Key);
      if (!C.OKEnabled) {
        Sleep(200);
        PressKey(Target, VK_ESCAPE);
      }
      (void)W;
    });
    EXPECT_EQ(Form.ShowModal(), C.Result) << C.Focus << " " << C.Key;
    ASSERT_TRUE(Driver.Join());
    EXPECT_EQ(Form.OKClicks, C.OKClicks) << C.Focus << " " << C.Key;
  }
}

TEST_F(FormControls, KeyPreviewSeesKeysBeforeTheControl) {
  TControlsForm Form;
  TWindowDriver Driver(IsControlsForm, [&](HWND) {
    PressKey(Form.Child("edSecond"), VK_F1);
    PostMessageA(Form.Child("edFirst"), WM_CHAR, 'x', 1);
    Sleep(200);
    PressKey(Form.Child("edSecond"), VK_ESCAPE);
  });
  EXPECT_EQ(Form.ShowModal(), mrCancel);
  ASSERT_TRUE(Driver.Join());
  ASSERT_GE(Form.Keys.size(), 2u);
  EXPECT_EQ(Form.Keys[0], VK_F1);
  EXPECT_EQ(Form.FindComponent<TEdit>("edFirst").Text(), "x");
  EXPECT_EQ(Form.Changes, 1) << "EN_CHANGE reached the edit's handler";
}

TEST_F(FormControls, FailingHandlerTakesTheModalResultBackAndShowsTheError) {
  TControlsForm Form;
  Form.FailOK = true;
  std::string Error;
  bool StillShown = false;
  TWindowDriver Driver(IsControlsForm, [&](HWND W) {
    ClickButton(W, "OK");
    HWND Box = WaitForWindow([](HWND B) { return WindowClass(B) == "#32770"; });
    Error = DialogStaticText(Box);
    ClickButton(Box, "OK");
    Sleep(300);
    StillShown = IsWindowVisible(W);
    ClickButton(W, "Cancel");
  });
  EXPECT_EQ(Form.ShowModal(), mrCancel);
  ASSERT_TRUE(Driver.Join());
  EXPECT_EQ(Error, "Unable to write to x.ini.");
  EXPECT_TRUE(StillShown);
  EXPECT_EQ(Form.OKClicks, 1);
}

namespace {
HWND WindowToDestroy = nullptr;
void CALLBACK DestroyOnTimer(HWND, UINT, UINT_PTR Timer, DWORD) {
  KillTimer(nullptr, Timer);
  DestroyWindow(WindowToDestroy);
}
}  // namespace

TEST_F(FormControls, ModalLoopEndsWhenTheWindowIsDestroyedOrQuitComes) {
  {
    TControlsForm Form;
    WindowToDestroy = Form.Handle();
    SetTimer(nullptr, 0, 100, DestroyOnTimer);
    EXPECT_EQ(Form.ShowModal(), mrCancel);
    EXPECT_EQ(Form.Handle(), nullptr);
    EXPECT_FALSE(Form.Visible());
    EXPECT_TRUE(IsWindowEnabled(HostWindow()));
  }
  TControlsForm Form;
  PostQuitMessage(7);
  EXPECT_EQ(Form.ShowModal(), mrCancel);
  MSG Msg;
  ASSERT_TRUE(PeekMessageA(&Msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit request is kept for the host";
  EXPECT_EQ(Msg.wParam, 7u);
}

TEST_F(FormControls, ListViewRowsCarryTextsAndData) {
  TControlsForm Form;
  TListView& Rows = Form.FindComponent<TListView>("lvRows");
  EXPECT_EQ(GetWindowLongA(Rows.Handle(), GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
  DWORD Extended = SendMessageA(Rows.Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
  EXPECT_EQ(Extended & (LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT), DWORD(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT));
  RECT Client;
  GetClientRect(Rows.Handle(), &Client);
  EXPECT_EQ(SendMessageA(Rows.Handle(), LVM_GETCOLUMNWIDTH, 0, 0), 100);
  EXPECT_EQ(SendMessageA(Rows.Handle(), LVM_GETCOLUMNWIDTH, 1, 0), Client.right - 100) << "fill takes the rest";
  int A = 1, B = 2;
  EXPECT_EQ(Rows.Add({"Alpha", "a"}, &A), 0);
  EXPECT_EQ(Rows.Add({"Beta", "b"}, &B), 1);
  EXPECT_EQ(Rows.Focused(), -1);
  int Before = Form.RowChanges;
  Rows.Select(1);
  EXPECT_EQ(Rows.Focused(), 1);
  EXPECT_GT(Form.RowChanges, Before);
  EXPECT_EQ(Rows.Data(1), &B);
  Rows.SetTexts(1, {"Gamma", "g"});
  EXPECT_EQ(Rows.ItemText(1, 0), "Gamma");
  EXPECT_EQ(Rows.ItemText(1, 1), "g");
  Before = Form.RowChanges;
  Rows.Delete(0);
  EXPECT_GT(Form.RowChanges, Before) << "a deletion is a change";
  EXPECT_EQ(Rows.Count(), 1);
  EXPECT_EQ(Rows.Data(0), &B);
}

TEST_F(FormControls, SpeedButtonClicksOnlyWhenEnabled) {
  TControlsForm Form;
  HWND Help = Form.Child("sbHelp");
  TWindowDriver Driver(IsControlsForm, [&](HWND) {
    PostMessageA(Help, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageA(Help, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Sleep(200);
    PressKey(Form.Child("edFirst"), VK_ESCAPE);
  });
  Form.ShowModal();
  ASSERT_TRUE(Driver.Join());
  EXPECT_EQ(Form.HelpClicks, 1);
  Form.FindComponent<TSpeedButton>("sbHelp").SetEnabled(false);
  SendMessageA(Help, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(Help, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(Form.HelpClicks, 1);
}

TEST_F(FormControls, LayoutAndFontScaleWithTheScreen) {
  int Saved = Screen.PixelsPerInch();
  Screen.SetPixelsPerInch(144);
  TControlsForm Form;
  Screen.SetPixelsPerInch(Saved);
  RECT Client, Button;
  GetClientRect(Form.Handle(), &Client);
  EXPECT_EQ(Client.right, 450);
  EXPECT_EQ(Client.bottom, 300);
  GetWindowRect(Form.Child("btOK"), &Button);
  MapWindowPoints(nullptr, Form.Handle(), reinterpret_cast<POINT*>(&Button), 2);
  EXPECT_EQ(Button.left, 204);
  EXPECT_EQ(Button.top, 240);
  EXPECT_EQ(Button.right - Button.left, 113);
  LOGFONTA Font{};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(Form.Child("btOK"), WM_GETFONT, 0, 0)), sizeof(Font), &Font);
  EXPECT_EQ(Font.lfHeight, -16);
}

namespace {
BOOL CALLBACK CollectFormName(HMODULE, LPCSTR, LPSTR Name, LONG_PTR Names) {
  reinterpret_cast<std::vector<std::string>*>(Names)->push_back(Name);
  return TRUE;
}
}  // namespace

TEST_F(FormControls, EveryFormDescriptionOfTheLibrariesBuilds) {
  int Checked = 0;
  for (const char* Library : {"molbek.pdl", "tuskorn.pdl"}) {
    TModuleHandle Module(LoadLibraryA(BuiltFile(Library).c_str()));
    ASSERT_TRUE(Module) << Library;
    std::vector<std::string> Names;
    EnumResourceNamesA(Module.Get(), "FORMDESC", CollectFormName, reinterpret_cast<LONG_PTR>(&Names));
    for (const std::string& Name : Names) {
      HRSRC Resource = FindResourceA(Module.Get(), Name.c_str(), "FORMDESC");
      const char* Text = static_cast<const char*>(LockResource(LoadResource(Module.Get(), Resource)));
      std::string Source(Text, SizeofResource(Module.Get(), Resource));
      EXPECT_EQ(FailureMessage<EFormDescError>([&] { TForm::CheckDescription(ParseFormDesc(Name, Source), Module.Get()); }),
                "(no failure)")
          << Library << " " << Name;
      ++Checked;
    }
  }
  EXPECT_GT(Checked, 0);
}

TEST_F(FormControls, LabelsGrowToTheirTextAwayFromTheirAlignment) {
  TControlsForm Form;
  auto Bounds = [&](const char* Name) {
    RECT R;
    GetWindowRect(Form.Child(Name), &R);
    MapWindowPoints(nullptr, Form.Handle(), reinterpret_cast<POINT*>(&R), 2);
    return R;
  };
  RECT Long = Bounds("lbLong"), Right = Bounds("lbRight"), Wrapped = Bounds("lbWrapped");
  EXPECT_EQ(Long.left, 8);
  EXPECT_GT(Long.right - Long.left, 100);
  EXPECT_EQ(Right.right, 120) << "a right-aligned label keeps its right edge";
  EXPECT_LT(Right.left, 100);
  EXPECT_EQ(Wrapped.right - Wrapped.left, 20);
}

TEST_F(FormControls, UpDownStepsTheNumberInItsEdit) {
  TControlsForm Form;
  TUpDown& Level = Form.FindComponent<TUpDown>("udLevel");
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(Level.Handle(), UDM_GETBUDDY, 0, 0)), Form.Child("edLevel"));
  EXPECT_EQ(Level.Position(), 9);
  EXPECT_EQ(Form.FindComponent<TEdit>("edLevel").Text(), "9");
  Level.SetPosition(12);
  EXPECT_EQ(Level.Position(), 9) << "kept within Min and Max";
  Level.SetPosition(3);
  EXPECT_EQ(Form.FindComponent<TEdit>("edLevel").Text(), "3");
  EXPECT_NE(SendMessageA(Form.Child("imInfo"), STM_GETICON, 0, 0), 0);
}
