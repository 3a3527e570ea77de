// Forms built from form descriptions.
#include "CustomForm.h"

#include <cstring>

#include "Forms.h"

namespace {
// Private to the form class: raises OnDeactivate once an activation change is over.
constexpr UINT CM_DEACTIVATE = WM_USER + 0x0B00;
const char* const FormClassName = "TPlatformForm";
constexpr DWORD DialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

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

// Disables a window until the scope ends, when it was enabled before.
class TDisabledWindowScope {
 public:
  explicit TDisabledWindowScope(HWND Wnd) : FWnd(Wnd && !EnableWindow(Wnd, FALSE) ? Wnd : nullptr) {}
  ~TDisabledWindowScope() {
    if (FWnd) EnableWindow(FWnd, TRUE);
  }
  TDisabledWindowScope(const TDisabledWindowScope&) = delete;
  TDisabledWindowScope& operator=(const TDisabledWindowScope&) = delete;

 private:
  HWND FWnd;
};

HFONT CreateFormFont(TPropertyReader& Props) {
  std::vector<std::string> Font = Props.Words("Font");
  int Points = Font.size() == 2 ? StrToIntDef(Font[1], 0) : 0;
  if (Points <= 0) Props.Fail("Font", "takes a font name and a size in points");
  HDC Screen = GetDC(nullptr);
  int PixelsPerInch = GetDeviceCaps(Screen, LOGPIXELSY);
  ReleaseDC(nullptr, Screen);
  LOGFONTA Face{};
  Face.lfHeight = -MulDiv(Points, PixelsPerInch, 72);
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

// Handlers run inside the system's window procedure, which no exception may cross: a failure is
// shown in the standard error box instead.
void ShowFormException(const std::string& Message) {
  std::string Text = !Message.empty() && Message.back() == '.' ? Message : Message + ".";
  MessageBoxA(Application.Handle(), Text.c_str(), Application.Title().c_str(), MB_ICONERROR | MB_OK);
}
}  // namespace

TForm::~TForm() {
  // The window outlives what the subclass owned: no handler may run while it goes.
  if (FWindow) SetWindowLongPtrA(FWindow.Get(), GWLP_USERDATA, 0);
}

void TForm::Load(const std::string& ResourceName) { Load(LoadFormDesc(ResourceName)); }

void TForm::Load(const TFormDesc& Desc) {
  const TBlockDesc& FormBlock = Desc.Blocks[0];
  SetName(FormBlock.Name);
  TPropertyReader Props(Desc, FormBlock);
  OnCreate = FHandlers.Bind<TComponent*>(Props, "OnCreate");
  OnDeactivate = FHandlers.Bind<TComponent*>(Props, "OnDeactivate");
  OnCloseQuery = FHandlers.Bind<TComponent*, bool&>(Props, "OnCloseQuery");
  CreateFormWindow(Props);
  Props.CheckAllRead();
  TControlSite Site{Handle(), FFont.Get(), FHandlers};
  for (size_t I = 1; I < Desc.Blocks.size(); ++I) {
    TPropertyReader ControlProps(Desc, Desc.Blocks[I]);
    FControls.push_back(CreateControl(Desc.Blocks[I], Site, ControlProps));
    ControlProps.CheckAllRead();
  }
  if (OnCreate) OnCreate(this);
}

void TForm::CreateFormWindow(TPropertyReader& Props) {
  static TFormClass Class(WindowProc);
  std::string Caption = Props.Text("Caption", "");
  std::vector<int> ClientSize = Props.Integers("ClientSize", 2);
  DWORD Style = Props.Choice<DWORD>("Border", {{"dialog", DialogStyle}}, DialogStyle);
  DWORD ExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | (Props.Boolean("StayOnTop", false) ? WS_EX_TOPMOST : 0);
  bool Centered = Props.Choice<bool>("Position", {{"owner-center", true}}, false);
  FFont.Reset(CreateFormFont(Props));

  RECT Outer{0, 0, ClientSize[0], ClientSize[1]};
  AdjustWindowRectEx(&Outer, Style, FALSE, ExStyle);
  int Width = Outer.right - Outer.left, Height = Outer.bottom - Outer.top;
  HWND Owner = Application.Handle();
  POINT Corner = Centered ? CenteredOver(Owner, Width, Height) : POINT{CW_USEDEFAULT, CW_USEDEFAULT};
  FWindow.Reset(CreateWindowExA(ExStyle, FormClassName, Caption.c_str(), Style, Corner.x, Corner.y, Width, Height,
                                Owner, nullptr, FormModule(), this));
  if (!FWindow) RaiseLastOSError("Cannot create the form " + Name());
}

LRESULT CALLBACK TForm::WindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCCREATE)
    SetWindowLongPtrA(Wnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(LParam)->lpCreateParams));
  auto* Self = reinterpret_cast<TForm*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
  if (!Self) return DefWindowProcA(Wnd, Msg, WParam, LParam);
  try {
    return Self->HandleMessage(Wnd, Msg, WParam, LParam);
  } catch (const std::exception& E) {
    ShowFormException(E.what());
  } catch (...) {
    ShowFormException("Unknown failure");
  }
  return 0;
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
  }
  return DefWindowProcA(Wnd, Msg, WParam, LParam);
}

bool TForm::Visible() const { return IsWindowVisible(Handle()); }

void TForm::Show() { ShowWindow(Handle(), SW_SHOW); }

void TForm::Hide() { ShowWindow(Handle(), SW_HIDE); }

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
  if (FModal) PostMessageA(Handle(), WM_NULL, 0, 0);
}

int TForm::ShowModal() {
  FModalResult = mrNone;
  FModal = true;
  {
    TDisabledWindowScope OwnerGuard(GetWindow(Handle(), GW_OWNER));
    Show();
    while (FModalResult == mrNone) {
      MSG Msg;
      if (GetMessageA(&Msg, nullptr, 0, 0) <= 0) {
        // The host's loop must still see the quit request.
        PostQuitMessage(static_cast<int>(Msg.wParam));
        FModalResult = mrCancel;
        break;
      }
      // Tab, Enter and Esc move between and press the form's controls.
      if (!IsDialogMessageA(Handle(), &Msg)) {
        TranslateMessage(&Msg);
        DispatchMessageA(&Msg);
      }
    }
  }
  // After the owner is enabled again, so that it takes the activation back.
  Hide();
  FModal = false;
  return FModalResult;
}
