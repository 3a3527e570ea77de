// The cabinet reader: walks a set of cabinets one FDICopy per cabinet, writes the library's
// output files below the target folder, and lists file entries from the cabinet's own tables.
#include "CabReader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "CabComps.h"
#include "CabConsts.h"
#include "CabHeader.h"
#include "Classes.h"
#include "FileTools.h"
#include "LeftOutEntries.h"
#include "LongPaths.h"
#include "SafePath.h"
#include "ScopeExit.h"
#include "SysUtils.h"

namespace {
constexpr int MaxNextCabinetRequests = 8;  // a library that keeps asking for one cabinet is refused

INT_PTR CABAPI FdiNotify(TFDINOTIFICATIONTYPE fdint, TFDINOTIFICATION* pfdin) {
  return CabCallback<INT_PTR>(-1, [&] { return static_cast<TCabReader*>(pfdin->pv)->DoNotify(fdint, *pfdin); });
}

// The reader inside FDICopy: the library's write callback carries no context of its own.
TCabReader* CopyingReader = nullptr;

// The library writes only to the outputs it was handed.
UINT CABAPI ReaderWrite(INT_PTR hf, void* pv, UINT cb) {
  UINT Written = FdiWrite(hf, pv, cb);
  if (!CopyingReader) return Written;
  return CabCallback<UINT>(UINT(-1), [&] {
    if (Written != cb) {
      CopyingReader->WriteFailed(hf, CabLastIOError);
      return Written;
    }
    return CopyingReader->DoWrite(hf, Written) ? Written : UINT(-1);
  });
}

std::string TextOf(const char* P) { return P ? P : ""; }
std::string KeyOf(const std::string& Path) { return AnsiUpperCase(Path); }

// A name as the events and messages give it: names marked UTF-8 are recoded to the ANSI code
// page, and a character that it lacks is given by its code point, as "<U+03A9>".
std::string NameOf(const std::string& Raw, USHORT Attribs) {
  return (Attribs & CabNameIsUtf8) ? WideToAnsi(Utf8ToWide(Raw), TAnsiFallback::CodePoint) : Raw;
}
std::string NameOf(const TFDINOTIFICATION& N) { return NameOf(TextOf(N.psz1), N.attribs); }

// A ".." component after a component it can step back from goes with it: "sub\..\x" is "x".
// What is left of ".." steps out of the target, and the containment check refuses it.
std::wstring WithoutStepsBack(const std::wstring& Name) {
  if (Name.find(L"..") == std::wstring::npos) return Name;
  struct TPart {
    std::wstring Component, Separators;
  };
  std::vector<TPart> Parts;
  for (size_t At = 0; At < Name.size();) {
    size_t End = std::min(Name.find_first_of(L"\\/", At), Name.size());
    size_t Next = std::min(Name.find_first_not_of(L"\\/", End), Name.size());
    TPart Part{Name.substr(At, End - At), Name.substr(End, Next - End)};
    auto SteppedBack = [](const std::wstring& C) {
      return !C.empty() && C != L"." && C != L".." && C.find_first_of(L":?") == std::wstring::npos;
    };
    if (Part.Component == L".." && !Parts.empty() && SteppedBack(Parts.back().Component))
      Parts.pop_back();
    else
      Parts.push_back(std::move(Part));
    At = Next;
  }
  std::wstring Result;
  for (const TPart& Part : Parts) Result += Part.Component + Part.Separators;
  return Result;
}

// The name as the file system takes it, every character kept.
std::wstring WideNameOf(const std::string& Raw, USHORT Attribs) {
  return WithoutStepsBack((Attribs & CabNameIsUtf8) ? Utf8ToWide(Raw) : AnsiToWide(Raw));
}

// A file of a cabinet as the copy requests and the file tables both know it: its name, then a 0
// byte (which no name holds) and its size, date and time as bytes.
std::string FileKeyOf(const std::string& RawName, uint32_t Size, USHORT Date, USHORT Time) {
  const uint16_t Fields[] = {uint16_t(Size), uint16_t(Size >> 16), Date, Time};
  std::string Key = KeyOf(RawName);
  Key += '\0';
  Key.append(reinterpret_cast<const char*>(Fields), sizeof Fields);
  return Key;
}

// A file of a cabinet's table that does not go on from the cabinet before it.
bool BeginsInItsCabinet(const TCabFileEntry& File) {
  return File.FolderNo != ifoldCONTINUED_FROM_PREV && File.FolderNo != ifoldCONTINUED_PREV_AND_NEXT;
}

// A next cabinet is named by its file name alone; anything else could lead out of the folder.
bool IsBareFileName(const std::string& Name) {
  return !Name.empty() && Name.find_first_of("\\/:") == std::string::npos && Name != "." && Name != "..";
}

// Makes Folder, and the folders above it when they are missing too: true when this run made it.
// Files come folder by folder, so a new folder's parent is mostly there already and one call
// makes it, with no lookup of each level first. A folder that cannot be made shows when its
// files cannot be created.
bool MadeFolder(const std::wstring& Folder) {
  if (CreateDirectoryW(LongPathForm(Folder).c_str(), nullptr)) return true;
  return GetLastError() != ERROR_ALREADY_EXISTS && CreateFolderTree(Folder) == 0;
}

std::string FdiErrorText(int Error) {
  static const char* const Texts[] = {"no error",
                                      "the cabinet cannot be found",
                                      "not a cabinet",
                                      "unknown cabinet version",
                                      "the cabinet is corrupt",
                                      "out of memory",
                                      "unknown compression type",
                                      "the data cannot be decompressed",
                                      "an output file cannot be written",
                                      "reserve sizes do not match",
                                      "the next cabinet does not belong to the set",
                                      "stopped"};
  return Error >= 0 && Error < int(std::size(Texts)) ? Texts[Error] : "error " + IntToStr(Error);
}
}  // namespace

