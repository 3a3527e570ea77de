// The standard components of a form description.
#include "StdCtrls.h"

#include <commctrl.h>

#include <algorithm>

#include "CustomForm.h"

namespace {
// Builds the controls of a form description as standard Windows controls and turns their
// notifications into the form's events. A constructor reads its properties, has TControl create
// the window with the chosen class and style, then finishes through Handle() what needs a live
// window: fitting the text, setting a mask, an icon or a check mark. Handlers are bound at the end
// of the constructor, and Command later calls them when the matching notification code arrives.
// Check state and password mask live in the window itself, not in fields.
DWORD AlignmentStyle(TPropertyReader& Props) {
  return Props.Choice<DWORD>("Alignment", {{"left", SS_LEFT}, {"center", SS_CENTER}, {"right", SS_RIGHT}}, SS_LEFT);
}

// Without the property the answer is mrNone, which TButton::Click takes as leaving the form's
// result alone.
int ModalResultOf(TPropertyReader& Props) {
  return Props.Choice<int>("ModalResult", {{"none", mrNone}, {"ok", mrOk}, {"cancel", mrCancel}}, mrNone);
}

// The screen's font may be wider than the one the form was laid out with: the control grows to
// its text (and Margin beside it) on the side away from its alignment (SS_LEFT, SS_CENTER or
// SS_RIGHT), so that nothing is cut or wrapped.
void FitText(HWND Control, HFONT Font, int Margin, DWORD Align) {
  // The extra character is room for the terminator that GetWindowTextA writes; the resize then
  // cuts the string to what was copied.
  std::string Caption(GetWindowTextLengthA(Control) + 1, '\0');
  Caption.resize(GetWindowTextA(Control, Caption.data(), static_cast<int>(Caption.size())));
  HDC Screen = GetDC(Control);
  // A DC does not take on the control's font, so Font is selected for measuring and the old one
  // put back before the release.
  HGDIOBJ Old = SelectObject(Screen, Font);
  SIZE Extent{};
  GetTextExtentPoint32A(Screen, Caption.c_str(), static_cast<int>(Caption.size()), &Extent);
  SelectObject(Screen, Old);
  ReleaseDC(Control, Screen);
  Extent.cx += Margin;
  RECT Bounds;
  GetWindowRect(Control, &Bounds);
  // GetWindowRect answers in screen coordinates, while SetWindowPos places a child within its
  // parent's client area. The RECT is mapped as two points.
  MapWindowPoints(nullptr, GetParent(Control), reinterpret_cast<POINT*>(&Bounds), 2);
  int Width = Bounds.right - Bounds.left, Height = Bounds.bottom - Bounds.top;
  // The control only ever grows; bounds larger than the text stay as laid out.
  if (Extent.cx <= Width && Extent.cy <= Height) return;
  int Grow = std::max<int>(Extent.cx - Width, 0);
  // For a control at 100, 80 wide, with text of 100, Grow is 20: Left becomes 80 for right
  // alignment (the right edge stays at 180), 90 for centred, and stays 100 for left.
  int Left = Bounds.left - (Align == SS_RIGHT ? Grow : Align == SS_CENTER ? Grow / 2 : 0);
  SetWindowPos(Control, nullptr, Left, Bounds.top, Width + Grow, std::max<int>(Height, Extent.cy),
               SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

TLabel::TLabel(const std::string& Name, const TControlSite& Site, TPropertyReader& Props)
    : TControl(Name, Site, Props, {"Static", AlignmentStyle(Props), 0, false}, Props.Text("Caption", "")) {
  // A wrapping label keeps its bounds, since its text is measured here as a single line.
  if (!Props.Boolean("WordWrap", false)) FitText(Handle(), Site.Font, 0, AlignmentStyle(Props));
}

// Default is read twice because the window style is needed by the base class, which is built
// before FDefault.
TButton::TButton(const std::string& Name, const TControlSite& Site, TPropertyReader& Props)
    : TControl(Name, Site, Props,
               {"Button", static_cast<DWORD>(Props.Boolean("Default", false) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0, true},
               Props.Text("Caption", "")),
      FDefault(Props.Boolean("Default", false)),
      FCancel(Props.Boolean("Cancel", false)),
      FModalResult(ModalResultOf(Props)) {
  OnClick = Site.Handlers.Bind<TComponent*>(Props, "OnClick");
}

// The result is set before the handler runs, so the handler can still replace it. Before holds the
// earlier value, which an exception brings back before it travels on to the caller.
void TButton::Click() {
  if (!Enabled()) return;
  int Before = Form().ModalResult();
  if (FModalResult != mrNone) Form().SetModalResult(FModalResult);
  if (!OnClick) return;
  try {
    OnClick(this);
  } catch (...) {
    // The form stays open with what the user entered.
    Form().SetModalResult(Before);
    throw;
  }
}

void TButton::Command(WORD Code) {
  if (Code == BN_CLICKED) Click();
}

TEdit::TEdit(const std::string& Name, const TControlSite& Site, TPropertyReader& Props)
    : TControl(Name, Site, Props,
               {"Edit", static_cast<DWORD>(ES_AUTOHSCROLL | (Props.Has("PasswordChar") ? ES_PASSWORD : 0)),
                WS_EX_CLIENTEDGE, true},
               Props.Text("Text", "")) {
  std::string Mask = Props.Text("PasswordChar", "");
  if (Mask.size() > 1) Props.Fail("PasswordChar", "takes one character");
  // The cast to unsigned char keeps a mask above 127 from being sign-extended: byte 0xB7 is sent
  // as 183, not as -73.
  if (!Mask.empty()) SendMessageA(Handle(), EM_SETPASSWORDCHAR, static_cast<unsigned char>(Mask[0]), 0);
  OnChange = Site.Handlers.Bind<TComponent*>(Props, "OnChange");
}

void TEdit::SetPasswordChar(char Mask) {
  SendMessageA(Handle(), EM_SETPASSWORDCHAR, static_cast<unsigned char>(Mask), 0);
  InvalidateRect(Handle(), nullptr, TRUE);
}

char TEdit::PasswordChar() const { return static_cast<char>(SendMessageA(Handle(), EM_GETPASSWORDCHAR, 0, 0)); }

void TEdit::Command(WORD Code) {
  // A single-line edit sends EN_CHANGE when code sets its text too, so a handler that changes this
  // edit's text is entered again.
  if (Code == EN_CHANGE && OnChange) OnChange(this);
}

TCheckBox::TCheckBox(const std::string& Name, const TControlSite& Site, TPropertyReader& Props)
    : TControl(Name, Site, Props, {"Button", BS_AUTOCHECKBOX, 0, true}, Props.Text("Caption", "")) {
  // The box and the gap before the text.
  FitText(Handle(), Site.Font, GetSystemMetrics(SM_CXMENUCHECK) + GetSystemMetrics(SM_CXEDGE) * 4, SS_LEFT);
  SetChecked(Props.Boolean("Checked", false));
  OnClick = Site.Handlers.Bind<TComponent*>(Props, "OnClick");
}

bool TCheckBox::Checked() const { return SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// BM_SETCHECK sends no BN_CLICKED, so setting the state from code does not run OnClick.
void TCheckBox::SetChecked(bool Value) { SendMessageA(Handle(), BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED, 0); }

void TCheckBox::Command(WORD Code) {
  // BS_AUTOCHECKBOX switches the box before it notifies, so Checked() already gives the new state
  // in the handler.
  if (Code == BN_CLICKED && OnClick) OnClick(this);
}

TGroupBox::TGroupBox(const std::string& Name, const TControlSite& Site, TPropertyReader& Props)
    : TControl(Name, Site, Props, {"Button", BS_GROUPBOX, 0, false}, Props.Text("Caption", "")) {}

TBevel::TBevel(const std::string& Name, const TControlSite& Site, TPropertyReader& Props)
    : TControl(Name, Site, Props,
               {"Static", Props.Choice<DWORD>("Shape", {{"box", SS_ETCHEDFRAME}, {"top-line", SS_ETCHEDHORZ}}, SS_ETCHEDFRAME),
                0, false},
               "") {}

namespace {
LPCSTR SystemIcon(TPropertyReader& Props) {
  return Props.Choice<LPCSTR>("Icon",
                              {{"application", IDI_APPLICATION},
                               {"error", IDI_HAND},
                               {"information", IDI_ASTERISK},
                               {"question", IDI_QUESTION},
                               {"warning", IDI_EXCLAMATION}},
                              IDI_APPLICATION);
}
}  // namespace

TImage::TImage(const std::string& Name, const TControlSite& Site, TPropertyReader& Props)
    : TControl(Name, Site, Props, {"Static", SS_ICON | SS_CENTERIMAGE, 0, false}, "") {
  // The null module selects the system's own icons. They are shared, so nothing here destroys
  // them.
  SendMessageA(Handle(), STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, SystemIcon(Props))), 0);
}

namespace {
// The glyphs of Bitmap side by side, each Count-th of its width, masked by its bottom-left pixel.
HIMAGELIST LoadGlyphs(HMODULE Module, const std::string& Bitmap, int Count) {
  // The bitmap is deleted on every return; the image list keeps its own copy of the pixels.
  TUniqueHandle<HBITMAP, ::DeleteObject, 0> Image(
      static_cast<HBITMAP>(LoadImageA(Module, Bitmap.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  if (!Image) return nullptr;
  BITMAP Info{};
  GetObjectA(Image.Get(), sizeof(Info), &Info);
  HDC Memory = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(Memory, Image.Get());
  // GetPixel counts rows from the top, so a bitmap 16 high has its bottom row at 15. It reads
  // through a DC, hence the temporary one above.
  COLORREF Transparent = GetPixel(Memory, 0, Info.bmHeight - 1);
  SelectObject(Memory, Old);
  DeleteDC(Memory);
  // A bitmap 32 wide with Count 2 gives images of 16, which ImageList_AddMasked cuts off as
  // indexes 0 and 1. The caller owns the list.
  HIMAGELIST Glyphs = ImageList_Create(Info.bmWidth / Count, Info.bmHeight, ILC_COLOR24 | ILC_MASK, Count, 0);
  ImageList_AddMasked(Glyphs, Image.Get(), Transparent);
  return Glyphs;
}
}  // namespace

// A static control that notifies: it reports clicks and never takes the focus.
TSpeedButton::TSpeedButton(const std::string& Name, const TControlSite& Site, TPropertyReader& Props)
    : TControl(Name, Site, Props, {"Static", SS_OWNERDRAW | SS_NOTIFY, 0, false}, ""),
      FGlyphCount(Props.Integer("NumGlyphs", 1)) {
  std::string Glyph = Props.Text("Glyph", "");
  // Checked ahead of LoadGlyphs, which divides the bitmap's width by this count.
  if (FGlyphCount != 1 && FGlyphCount != 2) Props.Fail("NumGlyphs", "is 1 or 2");
  if (!Glyph.empty()) {
    FGlyphs = LoadGlyphs(Site.Module, Glyph, FGlyphCount);
    if (!FGlyphs) Props.Fail("Glyph", "the library has no bitmap " + Glyph);
  }
  OnClick = Site.Handlers.Bind<TComponent*>(Props, "OnClick");
}

TSpeedButton::~TSpeedButton() {
  if (FGlyphs) ImageList_Destroy(FGlyphs);
}

void TSpeedButton::Command(WORD Code) {
  // The second of two quick clicks arrives as STN_DBLCLK, so both codes count as a press.
  if ((Code == STN_CLICKED || Code == STN_DBLCLK) && Enabled() && OnClick) OnClick(this);
}

void TSpeedButton::DrawItem(const DRAWITEMSTRUCT& Item) {
  RECT Frame = Item.rcItem;
  // The whole face is painted first because ILD_TRANSPARENT leaves the masked pixels showing what
  // lies beneath.
  FillRect(Item.hDC, &Frame, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(Item.hDC, &Frame, EDGE_RAISED, BF_RECT);
  if (!FGlyphs) return;
  int Width, Height;
  ImageList_GetIconSize(FGlyphs, &Width, &Height);
  // With a single glyph a disabled button shows the normal image, as index 1 does not exist.
  int Index = !Enabled() && FGlyphCount > 1 ? 1 : 0;
  // Centred in the frame: a glyph 16 wide in a frame from 0 to 24 starts at 4.
  ImageList_Draw(FGlyphs, Index, Item.hDC, (Frame.left + Frame.right - Width) / 2, (Frame.top + Frame.bottom - Height) / 2,
                 ILD_TRANSPARENT);
}
