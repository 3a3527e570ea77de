// The CAB plug-in's archive operation: packs the host's selection into one cabinet with MSZIP,
// or unpacks a cabinet and the rest of its set into a folder, with progress and cancel.
#include "CabPlugIn.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "CabConsts.h"
#include "CabReader.h"
#include "CabWriter.h"
#include "EntryGuard.h"
#include "FileTools.h"
#include "HostProgress.h"
#include "LongPaths.h"
#include "MessagePump.h"
#include "OwnArchive.h"
#include "SysTools.h"
#include "WriteAside.h"

namespace {
const char* const PackCaption = "CAB Packing...";
const char* const UnpackCaption = "CAB Unpacking...";

// Turns the engines' events into the host's progress calls by the share of the bytes done, and
// carries the host's cancel flag back as their abort flag. Sizes are 64-bit: a set of cabinets
// lists many files of up to 4 GiB.
class TCABEvent {
 public:
  TCABEvent(TProgressProc Progress, const char* Caption, std::string Folder, std::string Target)
      : Host(Progress, Caption), Folder(std::move(Folder)), Target(std::move(Target)) {}

  THostProgress Host;
  std::string FileName;
  const std::string Folder;
  const std::string Target;
  TMessagePump Pump;
  int64_t Total = 0;
  int64_t Done = 0;

  // Packing: each compressed block.
  void FileStatus(TCabWriter*, uint32_t, uint32_t UncompressedBlockSize, bool& anAbort) {
    Advance(UncompressedBlockSize, true, anAbort);
  }

  // Unpacking: a file begins, then its data comes as the library writes it; a report is made
  // when the share moves.
  void CopyFile(TCabReader*, const std::string& Name, int64_t, uint16_t, uint16_t, uint16_t, uint16_t, std::string&,
                bool& anAbort) {
    FileName = Name;
    Advance(0, true, anAbort);
  }
  void Write(TCabReader*, uint32_t Bytes, bool& anAbort) { Advance(Bytes, false, anAbort); }

 private:
  void Advance(int64_t Amount, bool Always, bool& anAbort) {
    Pump.PumpIfDue();
    if (anAbort) return;
    Done += Amount;
    int Position = CalcPercent(Total, Done);
    if (Always || Position != FLastPosition) Host.ReportStep(Position, FileName, Folder, Target);
    FLastPosition = Position;
    anAbort = Host.Cancelled();
  }