TCabReader::~TCabReader() {
  CloseAbandonedOutputs();
  DestroyContext();
}

void TCabReader::CreateContext() {
  if (FContext) return;
  FErrorInfo = {};
  FContext = FDICreate(CabAlloc, CabFree, FdiOpen, FdiRead, ReaderWrite, FdiClose, FdiSeek, cpuUNKNOWN, &FErrorInfo);
  if (!FContext) throw Exception(Format(SCabLibraryFailed, FdiErrorText(FErrorInfo.erfOper).c_str()));
}

HFDI TCabReader::GetContext() {
  CreateContext();
  return FContext;
}

void TCabReader::DestroyContext() {
  if (FContext) FDIDestroy(std::exchange(FContext, nullptr));
}

bool TCabReader::IsCabinet(const std::string& FileName, TFDICABINETINFO& Info) {
  int Err = 0;
  INT_PTR Handle = CabFileOpen(FileName.c_str(), cabO_BINARY, 0, Err);
  if (Handle == -1) throw EOSError(DWORD(Err), FileName + ": " + SysErrorMessage(DWORD(Err)));
  TScopeExit Close([Handle] {
    int Ignored;
    CabFileClose(Handle, Ignored);
  });
  return FDIIsCabinet(GetContext(), Handle, &Info) != FALSE;
}

bool TCabReader::EnumerateFiles(const std::string& CabFileName, const TEnumFileEvent& Callback) {
  TFDICABINETINFO Info;
  if (!IsCabinet(CabFileName, Info)) return false;
  TFileStream Stream(CabFileName, fmOpenRead | fmShareDenyWrite);
  TCabHeader Header;
  ReadCabinetHeader(Stream, CabFileName, Header);
  bool Stop = false;
  for (const TCabFileEntry& File : ReadCabinetFiles(Stream, Header, CabFileName)) {
    Callback(this, File.Name, File.Size, File.FolderNo, File.Date, File.Time, File.Attribs, Stop);
    if (Stop) break;
  }
  return true;
}

// The cabinet that names no previous one, following the names back from Cabinet; a loop or a
// missing part ends the search at the last cabinet found.
std::string TCabReader::FirstCabinetOfSet(const std::string& Cabinet) {
  std::set<std::string> Seen{KeyOf(Cabinet)};
  std::string First = Cabinet;
  for (;;) {
    std::string Prev = NeighbourOf(First, false);
    if (Prev.empty() || !Seen.insert(KeyOf(Prev)).second) return First;
    First = Prev;
  }
}

// The previous or next cabinet that Cabinet's header names, when it is a bare file name of an
// existing file beside it; empty otherwise.
std::string TCabReader::NeighbourOf(const std::string& Cabinet, bool Next) {
  TCabHeader Header;
  try {
    TFileStream Stream(Cabinet, fmOpenRead | fmShareDenyWrite);
    ReadCabinetHeader(Stream, Cabinet, Header);
  } catch (const Exception&) {
    return "";  // the library reports the damage when it reads the cabinet
  }
  std::string Name = Next ? Header.NextCabinet : Header.PrevCabinet;
  if (!IsBareFileName(Name)) return "";
  std::string Path = ExtractFilePath(Cabinet) + Name;
  return FileExists(Path) ? Path : "";
}

