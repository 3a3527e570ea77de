// Forms built from form descriptions.
#include "CustomForm.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Forms.h"

namespace {
// Private to the form class: raises OnDeactivate once an activation change is over.
constexpr UINT CM_DEACTIVATE = WM_USER + 0x0B00;
const char* const FormClassName = "TPlatformForm";
constexpr DWORD DialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Registered once per module and unregistered when the module unloads, so that a library loaded
// again never meets a class that still names its old code.
class TFormClass {
 public:
  explicit TFormClass(WNDPROC Proc) {
    WNDCLASSA Class{};
    Class.style = CS_DBLCLKS;
    Class.lpfnWndProc = Proc;
    Class.hInstance = FormModule();
    Class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    Class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    Class.lpszClassName = FormClassName;
    if (!RegisterClassA(&Class)) RaiseLastOSError("Cannot register the form window class");
  }
  ~TFormClass() { UnregisterClassA(FormClassName, FormModule()); }
};

HFONT CreateFormFont(TPropertyReader& Props, const TFormScale& Scale) {
  std::vector<std::string> Font = Props.Words("Font");
  int Points = Font.size() == 2 ? StrToIntDef(Font[1], 0) : 0;
  if (Points <= 0) Props.Fail("Font", "takes a font name and a size in points");
  LOGFONTA Face{};
  Face.lfHeight = -MulDiv(Points, Scale.PixelsPerInch, 72);
  Face.lfWeight = FW_NORMAL;
  Face.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(Face.lfFaceName, Font[0].c_str(), LF_FACESIZE - 1);
  return CreateFontIndirectA(&Face);
}

// The top-left corner that centres a window of Width by Height over Owner (the work area without
// one), kept inside the work area.
POINT CenteredOver(HWND Owner, int Width, int Height) {
  RECT Area, Over;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &Area, 0);
  if (!Owner || !IsWindowVisible(Owner) || IsIconic(Owner) || !GetWindowRect(Owner, &Over)) Over = Area;
  LONG Left = Over.left + (Over.right - Over.left - Width) / 2;
  LONG Top = Over.top + (Over.bottom - Over.top - Height) / 2;
  return {std::max(Area.left, std::min(Left, Area.right - Width)),
          std::max(Area.top, std::min(Top, Area.bottom - Height))};
}

}  // namespace

void ShowFailures(const std::function<void()>& Action) {
  std::string Message;
  try {
    Action();
    return;
  } catch (const std::exception& E) {
    Message = E.what();
  } catch (...) {
    Message = "Unknown failure";
  }
  if (Message.empty() || Message.back() != '.') Message += ".";
  Application.ShowMessageBox(Message, Application.Title(), MB_ICONERROR | MB_OK);
}

namespace {
constexpr int FirstControlId = 100;

// A form of any description, its events bound to handlers that do nothing.
class TCheckedForm : public TForm {
 public:
  void Check(const TFormDesc& Desc) { Load(Desc); }
};
}  // namespace

void TForm::CheckDescription(const TFormDesc& Desc, HMODULE Module) {
  TCheckedForm Form;
  Form.FHandlers.AcceptAnyName();
  Form.FModule = Module;
  Form.Check(Desc);
}

// OnDestroy is not raised here: its handler belongs to a subclass that is already gone.
TForm::~TForm() {
  // The window outlives what the subclass owned: no handler may run while it goes.
  if (FWindow) SetWindowLongPtrA(FWindow.Get(), GWLP_USERDATA, 0);
}

void TForm::Destroying() {
  if (FDestroyed) return;
  FDestroyed = true;
  if (OnDestroy) OnDestroy(this);
}

void TForm::Load(const std::string& ResourceName) { Load(LoadFormDesc(ResourceName)); }

void TForm::Load(const TFormDesc& Desc) {
  const TBlockDesc& FormBlock = Desc.Blocks[0];
  SetName(FormBlock.Name);
  TFormScale Scale{Screen.PixelsPerInch()};
  TPropertyReader Props(Desc, FormBlock);
  OnCreate = FHandlers.Bind<TComponent*>(Props, "OnCreate");
  OnDestroy = FHandlers.Bind<TComponent*>(Props, "OnDestroy");
  OnDeactivate = FHandlers.Bind<TComponent*>(Props, "OnDeactivate");
  OnCloseQuery = FHandlers.Bind<TComponent*, bool&>(Props, "OnCloseQuery");
  OnKeyDown = FHandlers.Bind<TComponent*, WORD&, TShiftState>(Props, "OnKeyDown");
  FKeyPreview = Props.Boolean("KeyPreview", false);
  FActiveControl = Props.Text("ActiveControl", "");
  CreateFormWindow(Props, Scale);
  Props.CheckAllRead();
  CreateControls(Desc, Scale);
  if (!FActiveControl.empty() && !FindControl(FActiveControl))
    Props.Fail("ActiveControl", "the form has no component " + FActiveControl);
  ArrangeTabOrder(Desc);
  FindDialogButtons();
  if (OnCreate) OnCreate(this);
}

