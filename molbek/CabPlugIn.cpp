// The CAB plug-in's archive operation: packs the host's selection into one cabinet with MSZIP,
// or unpacks a cabinet and the rest of its set into a folder, with progress and cancel.
#include "CabPlugIn.h"

#include <functional>

#include "CabConsts.h"
#include "CabReader.h"
#include "CabWriter.h"
#include "EntryGuard.h"
#include "FileTools.h"
#include "HostProgress.h"
#include "MessagePump.h"
#include "SysTools.h"

namespace {
const char* const PackCaption = "CAB Packing...";
const char* const UnpackCaption = "CAB Unpacking...";

// Turns the engines' events into the host's progress calls and carries the host's cancel flag
// back as their abort flag. Sizes are 64-bit: a cabinet lists up to 65535 files of 4 GiB.
class TCABEvent {
 public:
  TCABEvent(TProgressProc Proc, const char* Caption, std::string Folder, std::string Target)
      : Folder(std::move(Folder)), Target(std::move(Target)), Progress(Proc, Caption) {}

  std::string FileName;
  const std::string Folder;
  const std::string Target;
  THostProgress Progress;
  TMessagePump Pump;
  int64_t Total = 0;
  int64_t Done = 0;

  void EnumFile(TCabReader*, const std::string&, int64_t Size, uint16_t, uint16_t, uint16_t, uint16_t, bool&) {
    Total += Size;
  }

  void FileStatus(TCabWriter*, uint32_t, uint32_t UncompressedBlockSize, bool& anAbort) {
    Advance(UncompressedBlockSize, FileName, anAbort);
  }

  void CopyFile(TCabReader*, const std::string& Name, int64_t Size, uint16_t, uint16_t, uint16_t, uint16_t,
                std::string&, bool& anAbort) {
    Advance(Size, Name, anAbort);
  }

 private:
  void Advance(int64_t Amount, const std::string& Name, bool& anAbort) {
    Pump.PumpIfDue();
    if (anAbort) return;
    Done += Amount;
    Progress.ReportStep(CalcPercent(Total, Done), Name, Folder, Target);
    anAbort = Progress.Cancelled();
  }
};

// The path below the folder of the first selected item, or the bare name for a file elsewhere.
std::string NameInCabinet(const std::string& File, const std::string& BaseFolder) {
  std::string Base = IncludeTrailingPathDelimiter(BaseFolder);
  if (File.size() > Base.size() && SameText(File.substr(0, Base.size()), Base)) return File.substr(Base.size());
  return ExtractFileName(File);
}

int Pack(HWND Wnd, const std::string& Target, const char* FileList, TProgressProc Progress) {
  TStringList Files;
  MultiSzToList(FileList, Files);
  if (Files.Count() == 0) return prOk;
  TOwnerWindowScope Owner(Wnd);
  TCABEvent Event(Progress, PackCaption, ExtractFileDir(Files[0]), Target);
  Event.Progress.Report(0, Files[0], Event.Folder, ExtractFileDir(Target));
  ExpandFolders(Files, -1);
  for (int I = 0; I < Files.Count(); ++I) Event.Total += GetFileSize64(Files[I]);
  bool Completed = true;
  {
    TCabWriter Writer;
    Writer.OnFileStatus = std::bind_front(&TCABEvent::FileStatus, &Event);
    Writer.SetCompressionType(cctMsZip);
    Writer.Open(Target);
    for (int I = 0; I < Files.Count(); ++I) {
      Event.FileName = Files[I];
      Writer.AddFile(Files[I], NameInCabinet(Files[I], Event.Folder), false);
      Event.Pump.PumpIfDue();
      if (Event.Progress.Cancelled()) {
        Completed = false;
        break;
      }
    }
    // The library stopped inside a file and would store what it had read of it under the
    // file's full name: a cancelled cabinet is abandoned rather than completed.
    Writer.Close(!Writer.Aborted());
  }
  Event.Progress.Report(100, "", "", "");
  return Completed ? prOk : prCancelled;
}

int Unpack(const std::string& Source, const std::string& Target, TProgressProc Progress) {
  TCABEvent Event(Progress, UnpackCaption, Source, Target);
  Event.Progress.Report(0, Source, Source, Target);
  int Result;
  {
    TCabReader Reader;
    Reader.OnCopyFile = std::bind_front(&TCABEvent::CopyFile, &Event);
    if (!Reader.EnumerateFiles(Source, std::bind_front(&TCABEvent::EnumFile, &Event)))
      throw Exception(Format(SNotACabinet, Source.c_str()));
    Reader.Extract(Source, Target, false);
    Result = Event.Progress.Cancelled() ? prCancelled : prOk;
  }
  Event.Progress.Report(100, Source, Source, Target);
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
