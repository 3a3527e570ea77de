// A ZIP pack of a folder through the engine as the ZIP plug-in runs it with the options
// dialog's defaults and a given level, without the dialog: the pack bench's contender while
// the host cannot answer the dialog from its command line.
// Usage: zippackengine LEVEL ARCHIVE FOLDER
#include <cstdio>
#include <cstdlib>

#include "FileTools.h"
#include "ZipWriter.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zippackengine LEVEL ARCHIVE FOLDER\n");
    return 64;
  }
  try {
    TStringList List;
    List.Add(argv[3]);
    TZipWriter Zip;
    Zip.SetRootDir(ExtractFilePath(List[0]));
    Zip.SetZipName(argv[2]);
    ExpandFolders(List, -1, &Zip.WideNames);
    Zip.PackLevel = std::atoi(argv[1]);
    Zip.Recurse = true;
    Zip.SetStorePaths(true);
    Zip.SetRelativePaths(true);
    Zip.RecreateDirs = true;
    Zip.RetainAttributes = true;
    Zip.DoProcessMessages = true;
    Zip.SetFilesList(List);
    Zip.Zip();
    return Zip.FailedItem.empty() ? 0 : 2;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "zippackengine: %s\n", E.what());
    return 1;
  }
}