void TForm::CreateFormWindow(TPropertyReader& Props, const TFormScale& Scale) {
  static TFormClass Class(WindowProc);
  std::string Caption = Props.Text("Caption", "");
  std::vector<int> ClientSize = Props.Integers("ClientSize", 2);
  DWORD Style = Props.Choice<DWORD>("Border", {{"dialog", DialogStyle}}, DialogStyle);
  DWORD ExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | (Props.Boolean("StayOnTop", false) ? WS_EX_TOPMOST : 0);
  bool Centered = Props.Choice<bool>("Position", {{"owner-center", true}}, false);
  FFont.Reset(CreateFormFont(Props, Scale));

  RECT Outer{0, 0, Scale(ClientSize[0]), Scale(ClientSize[1])};
  AdjustWindowRectEx(&Outer, Style, FALSE, ExStyle);
  int Width = Outer.right - Outer.left, Height = Outer.bottom - Outer.top;
  HWND Owner = Application.Handle();
  POINT Corner = Centered ? CenteredOver(Owner, Width, Height) : POINT{CW_USEDEFAULT, CW_USEDEFAULT};
  FWindow.Reset(CreateWindowExA(ExStyle, FormClassName, Caption.c_str(), Style, Corner.x, Corner.y, Width, Height,
                                Owner, nullptr, FormModule(), this));
  if (!FWindow) RaiseLastOSError("Cannot create the form " + Name());
}

void TForm::CreateControls(const TFormDesc& Desc, const TFormScale& Scale) {
  for (size_t I = 1; I < Desc.Blocks.size(); ++I) {
    TControlSite Site{*this, Handle(), FFont.Get(), FHandlers, FModule, Scale, FirstControlId + static_cast<int>(I) - 1};
    TPropertyReader Props(Desc, Desc.Blocks[I]);
    FControls.push_back(CreateControl(Desc.Blocks[I], Site, Props));
    Props.CheckAllRead();
  }
  for (const auto& Control : FControls) Control->Loaded();
}

// Tab and the arrow keys follow the order of the child windows, so the components that take the
// focus are put at the top in their tab order; the others keep the order of the description below.
void TForm::ArrangeTabOrder(const TFormDesc& Desc) {
  std::vector<TControl*> Order;
  for (const auto& Control : FControls)
    if (Control->TakesFocus()) Order.push_back(Control.get());
  auto Key = [](const TControl* C) { return C->TabOrder() < 0 ? INT_MAX : C->TabOrder(); };
  std::stable_sort(Order.begin(), Order.end(), [&](TControl* A, TControl* B) { return Key(A) < Key(B); });
  for (size_t I = 1; I < Order.size(); ++I)
    if (Order[I]->TabOrder() >= 0 && Order[I]->TabOrder() == Order[I - 1]->TabOrder())
      FailFormDesc(Desc, Desc.Blocks[0].Line, "the tab order " + IntToStr(Order[I]->TabOrder()) + " is taken twice");
  HWND After = HWND_TOP;
  for (TControl* Control : Order) {
    SetWindowPos(Control->Handle(), After, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    After = Control->Handle();
  }
  // A group box lies under the controls inside its frame; above them, it would clip them away.
  for (const auto& Control : FControls)
    if (dynamic_cast<TGroupBox*>(Control.get()))
      SetWindowPos(Control->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::FindDialogButtons() {
  for (const auto& Control : FControls)
    if (auto* Button = dynamic_cast<TButton*>(Control.get())) {
      if (Button->Default() && !FDefaultButton) FDefaultButton = Button;
      if (Button->Cancel() && !FCancelButton) FCancelButton = Button;
    }
}

TControl* TForm::FindControl(const std::string& Name) const {
  for (const auto& Control : FControls)
    if (Control->Name() == Name) return Control.get();
  return nullptr;
}

TControl* TForm::ControlOfId(int Id) const {
  size_t Index = static_cast<size_t>(Id - FirstControlId);
  return Id >= FirstControlId && Index < FControls.size() ? FControls[Index].get() : nullptr;
}

void TForm::FocusFirstControl() {
  if (TControl* Active = FActiveControl.empty() ? nullptr : FindControl(FActiveControl);
      Active && IsWindowVisible(Active->Handle()) && IsWindowEnabled(Active->Handle())) {
    Active->SetFocus();
    return;
  }
  if (HWND First = GetNextDlgTabItem(Handle(), nullptr, FALSE)) ::SetFocus(First);
}

LRESULT CALLBACK TForm::WindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCCREATE)
    SetWindowLongPtrA(Wnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(LParam)->lpCreateParams));
  auto* Self = reinterpret_cast<TForm*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
  if (!Self) return DefWindowProcA(Wnd, Msg, WParam, LParam);
  LRESULT Result = 0;
  ShowFailures([&] { Result = Self->HandleMessage(Wnd, Msg, WParam, LParam); });
  return Result;
}

