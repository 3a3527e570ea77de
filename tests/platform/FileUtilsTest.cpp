// What the platform tells of an open file from its handle.
#include <gtest/gtest.h>

#include "FileUtils.h"
#include "Handles.h"
#include "TestSupport.h"

namespace {

HANDLE OpenForReading(const std::string& Path) {
  return CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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
