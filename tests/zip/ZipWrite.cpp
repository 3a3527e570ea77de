// Writes archives through the writer component for a script that checks them with independent
// archivers. Listed files are added stored (no deflater yet); entries kept from an archive are
// copied as they are.
// Usage: zipwrite comments ARCHIVE ARCHIVE_COMMENT [INDEX=COMMENT]...
//        zipwrite update ARCHIVE FILE...
//        zipwrite split ARCHIVE FIRST_BLOCK_BYTES BLOCK_BYTES FILE...
//        zipwrite sfx ARCHIVE STUB
// Prints the archive's name after the run.
#include <cstdio>
#include <string>
#include <vector>

#include "ZipTestWriter.h"

int main(int Count, char** Args) {
  const std::vector<std::string> A(Args + 1, Args + Count);
  if (A.size() < 3) {
    std::fprintf(stderr, "usage: zipwrite comments|update|split|sfx ARCHIVE ...\n");
    return 64;
  }
  try {
    TStoringWriter Writer;
    Writer.SetZipName(A[1]);
    size_t Files = 2;
    if (A[0] == "comments") {
      Writer.OpenArchive();
      Writer.SetArchiveComment(A[2]);
      for (size_t I = 3; I < A.size(); ++I) {
        const size_t Equals = A[I].find('=');
        Writer.SetEntryComment(std::stoi(A[I].substr(0, Equals)), A[I].substr(Equals + 1));
      }
      std::printf("%s\n", Writer.ZipName().c_str());
      Writer.SetZipName(A[1] + ".next");
      return 0;
    }
    if (A[0] == "sfx") {
      Writer.CreateSfxArchive(A[2]);
      std::printf("%s\n", Writer.ZipName().c_str());
      return 0;
    }
    if (A[0] == "split") {
      TMultiZipInfo Info;
      Info.MultiMode = mmBlocks;
      Info.FirstBlockSize = std::stoi(A.at(2));
      Info.BlockSize = std::stoi(A.at(3));
      Writer.SetMultiZipInfo(Info);
      Files = 4;
    }
    for (size_t I = Files; I < A.size(); ++I) Writer.FilesList().Add(A[I]);
    const int Added = Writer.Zip();
    std::printf("%s\n", Writer.ZipName().c_str());
    return Added == Writer.FilesList().Count() ? 0 : 1;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    return 2;
  }
}
