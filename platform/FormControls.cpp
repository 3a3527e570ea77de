// The base of a form's components and the making of a component by its kind.
#include "FormControls.h"

#include "ComCtrls.h"
#include "StdCtrls.h"

TControl::TControl(const std::string& Name, const TControlSite& Site, TPropertyReader& Props, const TWindowKind& Kind,
                   const std::string& Text)
    : TComponent(Name), FForm(Site.Form), FId(Site.Id), FTakesFocus(Kind.TakesFocus) {
  std::vector<int> Bounds = Props.Integers("Bounds", 4);
  bool Shown = Props.Boolean("Visible", true);
  bool Enabled = Props.Boolean("Enabled", true);
  FTabOrder = Kind.TakesFocus ? Props.Integer("TabOrder", -1) : -1;
  DWORD Style = WS_CHILD | WS_CLIPSIBLINGS | Kind.Style | (Shown ? WS_VISIBLE : 0) | (Enabled ? 0 : WS_DISABLED) |
                (Kind.TakesFocus ? WS_TABSTOP : 0);
  FHandle = CreateWindowExA(Kind.ExStyle, Kind.Class, Text.c_str(), Style, Site.Scale(Bounds[0]), Site.Scale(Bounds[1]),
                            Site.Scale(Bounds[2]), Site.Scale(Bounds[3]), Site.Parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(FId)), FormModule(), nullptr);
  if (!FHandle) RaiseLastOSError("Cannot create the control " + Name);
  SendMessageA(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Site.Font), FALSE);
}

std::string TControl::Text() const {
  std::string Buffer(GetWindowTextLengthA(FHandle) + 1, '\0');
  Buffer.resize(GetWindowTextA(FHandle, Buffer.data(), static_cast<int>(Buffer.size())));
  return Buffer;
}

void TControl::SetText(const std::string& Value) { SetWindowTextA(FHandle, Value.c_str()); }

bool TControl::WantsReturn() const { return false; }

namespace {
template <typename T>
std::unique_ptr<TControl> Make(const std::string& Name, const TControlSite& Site, TPropertyReader& Props) {
  return std::make_unique<T>(Name, Site, Props);
}

// Kind in the description, and the class that it makes.
struct TControlKind {
  const char* Kind;
  std::unique_ptr<TControl> (*Create)(const std::string& Name, const TControlSite& Site, TPropertyReader& Props);
};
const TControlKind ControlKinds[] = {
    {"label", Make<TLabel>},
    {"button", Make<TButton>},
    {"edit", Make<TEdit>},
    {"checkbox", Make<TCheckBox>},
    {"groupbox", Make<TGroupBox>},
    {"bevel", Make<TBevel>},
    {"image", Make<TImage>},
    {"speedbutton", Make<TSpeedButton>},
    {"animation", Make<TAnimate>},
    {"listview", Make<TListView>},
    {"updown", Make<TUpDown>},
};
}  // namespace

std::unique_ptr<TControl> CreateControl(const TBlockDesc& Block, const TControlSite& Site, TPropertyReader& Props) {
  for (const TControlKind& Kind : ControlKinds)
    if (Block.Kind == Kind.Kind) return Kind.Create(Block.Name, Site, Props);
  Props.Fail("", "there is no component kind " + Block.Kind);
}
