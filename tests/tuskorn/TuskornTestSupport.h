// What the tuskorn tests share: the archiver list file beside the test program, and the records
// of the fake archiver.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ArcList.h"
#include "PdlLibrary.h"
#include "TestSupport.h"

// The archiver list file of this test program; made for one test, gone with its folder at scope end.
class TArcListFile {
 public:
  TArcListFile();
  ~TArcListFile();
  TArcListFile(const TArcListFile&) = delete;
  TArcListFile& operator=(const TArcListFile&) = delete;
  const std::string& Path() const { return FPath; }
  // Writes the file byte for byte; the profile functions see the new content.
  void Write(const std::string& Content) const;
  // A file with "Count" and one section per entry.
  void WriteEntries(const std::vector<TCustomArc>& Entries) const;
  std::string Content() const { return ReadWholeFile(FPath); }
  // The section names in the order in which they stand in the file.
  std::vector<std::string> Sections() const;

 private:
  std::string FPath;
};

// What the fake archiver wrote about one run of it.
class TFakeArchiverRecord {
 public:
  // Makes the archivers started from now on record into a fresh folder.
  TFakeArchiverRecord();
  ~TFakeArchiverRecord();
  bool Ran() const;
  std::string CommandLine() const { return Read("cmdline.txt"); }
  std::vector<std::string> Args() const;
  std::string Show() const { return Read("show.txt"); }
  std::string ListPath() const { return Read("listpath.txt"); }
  std::string List() const { return Read("list.txt"); }
  // The process ids of the archiver and of the child that a hung one starts.
  std::string Pid() const { return Read("pid.txt"); }
  std::string ChildPid() const { return Read("child.txt"); }
  // Polls until the archiver has written the record Name; false when it does not come.
  bool WaitFor(const std::string& Name) const;

 private:
  std::string Read(const std::string& Name) const { return ReadWholeFile(FFolder.Path() + "\\" + Name); }
  TScratchDir FFolder;
};

// A fresh registration of tuskorn.pdl: the plug-in count is read at InitPlugInLib.
std::unique_ptr<TPdlLibrary> LoadTuskorn();
// An entry whose pack and unpack templates start the fake archiver.
TCustomArc FakeArc(const std::string& PackAllCmd, const std::string& UnPackAllCmd = "");
using TPlaceholders = std::map<std::string, std::string>;
// Pattern with every {KEY} replaced by its value.
std::string Fill(std::string Pattern, const TPlaceholders& Values);
// The short form as the system gives it.
std::string ShortName(const std::string& Path);
