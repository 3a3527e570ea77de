// Packs files through the writer component for a script that checks the archives with
// independent archivers.
// Usage: zippack ARCHIVE [OPTION]... ITEM...
//   -level N  -password P  -root DIR  -paths  -relative  -volumes  -short  -recurse  -dispose
//   -replace  -freshen  -skip N (Skip on the N-th start, from 1)  -sfx STUB
//   -expand (listed folders become the files below them, as the ZIP plug-in expands them)
// Prints the events, one a line ("nosuchfile ITEM", "skipping INDEX", "start NAME",
// "end NAME"), then "added N" and the archive's name; exit status 0 on success, 2 on an error.
#include <cstdio>
#include <string>
#include <vector>

#include "FileTools.h"
#include "ZipWriter.h"

int main(int Count, char** Args) {
  const std::vector<std::string> A(Args + 1, Args + Count);
  if (A.empty()) {
    std::fprintf(stderr, "usage: zippack ARCHIVE [OPTION]... ITEM...\n");
    return 64;
  }
  try {
    TZipWriter Writer;
    Writer.SetZipName(A[0]);
    int SkipAt = 0, Started = 0;
    std::string Stub;
    bool Expand = false;
    for (size_t I = 1; I < A.size(); ++I) {
      const std::string& Arg = A[I];
      if (Arg == "-level") Writer.PackLevel = std::stoi(A.at(++I));
      else if (Arg == "-password") Writer.Password = A.at(++I);
      else if (Arg == "-root") Writer.SetRootDir(A.at(++I));
      else if (Arg == "-paths") Writer.SetStorePaths(true);
      else if (Arg == "-relative") Writer.SetRelativePaths(true);
      else if (Arg == "-volumes") Writer.SetStoreVolumes(true);
      else if (Arg == "-short") Writer.Store83Names = true;
      else if (Arg == "-recurse") Writer.Recurse = true;
      else if (Arg == "-dispose") Writer.Dispose = true;
      else if (Arg == "-replace") Writer.ZipAction = zaReplace;
      else if (Arg == "-freshen") Writer.ZipAction = zaFreshen;
      else if (Arg == "-skip") SkipAt = std::stoi(A.at(++I));
      else if (Arg == "-sfx") Stub = A.at(++I);
      else if (Arg == "-expand") Expand = true;
      else Writer.FilesList().Add(Arg);
    }
    if (Expand) ExpandFolders(Writer.FilesList(), -1, &Writer.WideNames);
    Writer.OnNoSuchFile = [](TObject*, const std::string& Item) { std::printf("nosuchfile %s\n", Item.c_str()); };
    Writer.OnSkippingFile = [&](TObject*, TSkipReason, int Index) {
      std::printf("skipping %d %s\n", Index, Writer.GetEntryName(Index).c_str());
    };
    Writer.OnStartZip = [&](TObject*, const std::string& FName, TZipHeaderInfo&, bool& Skip) {
      std::printf("start %s\n", FName.c_str());
      Skip = ++Started == SkipAt;
    };
    Writer.OnEndZip = [](TObject*, const std::string& FName, int, int, int) { std::printf("end %s\n", FName.c_str()); };
    const int Added = Stub.empty() ? Writer.Zip() : 0;
    if (!Stub.empty()) Writer.CreateSfxArchive(Stub);
    std::printf("added %d\n%s\n", Added, Writer.ZipName().c_str());
    return 0;
  } catch (const std::exception& E) {
    std::printf("error %s\n", E.what());
    return 2;
  }
}