LRESULT TForm::HandleMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_ACTIVATE:
      if (LOWORD(WParam) == WA_INACTIVE) PostMessageA(Wnd, CM_DEACTIVATE, 0, 0);
      break;
    case CM_DEACTIVATE:
      if (OnDeactivate) OnDeactivate(this);
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_KEYDOWN:
      // The modal loop shows a modal form its keys before it dispatches them; a modeless form
      // sees here the keys of its own window.
      if (!FModal) {
        MSG Key{Wnd, Msg, WParam, LParam, 0, {}};
        if (PreviewKey(Key)) return 0;
      }
      break;
    case WM_COMMAND:
      if (TControl* Control = LParam ? ControlOfId(LOWORD(WParam)) : nullptr) Control->Command(HIWORD(WParam));
      return 0;
    case WM_NOTIFY: {
      auto* Header = reinterpret_cast<NMHDR*>(LParam);
      TControl* Control = ControlOfId(static_cast<int>(Header->idFrom));
      return Control && Control->Handle() == Header->hwndFrom ? Control->Notify(*Header) : 0;
    }
    case WM_DRAWITEM:
      if (TControl* Control = ControlOfId(static_cast<int>(WParam))) Control->DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(LParam));
      return TRUE;
    case WM_NCDESTROY:
      // Destroyed from outside: the form lets the handle go and a modal run ends as cancelled.
      SetWindowLongPtrA(Wnd, GWLP_USERDATA, 0);
      FWindow.Release();
      if (FModal && FModalResult == mrNone) FModalResult = mrCancel;
      break;
  }
  return DefWindowProcA(Wnd, Msg, WParam, LParam);
}

bool TForm::Visible() const { return Handle() && IsWindowVisible(Handle()); }

void TForm::Show() {
  ShowWindow(Handle(), SW_SHOW);
  FocusFirstControl();
}

void TForm::Hide() {
  if (Handle()) ShowWindow(Handle(), SW_HIDE);
}

void TForm::Activate() {
  SetActiveWindow(Handle());
  SetFocus(Handle());
}

void TForm::Close() {
  bool CanClose = true;
  if (OnCloseQuery) OnCloseQuery(this, CanClose);
  if (!CanClose) return;
  if (FModal)
    SetModalResult(mrCancel);
  else
    Hide();
}

void TForm::SetModalResult(int Value) {
  FModalResult = Value;
  // A message sent from another thread does not end the modal loop's wait: a posted one does.
  if (FModal && Handle()) PostMessageA(Handle(), WM_NULL, 0, 0);
}

namespace {
TShiftState ShiftState() {
  return (GetKeyState(VK_SHIFT) < 0 ? ssShift : 0) | (GetKeyState(VK_MENU) < 0 ? ssAlt : 0) |
         (GetKeyState(VK_CONTROL) < 0 ? ssCtrl : 0);
}
}  // namespace

bool TForm::PreviewKey(MSG& Msg) {
  if (!FKeyPreview || !OnKeyDown) return false;
  WORD Key = static_cast<WORD>(Msg.wParam);
  OnKeyDown(this, Key, ShiftState());
  if (Key == 0) return true;
  Msg.wParam = Key;
  return false;
}

bool TForm::PreTranslate(MSG& Msg) {
  if (Msg.hwnd != Handle() && !IsChild(Handle(), Msg.hwnd)) return false;
  if (Msg.message != WM_KEYDOWN && Msg.message != WM_SYSKEYDOWN) return IsDialogMessageA(Handle(), &Msg);
  bool Done = false;
  ShowFailures([&] { Done = PreviewKey(Msg); });
  if (Done || !Handle()) return true;
  if (Msg.message == WM_KEYDOWN && (Msg.wParam == VK_RETURN || Msg.wParam == VK_ESCAPE)) {
    // A key goes to the window with the focus.
    TControl* Focused = nullptr;
    for (const auto& Control : FControls)
      if (Control->Handle() == Msg.hwnd) Focused = Control.get();
    TButton* Target = nullptr;
    if (Msg.wParam == VK_ESCAPE)
      Target = FCancelButton;
    else if (auto* Button = dynamic_cast<TButton*>(Focused))
      Target = Button;
    else if (!Focused || !Focused->WantsReturn())
      Target = FDefaultButton;
    if (Target) {
      ShowFailures([&] { Target->Click(); });
      return true;
    }
  }
  return IsDialogMessageA(Handle(), &Msg);
}

int TForm::ShowModal() {
  FModalResult = mrNone;
  FModal = true;
  {
    TTaskWindowsScope Modal(Handle());
    Show();
    while (FModalResult == mrNone && Handle()) {
      MSG Msg;
      BOOL Got = GetMessageA(&Msg, nullptr, 0, 0);
      if (Got == -1) {
        FModalResult = mrCancel;
        break;
      }
      if (Got == 0) {
        // The host's loop must still see the quit request.
        PostQuitMessage(static_cast<int>(Msg.wParam));
        FModalResult = mrCancel;
        break;
      }
      if (!PreTranslate(Msg)) {
        TranslateMessage(&Msg);
        DispatchMessageA(&Msg);
      }
    }
    // Before the other windows are enabled again, so that the activation goes back to them.
    Hide();
  }
  FModal = false;
  return FModalResult;
}