void TCabReader::Extract(const std::string& CabFileName, const std::string& TargetDir, bool OnlyThisCabinet) {
  FCabinetFileName = ExpandFileName(CabFileName);
  FTargetDir = IncludeTrailingPathDelimiter(ExpandFileName(TargetDir));
  FTargetChecker.emplace(AnsiToWide(FTargetDir));
  FOpenOutputs.clear();
  FVisited.clear();
  FCopies.clear();
  FLastFolder.clear();
  FExpected.clear();
  FExpectedOrder.clear();
  FKnownFolders.clear();
  FWrittenOutputs.clear();
  FLeftOut = {};
  FZone = TTimeZone();
  FAborted = false;
  std::string Failure;
  std::string Current = OnlyThisCabinet ? FCabinetFileName : FirstCabinetOfSet(FCabinetFileName);
  std::optional<TCabRecords> Previous;
  while (!Current.empty()) {
    // Only a cabinet whose records hold together reaches the library.
    TCabRecords Records;
    Failure = CabinetFault(Current, Previous ? &*Previous : nullptr, Records);
    if (!Failure.empty()) break;
    ExpectFilesOf(Records.Files);
    FFolderLimit = Records.Header.Folders.size();
    FLibraryRecords = Records;
    Previous = std::move(Records);
    FVisited.insert(KeyOf(Current));
    if (!CopyCabinet(Current)) {
      if (FAborted) return;
      Failure = !FRefusedReason.empty()  ? FRefusedReason
                : FRefusedCabinet.empty() ? Format(SCabinetDamaged, Current.c_str(), FdiErrorText(FErrorInfo.erfOper).c_str())
                                          : Format(SCabinetSetIncomplete, FRefusedCabinet.c_str(), Current.c_str());
      break;
    }
    if (OnlyThisCabinet) break;
    std::string Next = NeighbourOf(Current, true);
    Current = Next.empty() || FVisited.contains(KeyOf(Next)) ? "" : Next;
  }
  // Stopped in the last file, the library still answers success: the cut file is the cancel's.
  if (FAborted) return;
  NameFilesNotExtracted();
  if (FLeftOut.Count() > 0) Failure += (Failure.empty() ? "" : "\n") + FLeftOut.Message(FCabinetFileName);
  if (!Failure.empty()) throw Exception(Failure);
}

std::string TCabReader::CabinetFault(const std::string& Cabinet, const TCabRecords* Previous, TCabRecords& Records) {
  std::string Fault;
  try {
    TFileStream Stream(Cabinet, fmOpenRead | fmShareDenyWrite);
    ReadCabinetHeader(Stream, Cabinet, Records.Header);
    Records.Files = ReadCabinetFiles(Stream, Records.Header, Cabinet);
    Fault = CabinetRecordsFault(Stream, Records.Header, Records.Files, &Records.Parts);
    Records.Path = Cabinet;
    if (Fault.empty() && Previous) Fault = CabinetSetFault(*Previous, Records);
    if (Fault.empty()) Fault = SplitBlockFault(Previous, Records);
  } catch (const Exception& E) {
    return E.what();
  }
  return Fault.empty() ? "" : Format(SCabinetRecordsFault, Cabinet.c_str(), Fault.c_str());
}

// The files of a cabinet's table Files that begin in that cabinet: each one must come out or be
// named as left out. A table read twice (a set the library continued into) counts once.
void TCabReader::ExpectFilesOf(const std::vector<TCabFileEntry>& Files) {
  std::unordered_map<std::string, int> Counts;
  for (const TCabFileEntry& File : Files) {
    if (!BeginsInItsCabinet(File)) continue;
    std::string Key = FileKeyOf(File.Name, File.Size, File.Date, File.Time);
    int Count = ++Counts[Key];
    auto [Expected, First] = FExpected.try_emplace(Key);
    if (First) {
      Expected->second.Name = NameOf(File.Name, File.Attribs);
      FExpectedOrder.push_back(std::move(Key));
    }
    Expected->second.Count = std::max(Expected->second.Count, Count);
  }
}

