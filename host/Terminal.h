// The host's output in the encoding of whoever reads it: a console gets it through the wide
// calls, a terminal, pipe or file under Wine in the Unix side's encoding (UTF-8 under a UTF-8
// locale). The plug-ins' texts are in the ANSI code page, the host's own in UTF-8.
#pragma once
#include <cstdio>
#include <string>
#include <windows.h>

// Wine's code page of the Unix side: its file names and its terminal. Windows does not know it.
constexpr UINT UnixCodePage = 65010;

// Puts out Utf8 on Stream (stdout or stderr).
void PutText(FILE* Stream, const std::string& Utf8);
std::string AnsiToUtf8(const std::string& Ansi);
