// The host stays painted while the TAR plug-in packs many files.
#include <gtest/gtest.h>

#include <vector>

#include "PlugInRun.h"
#include "TestSupport.h"

namespace {
int PaintsHandled = 0;
HWND PaintedWindow = nullptr;
std::vector<int> PaintsAtReport;  // PaintsHandled as each report arrived

LRESULT CALLBACK CountPaints(HWND Wnd, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_PAINT) ++PaintsHandled;
  return DefWindowProcA(Wnd, Message, WParam, LParam);  // validates, so that the paint ends
}

// A visible window of the host's thread whose paints are counted.
class TPaintCounter {
 public:
  TPaintCounter() {
    WNDCLASSA Class{};
    Class.lpfnWndProc = CountPaints;
    Class.hInstance = GetModuleHandleA(nullptr);
    Class.lpszClassName = "TPaintCounter";
    RegisterClassA(&Class);
    PaintedWindow = CreateWindowExA(0, Class.lpszClassName, "Progress", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                    100, nullptr, nullptr, Class.hInstance, nullptr);
    UpdateWindow(PaintedWindow);
    PaintsHandled = 0;
  }
  ~TPaintCounter() { DestroyWindow(PaintedWindow); }
  TPaintCounter(const TPaintCounter&) = delete;
  TPaintCounter& operator=(const TPaintCounter&) = delete;
};

// What a host does with a report: it redraws its progress, which only a pump can paint.
void __stdcall InvalidateOnReport(int32_t, const char*, const char*, const char*, const char*, bool*) {
  PaintsAtReport.push_back(PaintsHandled);
  InvalidateRect(PaintedWindow, nullptr, TRUE);
}
}  // namespace

TEST(TarPlugIn, HostWindowIsPaintedDuringALongPack) {
  TScratchDir Scratch;
  constexpr int FileCount = 400;
  for (int I = 0; I < FileCount; ++I) Scratch.WriteFile("in\\f" + std::to_string(I), "x");
  TPaintCounter Counter;
  PaintsAtReport.clear();
  ASSERT_EQ(RunPlugIn("TAR", opPack, "", Scratch / "many.tar", {Scratch / "in"}, InvalidateOnReport), prOk);
  // The opening report, one per file, the closing report.
  ASSERT_EQ(PaintsAtReport.size(), FileCount + 2u);
  // More than the pump before the first file: the window was painted while files remained.
  EXPECT_GE(PaintsAtReport[FileCount], 2) << "paints handled before the last file's report";
  EXPECT_GT(PaintsAtReport.back(), PaintsAtReport[FileCount]) << "the last file's report is painted before the end";
}
