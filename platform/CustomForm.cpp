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