std::vector<TCabFileEntry> TCabReader::FilesBeginningIn(const std::string& Cabinet) {
  std::vector<TCabFileEntry> Files;
  try {
    TFileStream Stream(Cabinet, fmOpenRead | fmShareDenyWrite);
    TCabHeader Header;
    ReadCabinetHeader(Stream, Cabinet, Header);
    Files = ReadCabinetFiles(Stream, Header, Cabinet);
  } catch (const Exception&) {
    return {};  // the damage is reported when the cabinet is extracted
  }
  std::erase_if(Files, [](const TCabFileEntry& File) { return !BeginsInItsCabinet(File); });
  return Files;
}

int64_t TCabReader::SetSize(const std::string& CabFileName) {
  int64_t Size = 0;
  std::set<std::string> Seen;
  for (std::string Cabinet = FirstCabinetOfSet(ExpandFileName(CabFileName));
       !Cabinet.empty() && Seen.insert(KeyOf(Cabinet)).second; Cabinet = NeighbourOf(Cabinet, true))
    for (const TCabFileEntry& File : FilesBeginningIn(Cabinet)) Size += File.Size;
  return Size;
}

// A listed file that the library never asked to write is lost: it is named, so the run fails.
void TCabReader::NameFilesNotExtracted() {
  for (const std::string& Key : FExpectedOrder) {
    const TExpectedFile& File = FExpected.at(Key);
    auto Seen = FCopies.find(Key);
    for (int I = Seen == FCopies.end() ? 0 : Seen->second.Earlier; I < File.Count; ++I)
      FLeftOut.Add(File.Name, "the cabinet library did not extract it");
  }
}

// One FDICopy; answers its success.
bool TCabReader::CopyCabinet(const std::string& Cabinet) {
  FRefusedCabinet.clear();
  FRefusedReason.clear();
  FNextCabinetRequests = 0;
  std::string Name = ExtractFileName(Cabinet);
  std::string Folder = ExtractFilePath(Cabinet);
  if (Name.size() >= CabTextBytes || Folder.size() >= CabTextBytes)
    throw Exception(Format(SCabNameLongerThanField, Cabinet.c_str()));
  TScopeExit Close([this] { CloseAbandonedOutputs(); });
  bool Ok;
  {
    TCabFilesScope Scope(FFiles);
    TCabReader* Previous = std::exchange(CopyingReader, this);
    TScopeExit Restore([&] { CopyingReader = Previous; });
    Ok = FDICopy(GetContext(), Name.data(), Folder.data(), 0, FdiNotify, nullptr, this);
  }
  for (auto& [Key, Copies] : FCopies) Copies.Earlier = std::max(Copies.Earlier, std::exchange(Copies.ThisCopy, 0));
  if (!Ok && FErrorInfo.erfType == 0) FErrorInfo.erfType = int32_t(CabLastIOError);
  return Ok;
}

// Outputs the library left open when it stopped hold part of a file: they are removed, and the
// targets they were to replace stay as they were.
void TCabReader::CloseAbandonedOutputs() {
  for (TOpenOutput& Output : FOpenOutputs) Abandon(Output);
  FOpenOutputs.clear();
  FFiles.CloseAll();
}

void TCabReader::CloseOutput(const TOpenOutput& Output) {
  int Ignored;
  if (FFiles.Release(Output.Handle)) CabFileClose(Output.Handle, Ignored);
}

void TCabReader::Abandon(TOpenOutput& Output) {
  CloseOutput(Output);
  Output.Beside.reset();
  FLeftOut.Add(NameOf(Output.Name, Output.Attribs),
               Output.WriteError != 0 ? SysErrorMessage(Output.WriteError) : "its data is incomplete");
}

std::vector<TCabReader::TOpenOutput>::iterator TCabReader::OutputOf(INT_PTR Handle) {
  return std::find_if(FOpenOutputs.begin(), FOpenOutputs.end(), [&](auto& O) { return O.Handle == Handle; });
}

void TCabReader::WriteFailed(INT_PTR Handle, DWORD Error) {
  auto Open = OutputOf(Handle);
  if (Open != FOpenOutputs.end() && Open->WriteError == 0) Open->WriteError = Error != 0 ? Error : ERROR_WRITE_FAULT;
}

bool TCabReader::DoWrite(INT_PTR Handle, uint32_t Bytes) {
  if (auto Open = OutputOf(Handle); Open != FOpenOutputs.end()) Open->Written += Bytes;
  if (FAborted) return false;
  bool Abort = false;
  if (OnWrite) OnWrite(this, Bytes, Abort);
  return !Aborting(Abort);
}

bool TCabReader::Aborting(bool anAbort) {
  if (anAbort) FAborted = true;
  return anAbort;
}

