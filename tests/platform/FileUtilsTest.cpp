// What the platform tells of an open file from its handle, and paths in their short and long
// forms as one object gives them over a run of many files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileUtils.h"
#include "Handles.h"
#include "LongPaths.h"
#include "TestSupport.h"

namespace {
HANDLE OpenForReading(const std::string& Path) {
  return CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The system's own short form of an existing path, of any length.
std::string SystemShortForm(const std::string& Path) {
  const std::wstring Long = L"\\\\?\\" + AnsiToWide(Path);
  std::vector<wchar_t> Buffer(Long.size() + 1);
  const DWORD Length = GetShortPathNameW(Long.c_str(), Buffer.data(), DWORD(Buffer.size()));
  EXPECT_GT(Length, 0u) << Path;
  EXPECT_LT(Length, Buffer.size()) << Path;
  return WideToAnsi(std::wstring(Buffer.data() + 4, Length - 4));
}
}  // namespace

TEST(OpenFileFacts, AreTheAttributesTimeAndSizeThatLookUpsByNameGive) {
  struct TFactsCase {
    const char* Name;
    std::string Content;  // none: a folder
    DWORD Attributes;     // set before the file is opened
  };
  const TFactsCase Cases[] = {{"empty.txt", "", FILE_ATTRIBUTE_ARCHIVE},
                              {"three.txt", "abc", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
                              {"hidden.bin", std::string(70000, 'x'), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
                              {"folder", "", FILE_ATTRIBUTE_DIRECTORY}};
  TScratchDir Dir;
  for (const TFactsCase& C : Cases) {
    const std::string Path = Dir / C.Name;
    if (C.Attributes & FILE_ATTRIBUTE_DIRECTORY) {
      ASSERT_TRUE(CreateDirectoryA(Path.c_str(), nullptr));
    } else {
      Dir.WriteFile(C.Name, C.Content);
      ASSERT_TRUE(SetFileAttributesA(Path.c_str(), C.Attributes));
    }
    WIN32_FILE_ATTRIBUTE_DATA ByName;
    ASSERT_TRUE(GetFileAttributesExA(Path.c_str(), GetFileExInfoStandard, &ByName));
    TFileHandle File(OpenForReading(Path));
    ASSERT_TRUE(File) << C.Name;
    TOpenFileFacts Facts;
    ASSERT_TRUE(GetOpenFileFacts(File.Get(), Facts)) << C.Name;
    EXPECT_EQ(Facts.Attributes, ByName.dwFileAttributes) << C.Name;
    EXPECT_EQ(Facts.LastWriteTime.dwLowDateTime, ByName.ftLastWriteTime.dwLowDateTime) << C.Name;
    EXPECT_EQ(Facts.LastWriteTime.dwHighDateTime, ByName.ftLastWriteTime.dwHighDateTime) << C.Name;
    if (!(C.Attributes & FILE_ATTRIBUTE_DIRECTORY)) EXPECT_EQ(Facts.Size, int64_t(C.Content.size())) << C.Name;
    File.Reset();
    SetFileAttributesA(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// Folders met before are answered from what the object keeps: each answer must still be the
// path's own, also for folders whose names begin alike.
TEST(PathNames, OneObjectGivesEachPathItsOwnFormsWhateverItWasAskedBefore) {
  TScratchDir Scratch;
  std::string Deep = Scratch / "Long folder";
  for (int I = 0; I < 12; ++I) Deep += "\\folder-of-twenty-" + std::to_string(I);
  ASSERT_EQ(CreateFolderTree(AnsiToWide(Deep)), 0);
  ASSERT_GT(Deep.size(), size_t(MAX_PATH));
  const std::string Files[] = {Scratch.WriteFile("Long folder\\first file.txt", "1"),
                               Scratch.WriteFile("Long folder\\Sub folder\\second file.txt", "2"),
                               Scratch.WriteFile("Long folder two\\third file.txt", "3"),
                               Scratch.WriteFile("Long folder two\\Sub folder\\fourth file.txt", "4")};
  struct {
    std::string Path;
    std::string Short;
  } Cases[] = {{Files[0], SystemShortForm(Files[0])},
               {Files[1], SystemShortForm(Files[1])},
               {Scratch / "Long folder\\", SystemShortForm(Scratch / "Long folder") + "\\"},
               {Files[2], SystemShortForm(Files[2])},
               {Files[3], SystemShortForm(Files[3])},
               {Scratch / "Long folder\\no such file.txt", SystemShortForm(Scratch / "Long folder") + "\\no such file.txt"},
               {Deep, SystemShortForm(Deep)}};
  TPathNames Short, Long(nfLong);
  for (int Round = 0; Round < 2; ++Round) {
    for (const auto& Case : Cases) {
      EXPECT_EQ(Short.Of(Case.Path), Case.Short) << Case.Path << " in round " << Round;
      EXPECT_EQ(Long.Of(Case.Short), Case.Path) << Case.Short << " in round " << Round;
    }
  }
}
