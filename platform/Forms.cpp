// The application object and the screen cursor over Win32.
#include "Forms.h"

#include "SysUtils.h"

TApplication Application;
TScreen Screen;

std::string TApplication::ExeName() const {
  char Buffer[MAX_PATH + 1];
  DWORD Length = GetModuleFileNameA(nullptr, Buffer, sizeof(Buffer));
  return std::string(Buffer, Length < sizeof(Buffer) ? Length : 0);
}

std::string TApplication::Title() const { return ChangeFileExt(ExtractFileName(ExeName()), ""); }

void TApplication::ProcessMessages() {
  MSG Msg;
  while (PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) {
    if (Msg.message == WM_QUIT) {
      // The host's loop must still see it.
      PostQuitMessage(static_cast<int>(Msg.wParam));
      return;
    }
    TranslateMessage(&Msg);
    DispatchMessageA(&Msg);
  }
}

int TApplication::ShowMessageBox(const std::string& Text, const std::string& Caption, UINT Flags) {
  TTaskWindowsScope Modal(nullptr);
  return MessageBoxA(FHandle, Text.c_str(), Caption.c_str(), Flags);
}

static LPCSTR SystemCursorOf(TCursor Cursor) {
  switch (Cursor) {
    case crHourGlass: return IDC_WAIT;
    default: return IDC_ARROW;
  }
}

void TScreen::SetCursor(TCursor Value) {
  FCursor = Value;
  ::SetCursor(LoadCursorA(nullptr, SystemCursorOf(Value)));
}

int TScreen::PixelsPerInch() {
  if (FPixelsPerInch == 0) {
    HDC Display = GetDC(nullptr);
    FPixelsPerInch = GetDeviceCaps(Display, LOGPIXELSY);
    ReleaseDC(nullptr, Display);
  }
  return FPixelsPerInch;
}

TTaskWindowsScope::TTaskWindowsScope(HWND Keep) : FKeep(Keep), FActive(GetActiveWindow()), FFocus(GetFocus()) {
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND Wnd, LPARAM Self) WINAPI -> BOOL {
        reinterpret_cast<TTaskWindowsScope*>(Self)->Disable(Wnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(this));
  Disable(Application.Handle());
}

void TTaskWindowsScope::Disable(HWND Wnd) {
  if (!Wnd || Wnd == FKeep || !IsWindowVisible(Wnd) || !IsWindowEnabled(Wnd)) return;
  EnableWindow(Wnd, FALSE);
  FDisabled.push_back(Wnd);
}

TTaskWindowsScope::~TTaskWindowsScope() {
  for (HWND Wnd : FDisabled)
    if (IsWindow(Wnd)) EnableWindow(Wnd, TRUE);
  if (FActive && IsWindow(FActive)) SetActiveWindow(FActive);
  if (FFocus && IsWindow(FFocus)) SetFocus(FFocus);
}