INT_PTR TCabReader::DoNotify(TFDINOTIFICATIONTYPE NotifyType, TFDINOTIFICATION& N) {
  CabLastIOError = 0;
  switch (NotifyType) {
    case fdintCABINET_INFO: return NotifyCabinetInfo(N);
    case fdintPARTIAL_FILE: return NotifyPartialFile(N);
    case fdintCOPY_FILE: return NotifyCopyFile(N);
    case fdintCLOSE_FILE_INFO: return NotifyCloseFile(N);
    case fdintNEXT_CABINET: return NotifyNextCabinet(N);
    default: {
      int32_t Result = 0;
      if (OnUnrecognizedNotify) OnUnrecognizedNotify(this, NotifyType, N, Result);
      return Result;
    }
  }
}

// The walk takes the next cabinet from the headers it reads itself: Wine's library never names it.
INT_PTR TCabReader::NotifyCabinetInfo(TFDINOTIFICATION& N) {
  bool Abort = false;
  if (OnCabinetInfo) OnCabinetInfo(this, TextOf(N.psz1), TextOf(N.psz2), TextOf(N.psz3), N.setID, N.iCabinet, Abort);
  return Aborting(Abort) ? -1 : 0;
}

INT_PTR TCabReader::NotifyPartialFile(TFDINOTIFICATION& N) {
  std::string Name = TextOf(N.psz1);
  auto Open = std::find_if(FOpenOutputs.begin(), FOpenOutputs.end(), [&](auto& O) { return O.Name == Name; });
  std::string Target = Open == FOpenOutputs.end() ? "" : WideToAnsi(Open->Target);
  bool Abort = false;
  if (OnCopyPartialFile) OnCopyPartialFile(this, Name, TextOf(N.psz2), TextOf(N.psz3), Target, Abort);
  return Aborting(Abort) ? -1 : 0;
}

// Returns the output handle, 0 to pass the file by, -1 to stop.
INT_PTR TCabReader::NotifyCopyFile(TFDINOTIFICATION& N) {
  std::string Raw = TextOf(N.psz1);
  TCopies& Copies = FCopies[FileKeyOf(Raw, uint32_t(N.cb), N.date, N.time)];
  if (++Copies.ThisCopy <= Copies.Earlier) return 0;  // written in an earlier copy
  std::string Name = NameOf(Raw, N.attribs);
  if (N.iFolder < ifoldCONTINUED_FROM_PREV && N.iFolder >= FFolderLimit) {
    FLeftOut.Add(Name, "its folder is not in the cabinet");
    return 0;
  }
  TEntryPath Checked = FTargetChecker->Check(WideNameOf(Raw, N.attribs));
  if (Checked.Verdict == TEntryVerdict::ParentStep) {
    FLeftOut.Add(Name, "its path leads out of the target folder");
    return 0;
  }
  // The cabinet library takes no name long enough to be TooLong.
  if (Checked.Verdict != TEntryVerdict::Accepted) {
    FLeftOut.Add(Name, "its name cannot be written below the target folder");
    return 0;
  }
  // The events take ANSI paths; the wide one is kept unless a handler gives another.
  std::wstring Target = std::move(Checked.Path);
  if (OnCopyFile) {
    std::string Proposed = WideToAnsi(Target);
    std::string Given = Proposed;
    bool Abort = false;
    OnCopyFile(this, Name, int64_t(uint32_t(N.cb)), N.date, N.time, N.attribs, N.iFolder, Given, Abort);
    if (Aborting(Abort)) return -1;
    if (Given.empty()) return 0;
    if (Given != Proposed) Target = FullPathW(AnsiToWide(Given));
  }
  // A folder is looked at once per run (files come folder by folder: the last one is at hand),
  // and a file is tested for read-only only when such files are to stay, and only where it can
  // exist already: each test costs a file system query for every file. The rename into place
  // gives way to a read-only target itself.
  std::wstring_view Folder(Target.data(), Target.find_last_of(L'\\'));
  if (FLastFolder.empty() || Folder != FLastFolder) {
    FLastFolder.assign(Folder);
    auto [Known, First] = FKnownFolders.try_emplace(PathKey(FLastFolder), false);
    if (First) Known->second = MadeFolder(FLastFolder);
    FLastFolderMade = Known->second;
  }
  // Names that differ in the cabinet but not on Windows (in case, or in characters no Windows
  // name holds) would replace the file written before: the later is left out.
  auto [Earlier, NewOutput] = FWrittenOutputs.try_emplace(PathKey(Target), Raw);
  if (!NewOutput && Earlier->second != Raw) {
    FLeftOut.Add(Name, SameWindowsNameReason(NameOf(Earlier->second, 0)));
    return 0;
  }
  if (Options & croDontOverwriteReadOnlyFiles) {
    bool MayExist = !FLastFolderMade || !NewOutput;
    DWORD Attributes = MayExist ? FileAttributesW(Target) : INVALID_FILE_ATTRIBUTES;
    if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_READONLY)) return 0;
  }
  int Err = 0;
  std::wstring Written;
  INT_PTR Handle = CabCreateFileBeside(Target, Written, Err);
  if (Handle == -1) {
    CabLastIOError = DWORD(Err);
    FLeftOut.Add(Name, SysErrorMessage(DWORD(Err)));
    return 0;
  }
  FFiles.Adopt(Handle);
  FOpenOutputs.push_back({std::move(Raw), std::move(Target), std::make_unique<TFileBeside>(std::move(Written)), Handle,
                          uint32_t(N.cb), N.attribs});
  return Handle;
}