  int FLastPosition = 0;
};

// The path below the folder of the first selected item, or the bare name for a file elsewhere.
std::string NameInCabinet(const std::string& File, const std::string& BaseFolder) {
  std::string Base = IncludeTrailingPathDelimiter(BaseFolder);
  if (File.size() > Base.size() && SameText(File.substr(0, Base.size()), Base)) return File.substr(Base.size());
  return ExtractFileName(File);
}

// A file listed by short names for those its path lacks in the ANSI code page goes in under its
// own: the last components of Path, as many as Name has, in UTF-8.
std::string OwnNameInCabinet(const std::string& Name, const std::wstring& Path) {
  size_t Start = Path.size();
  for (size_t Parts = std::count(Name.begin(), Name.end(), '\\') + 1; Parts > 0 && Start > 0; --Parts)
    Start = Path.find_last_of(L'\\', Start - 1);
  return WideToUtf8(Path.substr(Start == std::wstring::npos ? 0 : Start + 1));
}

// The names the selection goes in under, once every limit of one cabinet is known to hold:
// nothing is written for a selection that cannot fit. A name beyond plain ASCII is in UTF-8,
// which the cabinet marks, so that every reader takes it alike.
std::vector<std::string> NamesInCabinet(const TStringList& Files, const TWideNames& WideNames,
                                        const std::string& BaseFolder, int64_t Bytes) {
  CheckOneCabinetHolds(Files.Count(), Bytes);
  std::vector<std::string> Names;
  for (int I = 0; I < Files.Count(); ++I) {
    Names.push_back(NameInCabinet(Files[I], BaseFolder));
    if (const auto Wide = WideNames.find(Files[I]); Wide != WideNames.end())
      Names.back() = OwnNameInCabinet(Names.back(), Wide->second);
    else if (!IsPlainAscii(Names.back()))
      Names.back() = WideToUtf8(AnsiToWide(Names.back()));
    CheckNameInCabinet(Names.back());
  }
  return Names;
}

// The cabinet is written beside its target and put in place only once complete: a failed or
// cancelled run leaves a file of that name as it was.
int Pack(HWND Wnd, const std::string& Target, const char* FileList, TProgressProc Progress) {
  TStringList Files;
  MultiSzToList(FileList, Files);
  if (Files.Count() == 0) return prOk;
  TOwnerWindowScope Owner(Wnd);
  TCABEvent Event(Progress, PackCaption, ExtractFileDir(Files[0]), Target);
  Event.Host.Report(0, Files[0], Event.Folder, ExtractFileDir(Target));
  // Expanded before the cabinet's new file exists beside it, so that only an older one is listed.
  // A file whose path the ANSI code page cannot hold is listed, and read, by its short names.
  TWideNames WideNames;
  ExpandFolders(Files, -1, &WideNames);
  TOwnArchive(Target).LeaveOut(Files);
  for (int I = 0; I < Files.Count(); ++I) Event.Total += std::max<int64_t>(GetFileSize64(Files[I]), 0);
  std::vector<std::string> Names = NamesInCabinet(Files, WideNames, Event.Folder, Event.Total);
  std::string Cabinet = ExpandFileName(Target);
  if (!IsDirectory(ExtractFileDir(Cabinet))) CreateDirTree(ExtractFileDir(Cabinet));
  TWriteAside Output(Cabinet, "cab");
  bool Completed = true;
  try {
    TCabWriter Writer;
    Writer.OnFileStatus = std::bind_front(&TCABEvent::FileStatus, &Event);
    Writer.SetCompressionType(cctMsZip);
    Writer.OneCabinetOnly = true;
    Writer.Open(Output.Path());
    for (int I = 0; I < Files.Count(); ++I) {
      Event.FileName = Files[I];
      Writer.AddFile(Files[I], Names[I], false, !IsPlainAscii(Names[I]));
      Event.Pump.PumpIfDue();
      if (Event.Host.Cancelled()) {
        Completed = false;
        break;
      }
    }
    // The library stopped inside a file and would store what it had read of it under the
    // file's full name: a cancelled cabinet is abandoned rather than completed.
    Writer.Close(!Writer.Aborted());
  } catch (const Exception& Failure) {
    throw Exception(Output.ForUser(Failure.what()));
  }
  if (Completed) Output.Replace();
  Event.Host.Report(100, "", "", "");
  return Completed ? prOk : prCancelled;
}

int Unpack(const std::string& Source, const std::string& Target, TProgressProc Progress) {
  TCABEvent Event(Progress, UnpackCaption, Source, Target);
  Event.Host.Report(0, Source, Source, Target);
  int Result;
  {
    TCabReader Reader;
    Reader.OnCopyFile = std::bind_front(&TCABEvent::CopyFile, &Event);
    Reader.OnWrite = std::bind_front(&TCABEvent::Write, &Event);
    auto Ignore = [](TCabReader*, const std::string&, int64_t, uint16_t, uint16_t, uint16_t, uint16_t, bool&) {};
    if (!Reader.EnumerateFiles(Source, Ignore)) throw Exception(Format(SNotACabinet, Source.c_str()));
    Event.Total = Reader.SetSize(Source);
    Reader.Extract(Source, Target, false);
    Result = Event.Host.Cancelled() ? prCancelled : prOk;
  }
  Event.Host.Report(100, Source, Source, Target);
  return Result;
}

std::string TextOf(const char* P) { return P ? P : ""; }
}  // namespace

int __stdcall CabProcessArchive(PPlugInInfo, HWND Wnd, uint32_t Flags, uint32_t, const char* Source, const char* Target,
                                const char* FileList, uint32_t, TProgressProc Progress) {
  return GuardEntry([&] {
    if ((Flags & opPack) == opPack) return Pack(Wnd, TextOf(Target), FileList, Progress);
    if ((Flags & opUnpack) == opUnpack) return Unpack(TextOf(Source), TextOf(Target), Progress);
    return prOk;
  });
}
