// The shared archives of independent tools, as Windows paths on Wine's drive Z:.
#pragma once
#include <string>

inline std::string SharedFixturePath(const std::string& Relative) {
  std::string Path = "Z:" PDL_FIXTURES "/" + Relative;
  for (char& C : Path)
    if (C == '/') C = '\\';
  return Path;
}