// The complete output takes its date, attributes and its target's place through its own handle:
// each call by name would open it again, and costs a small file more than its data.
INT_PTR TCabReader::NotifyCloseFile(TFDINOTIFICATION& N) {
  std::wstring Target;
  if (auto Open = OutputOf(N.hf); Open != FOpenOutputs.end()) {
    TOpenOutput Output = std::move(*Open);
    FOpenOutputs.erase(Open);
    // The library writes on after a refused write: a file stopped in its data is not kept. One
    // that ran out of data may be closed before it is whole.
    if (FAborted || Output.Written != Output.Size) {
      Abandon(Output);
      if (FAborted) return -1;
    } else {
      bool InfoSet = CabSetOutputInfo(N.hf, N.date, N.time, N.attribs, FZone);
      DWORD Error = Output.Beside->PutInPlace(reinterpret_cast<HANDLE>(N.hf), Output.Target);
      CloseOutput(Output);
      int Ignored = 0;
      if (Error != 0) {
        FLeftOut.Add(NameOf(Output.Name, Output.Attribs), SysErrorMessage(Error));
      } else {
        if (!InfoSet) CabSetFileInfo(Output.Target, N.date, N.time, N.attribs, Ignored);
        Target = std::move(Output.Target);
      }
    }
  } else if (FFiles.Release(N.hf)) {
    int Ignored = 0;
    CabFileClose(N.hf, Ignored);
  }
  if (!OnCloseFile) return 1;
  bool Exec = N.cb & 1;
  bool Abort = false;
  OnCloseFile(this, NameOf(N), N.date, N.time, N.attribs, N.iFolder, Exec, WideToAnsi(Target), Abort);
  return Aborting(Abort) ? -1 : 1;
}

// The library continues a file into the next cabinet of the set. Only a bare name of an existing
// cabinet not yet walked is given to it; a refusal ends the copy with a failure.
INT_PTR TCabReader::NotifyNextCabinet(TFDINOTIFICATION& N) {
  std::string Name = TextOf(N.psz1);
  std::string Folder = TextOf(N.psz3);
  INT_PTR Result = 0;
  bool Abort = false;
  if (OnNextCabinet) {
    OnNextCabinet(this, Name, TextOf(N.psz2), Folder, N.fdie, Abort);
    Folder = IncludeTrailingPathDelimiter(Folder);
    if (Aborting(Abort))
      Result = -1;
    else if (Folder.size() >= CabTextBytes)
      Result = -1;
    else
      std::memcpy(N.psz3, Folder.c_str(), Folder.size() + 1);
  } else if (N.fdie != FDIERROR_NONE) {
    Result = -1;
  }
  std::string Path = JoinPathParts({Folder, Name});
  if (Result == 0 && (!IsBareFileName(Name) || !FileExists(Path) || FVisited.contains(KeyOf(Path)) ||
                      ++FNextCabinetRequests > MaxNextCabinetRequests))
    Result = -1;
  TCabRecords Records;
  if (Result == 0) FRefusedReason = CabinetFault(Path, &FLibraryRecords, Records);
  if (Result == 0 && !FRefusedReason.empty()) Result = -1;
  if (Result == -1 && !Abort) FRefusedCabinet = Name;
  if (Result == 0) {
    FFolderLimit = std::max(FFolderLimit, Records.Header.Folders.size());
    FLibraryRecords = std::move(Records);
  }
  return Result;
}
