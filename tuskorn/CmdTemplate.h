// Expanding an archiver's command template: "%%" variables, each a token that runs to the next
// blank, become the archive, the selected files, folders and the list file.
#pragma once
#include <string>

#include "Classes.h"

struct TCommandValues {
  std::string ArcName;
  std::string TargetPath;
  std::string Password;
  std::string RelPath;
  std::string TempDir;
  std::string ListFile;
  const TStringList* Files = nullptr;  // none when unpacking
};

std::string BuildCommandLine(const std::string& Template, const TCommandValues& Values);
