// The host's output in its reader's encoding.
#include "Terminal.h"

#include "LongPaths.h"

namespace {
UINT OutputCodePage() {
  static const UINT CodePage =
      WideCharToMultiByte(UnixCodePage, 0, L"a", 1, nullptr, 0, nullptr, nullptr) > 0 ? UnixCodePage : CP_ACP;
  return CodePage;
}

// Asked once per stream: under Wine each question costs as much as a line of output.
bool IsConsole(FILE* Stream) {
  static const auto Ask = [](DWORD Which) {
    DWORD Mode = 0;
    return GetConsoleMode(GetStdHandle(Which), &Mode) != 0;
  };
  static const bool Out = Ask(STD_OUTPUT_HANDLE), Err = Ask(STD_ERROR_HANDLE);
  return Stream == stderr ? Err : Out;
}
}  // namespace

void PutText(FILE* Stream, const std::string& Utf8) {
  const std::wstring Wide = Utf8ToWide(Utf8);
  if (IsConsole(Stream)) {
    std::fflush(Stream);
    DWORD Written = 0;
    WriteConsoleW(GetStdHandle(Stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE), Wide.data(),
                  static_cast<DWORD>(Wide.size()), &Written, nullptr);
    return;
  }
  const std::string Bytes = WideToCodePage(OutputCodePage(), Wide);
  std::fwrite(Bytes.data(), 1, Bytes.size(), Stream);
}

std::string AnsiToUtf8(const std::string& Ansi) { return WideToUtf8(AnsiToWide(Ansi)); }
