// The components a form description can hold.
#include "FormControls.h"

#include <commctrl.h>

TControl::TControl(const std::string& Name, const TControlSite& Site, TPropertyReader& Props,
                   const char* WindowClass, DWORD Style, const std::string& Text)
    : TComponent(Name) {
  std::vector<int> Bounds = Props.Integers("Bounds", 4);
  FHandle = CreateWindowExA(0, WindowClass, Text.c_str(), WS_CHILD | WS_VISIBLE | Style, Bounds[0], Bounds[1],
                            Bounds[2], Bounds[3], Site.Parent, nullptr, FormModule(), nullptr);
  if (!FHandle) RaiseLastOSError("Cannot create the control " + Name);
  SendMessageA(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Site.Font), FALSE);
}

static DWORD AlignmentStyle(TPropertyReader& Props) {
  return Props.Choice<DWORD>("Alignment", {{"left", SS_LEFT}, {"center", SS_CENTER}, {"right", SS_RIGHT}}, SS_LEFT);
}

TLabel::TLabel(const std::string& Name, const TControlSite& Site, TPropertyReader& Props)
    : TControl(Name, Site, Props, "Static", AlignmentStyle(Props), Props.Text("Caption", "")) {}

// Resource numbers of the standard animations in the shell's library.
constexpr int aviCopyFile = 161;

static const char* AnimationClass() {
  INITCOMMONCONTROLSEX Classes{sizeof(Classes), ICC_ANIMATE_CLASS};
  InitCommonControlsEx(&Classes);
  return ANIMATE_CLASSA;
}

TAnimate::TAnimate(const std::string& Name, const TControlSite& Site, TPropertyReader& Props)
    : TControl(Name, Site, Props, AnimationClass(), ACS_CENTER | ACS_TRANSPARENT, "") {
  int Animation = Props.Choice<int>("CommonAVI", {{"copy-file", aviCopyFile}}, 0);
  bool Active = Props.Boolean("Active", false);
  int StartFrame = Props.Integer("StartFrame", 1);
  int StopFrame = Props.Integer("StopFrame", 0);
  if (Animation == 0) return;
  FAnimations.Reset(LoadLibraryA("shell32.dll"));
  // Where the system lacks the animation, the control stays empty and the form works on.
  bool Opened = SendMessageA(Handle(), ACM_OPENA, reinterpret_cast<WPARAM>(FAnimations.Get()),
                             reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(Animation))) != 0;
  if (Opened && Active)
    SendMessageA(Handle(), ACM_PLAY, static_cast<WPARAM>(-1),
                 MAKELPARAM(StartFrame - 1, StopFrame > 0 ? StopFrame - 1 : -1));
}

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
    {"animation", Make<TAnimate>},
};
}  // namespace

std::unique_ptr<TControl> CreateControl(const TBlockDesc& Block, const TControlSite& Site, TPropertyReader& Props) {
  for (const TControlKind& Kind : ControlKinds)
    if (Block.Kind == Kind.Kind) return Kind.Create(Block.Name, Site, Props);
  Props.Fail("", "there is no component kind " + Block.Kind);
}
