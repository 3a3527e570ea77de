// Archives that zip 3.0, 7zz, bsdtar and python wrote at build time, extracted by the reader and
// compared with the trees unzip extracted from them (or the tree archived, where unzip's would
// depend on the locale): contents, times and the read-only attribute.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LongPaths.h"
#include "TestSupport.h"
#include "ZipReader.h"

namespace {

struct TPeerArchive {
  std::string Name, Password;
  int Volumes;
  std::string UnzipTree;
};

std::string PeerDir() { return BuildDir() + "\\zip-peers"; }

std::vector<TPeerArchive> PeerArchives() {
  std::vector<TPeerArchive> Result;
  std::ifstream List(PeerDir() + "\\peers.tsv");
  std::string Line;
  while (std::getline(List, Line)) {
    std::istringstream Fields(Line);
    TPeerArchive A;
    std::string Volumes;
    std::getline(Fields, A.Name, '\t');
    std::getline(Fields, A.Password, '\t');
    std::getline(Fields, Volumes, '\t');
    std::getline(Fields, A.UnzipTree, '\t');
    A.Volumes = std::stoi(Volumes);
    Result.push_back(A);
  }
  return Result;
}

// Every file and folder below Root, one line each: path (UTF-8, so that names beyond the ANSI
// code page stay apart), and for a file its last-write time, read-only flag and contents' size;
// Contents gets path and bytes.
void Describe(const std::wstring& Root, const std::wstring& Below, std::vector<std::string>& Lines,
              std::vector<std::pair<std::string, std::string>>& Contents) {
  WIN32_FIND_DATAW Data;
  HANDLE Find = FindFirstFileW((Root + L"\\" + Below + L"*").c_str(), &Data);
  if (Find == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> Folders;
  do {
    const std::wstring Name = Data.cFileName;
    if (Name == L"." || Name == L"..") continue;
    const std::string Path = WideToUtf8(Below + Name);
    if (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      Lines.push_back(Path + "\\");
      Folders.push_back(Below + Name + L"\\");
      continue;
    }
    const uint64_t Time = uint64_t(Data.ftLastWriteTime.dwHighDateTime) << 32 | Data.ftLastWriteTime.dwLowDateTime;
    Lines.push_back(Path + " " + std::to_string(Time / 10000000) +
                    ((Data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? " ro" : ""));
    Contents.emplace_back(Path, ReadWholeFile(Root + L"\\" + Below + Name));
  } while (FindNextFileW(Find, &Data));
  FindClose(Find);
  for (const auto& F : Folders) Describe(Root, F, Lines, Contents);
}

void ClearReadOnly(const std::vector<std::pair<std::string, std::string>>& Files, const std::string& Root) {
  for (const auto& F : Files)
    SetFileAttributesW((AnsiToWide(Root) + L"\\" + Utf8ToWide(F.first)).c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

TEST(ZipPeerExtract, EveryPeerArchiveGivesTheTreeUnzipGives) {
  const auto Archives = PeerArchives();
  ASSERT_GE(Archives.size(), 12u);
  for (const auto& A : Archives) {
    SCOPED_TRACE(A.Name);
    TScratchDir Scratch;
    TZipReader Reader;
    Reader.Password = A.Password;
    Reader.DoAll = true;
    Reader.RecreateDirs = true;
    Reader.SetDestDir(Scratch / "out");
    const std::string Base = PeerDir() + "\\" + A.Name;
    // A split set: NAME.z01 onwards, and NAME.zip holding the end record last.
    Reader.OnGetNextDisk = [&](TObject*, int NextDisk, std::string& FName) {
      char Ext[8];
      snprintf(Ext, sizeof(Ext), ".z%02d", NextDisk);
      FName = NextDisk == A.Volumes ? Base + ".zip" : Base + Ext;
    };
    int BadCrcs = 0;
    Reader.OnBadCRC = [&](TObject*, int32_t, int32_t, int) { ++BadCrcs; };
    // Each entry has a target of its own: nothing is there to overwrite.
    Reader.OnPromptForOverwrite = [&](TObject*, bool&, int, std::string& Target) {
      ADD_FAILURE() << "asked for " << Target;
    };
    Reader.SetZipName(Base + ".zip");
    Reader.UnZip();
    EXPECT_EQ(BadCrcs, 0);

    std::vector<std::string> Ours, Theirs;
    std::vector<std::pair<std::string, std::string>> OurFiles, TheirFiles;
    Describe(AnsiToWide(Scratch / "out"), L"", Ours, OurFiles);
    Describe(AnsiToWide(PeerDir() + "\\" + A.UnzipTree), L"", Theirs, TheirFiles);
    // bsdtar and python keep read-only in the Unix mode alone, which the reader does not apply.
    if (A.Name.starts_with("bsdtar") || A.Name.starts_with("python"))
      for (auto& Line : Theirs)
        if (Line.ends_with(" ro")) Line.resize(Line.size() - 3);
    EXPECT_EQ(Ours, Theirs);
    EXPECT_TRUE(OurFiles == TheirFiles) << "contents differ";
    ClearReadOnly(OurFiles, Scratch / "out");
  }
}

TEST(ZipPeerExtract, ASplitSetIsVisitedInArchiveOrderWhateverTheView) {
  TScratchDir Scratch;
  TZipReader Reader;
  const std::string Base = PeerDir() + "\\zip-split";
  int Volumes = 0;
  for (const auto& A : PeerArchives())
    if (A.Name == "zip-split") Volumes = A.Volumes;
  ASSERT_GT(Volumes, 2);
  Reader.OnGetNextDisk = [&](TObject*, int NextDisk, std::string& FName) {
    char Ext[8];
    snprintf(Ext, sizeof(Ext), ".z%02d", NextDisk);
    FName = NextDisk == Volumes ? Base + ".zip" : Base + Ext;
  };
  Reader.SetZipName(Base + ".zip");
  Reader.SortMode = ByName;
  Reader.DoAll = true;
  Reader.RecreateDirs = true;
  Reader.SetDestDir(Scratch / "out");
  std::vector<std::pair<int, int>> Visited;  // volume and offset of each entry written
  Reader.OnStartUnZip = [&](TObject*, int, const std::string&, bool&) {
    Visited.emplace_back(Reader.WorkEntry.DiskNumberStart, Reader.WorkEntry.RelativeOffset);
  };
  EXPECT_GT(Reader.UnZip(), 10);
  EXPECT_TRUE(std::is_sorted(Visited.begin(), Visited.end()));
  EXPECT_GT(Visited.back().first, 0);
  EXPECT_EQ(Reader.SortMode, ByName);
  SetFileAttributesA((Scratch / "out\\docs\\readonly.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}
