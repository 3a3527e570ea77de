// The host program's main window.
#include "HostWindow.h"

HWND HostWindow() {
  // The initializer runs on the first call only, and later calls return the same handle. The
  // window belongs to the thread that made that first call, which must handle its messages.
  static HWND Wnd = [] {
    WNDCLASSA Class{};
    Class.lpfnWndProc = DefWindowProcA;
    Class.hInstance = GetModuleHandleA(nullptr);
    Class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    Class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    Class.lpszClassName = "TVelgraneHostWindow";
    RegisterClassA(&Class);
    HWND W = CreateWindowExA(0, Class.lpszClassName, "Velgrane Tessivant", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             CW_USEDEFAULT, 640, 400, nullptr, nullptr, Class.hInstance, nullptr);
    ShowWindow(W, SW_SHOWNORMAL);
    UpdateWindow(W);
    return W;
  }();
  return Wnd;
}
