// The cabinet reader: walks a set of cabinets one FDICopy per cabinet, writes the library's
// output files below the target folder, and lists file entries from the cabinet's own tables.
#include "CabReader.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "CabComps.h"
#include "CabConsts.h"
#include "CabHeader.h"
#include "Classes.h"
#include "FileTools.h"
#include "LeftOutEntries.h"
#include "SafePath.h"
#include "SysUtils.h"

namespace {
constexpr USHORT NameIsUtf8 = 0x80;  // _A_NAME_IS_UTF
constexpr int MaxNextCabinetRequests = 8;
constexpr int FileFixedBytes =
    16;  // a CFFILE entry before its name  // a library that keeps asking for one cabinet is refused

INT_PTR CABAPI FdiNotify(TFDINOTIFICATIONTYPE fdint, TFDINOTIFICATION* pfdin) {
  return CabCallback<INT_PTR>(-1, [&] { return static_cast<TCabReader*>(pfdin->pv)->DoNotify(fdint, *pfdin); });
}

std::string TextOf(const char* P) { return P ? P : ""; }
std::string KeyOf(const std::string& Path) { return AnsiUpperCase(Path); }

// A name as the file system takes it: names marked UTF-8 are recoded to the ANSI code page.
std::string NameOf(const TFDINOTIFICATION& N) {
  std::string Name = TextOf(N.psz1);
  return (N.attribs & NameIsUtf8) ? Utf8ToAnsi(Name) : Name;
}

bool HasDotDotComponent(const std::string& Name) {
  size_t Start = 0;
  for (;;) {
    size_t End = Name.find_first_of("\\/", Start);
    if (Name.substr(Start, End == std::string::npos ? std::string::npos : End - Start) == "..") return true;
    if (End == std::string::npos) return false;
    Start = End + 1;
  }
}

// A next cabinet is named by its file name alone; anything else could lead out of the folder.
bool IsBareFileName(const std::string& Name) {
  return !Name.empty() && Name.find_first_of("\\/:") == std::string::npos && Name != "." && Name != "..";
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

void SeekExact(TStream& Stream, int64_t Pos) {
  Stream.SetPosition(Pos);
  if (Stream.Position() != Pos) throw Exception(SStreamSeekFailed);
}
}  // namespace

TCabReader::~TCabReader() {
  CloseAbandonedOutputs();
  DestroyContext();
}

void TCabReader::CreateContext() {
  if (FContext) return;
  FErrorInfo = {};
  FContext = FDICreate(CabAlloc, CabFree, FdiOpen, FdiRead, FdiWrite, FdiClose, FdiSeek, cpuUNKNOWN, &FErrorInfo);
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
  struct TCloseOnExit {
    INT_PTR Handle;
    ~TCloseOnExit() {
      int Ignored;
      CabFileClose(Handle, Ignored);
    }
  } Close{Handle};
  return FDIIsCabinet(GetContext(), Handle, &Info) != FALSE;
}

bool TCabReader::EnumerateFiles(const std::string& CabFileName, const TEnumFileEvent& Callback) {
  TFDICABINETINFO Info;
  if (!IsCabinet(CabFileName, Info)) return false;
  TFileStream Stream(CabFileName, fmOpenRead | fmShareDenyWrite);
  TCabHeader Header;
  ReadCabinetHeader(Stream, CabFileName, Header);
  SeekExact(Stream, Header.FilesOffset);
  // Names are read a byte at a time: from memory, not with a file read for each byte. The copy
  // reaches as far as the longest table of FileCount entries can.
  TMemoryStream Table;
  int64_t Reach = std::min<int64_t>(int64_t(Header.FileCount) * (FileFixedBytes + CabNameBytes),
                                    Stream.Size() - Header.FilesOffset);
  if (Reach > 0) Table.CopyFrom(Stream, Reach);
  Table.SetPosition(0);
  bool Stop = false;
  for (int I = 0; I < Header.FileCount && !Stop; ++I) {
    uint8_t Fixed[FileFixedBytes];  // cbFile (4), uoffFolderStart (4), iFolder, date, time, attribs (2 each)
    Table.ReadBuffer(Fixed, sizeof Fixed);
    auto Get16 = [&](int At) { return uint16_t(Fixed[At] | Fixed[At + 1] << 8); };
    int64_t Size = Get16(0) | int64_t(Get16(2)) << 16;
    std::string Name = ReadCabinetName(Table, CabFileName);
    Callback(this, Name, Size, Get16(8), Get16(10), Get16(12), Get16(14), Stop);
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
  FOpenOutputs.clear();
  FVisited.clear();
  FCopiesSeen.clear();
  FKnownFolders.clear();
  FWrittenOutputs.clear();
  FLeftOut = {};
  FAborted = false;
  std::string Failure;
  std::string Current = OnlyThisCabinet ? FCabinetFileName : FirstCabinetOfSet(FCabinetFileName);
  while (!Current.empty()) {
    FVisited.insert(KeyOf(Current));
    if (!CopyCabinet(Current)) {
      if (FAborted) return;
      Failure = FRefusedCabinet.empty()
                    ? Format(SCabinetDamaged, Current.c_str(), FdiErrorText(FErrorInfo.erfOper).c_str())
                    : Format(SCabinetSetIncomplete, FRefusedCabinet.c_str(), Current.c_str());
      break;
    }
    if (OnlyThisCabinet) break;
    std::string Next = NeighbourOf(Current, true);
    Current = Next.empty() || FVisited.contains(KeyOf(Next)) ? "" : Next;
  }
  if (FLeftOut.Count() > 0) Failure += (Failure.empty() ? "" : "\n") + FLeftOut.Message(FCabinetFileName);
  if (!Failure.empty()) throw Exception(Failure);
}

// One FDICopy; answers its success.
bool TCabReader::CopyCabinet(const std::string& Cabinet) {
  FRefusedCabinet.clear();
  FNextCabinetRequests = 0;
  FCopiesSeenThisCopy.clear();
  std::string Name = ExtractFileName(Cabinet);
  std::string Folder = ExtractFilePath(Cabinet);
  if (Name.size() >= CabTextBytes || Folder.size() >= CabTextBytes)
    throw Exception(Format(SCabNameLongerThanField, Cabinet.c_str()));
  struct TCloseOnExit {
    TCabReader& Reader;
    ~TCloseOnExit() { Reader.CloseAbandonedOutputs(); }
  } Close{*this};
  bool Ok = FDICopy(GetContext(), Name.data(), Folder.data(), 0, FdiNotify, nullptr, this);
  for (const auto& [Key, Count] : FCopiesSeenThisCopy) FCopiesSeen[Key] = std::max(FCopiesSeen[Key], Count);
  if (!Ok && FErrorInfo.erfType == 0) FErrorInfo.erfType = int32_t(CabLastIOError);
  return Ok;
}

// Outputs the library left open when it stopped hold part of a file: they are removed.
void TCabReader::CloseAbandonedOutputs() {
  for (const TOpenOutput& Output : FOpenOutputs) {
    int Ignored;
    CabFileClose(Output.Handle, Ignored);
    DeleteFileA(Output.Target.c_str());
    FLeftOut.Add(Output.Name, "its data is incomplete");
  }
  FOpenOutputs.clear();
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
  std::string Target = Open == FOpenOutputs.end() ? "" : Open->Target;
  bool Abort = false;
  if (OnCopyPartialFile) OnCopyPartialFile(this, Name, TextOf(N.psz2), TextOf(N.psz3), Target, Abort);
  return Aborting(Abort) ? -1 : 0;
}

// Returns the output handle, 0 to pass the file by, -1 to stop.
INT_PTR TCabReader::NotifyCopyFile(TFDINOTIFICATION& N) {
  std::string Key =
      KeyOf(TextOf(N.psz1)) + "|" + IntToStr(uint32_t(N.cb)) + "|" + IntToStr(N.date) + "|" + IntToStr(N.time);
  if (++FCopiesSeenThisCopy[Key] <= FCopiesSeen[Key]) return 0;  // written in an earlier copy
  std::string Name = NameOf(N);
  if (HasDotDotComponent(Name)) {
    FLeftOut.Add(Name, "its path leads out of the target folder");
    return 0;
  }
  std::optional<std::string> Checked = CheckEntryPath(FTargetDir, Name);
  if (!Checked) {
    FLeftOut.Add(Name, "its name cannot be written below the target folder");
    return 0;
  }
  std::string Target = *Checked;
  bool Abort = false;
  if (OnCopyFile) OnCopyFile(this, Name, int64_t(uint32_t(N.cb)), N.date, N.time, N.attribs, N.iFolder, Target, Abort);
  if (Aborting(Abort)) return -1;
  if (Target.empty()) return 0;
  // A folder is looked at once per run, and a file is tested for read-only only where it can
  // exist already: each test costs a file system query for every file.
  std::string Folder = ExtractFileDir(Target);
  auto [Known, First] = FKnownFolders.try_emplace(KeyOf(Folder), false);
  if (First && !IsDirectory(Folder)) Known->second = CreateDirTree(Folder) == 0;
  bool MayExist = !Known->second || !FWrittenOutputs.insert(KeyOf(Target)).second;
  DWORD Attributes = MayExist ? GetFileAttributesA(Target.c_str()) : INVALID_FILE_ATTRIBUTES;
  if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_READONLY)) {
    if (Options & croDontOverwriteReadOnlyFiles) return 0;
    SetFileAttributesA(Target.c_str(), Attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
  }
  int Err = 0;
  INT_PTR Handle = CabFileOpen(Target.c_str(), cabO_WRONLY | cabO_CREAT | cabO_TRUNC | cabO_SEQUENTIAL, 0, Err);
  if (Handle == -1) {
    CabLastIOError = DWORD(Err);
    FLeftOut.Add(Name, SysErrorMessage(DWORD(Err)));
    return 0;
  }
  FOpenOutputs.push_back({TextOf(N.psz1), Target, Handle});
  return Handle;
}

INT_PTR TCabReader::NotifyCloseFile(TFDINOTIFICATION& N) {
  // Times and attributes are set through the output's own handle: by name costs a file open each.
  int Ignored = 0;
  std::string Target;
  auto Open = std::find_if(FOpenOutputs.begin(), FOpenOutputs.end(), [&](auto& O) { return O.Handle == N.hf; });
  bool InfoSet = Open != FOpenOutputs.end() && CabSetOutputInfo(N.hf, N.date, N.time, N.attribs);
  CabFileClose(N.hf, Ignored);
  if (Open != FOpenOutputs.end()) {
    Target = Open->Target;
    FOpenOutputs.erase(Open);
    if (!InfoSet) CabSetFileInfo(Target, N.date, N.time, N.attribs, Ignored);
  }
  bool Exec = N.cb & 1;
  bool Abort = false;
  if (OnCloseFile) OnCloseFile(this, NameOf(N), N.date, N.time, N.attribs, N.iFolder, Exec, Target, Abort);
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
  if (Result == -1 && !Abort) FRefusedCabinet = Name;
  return Result;
}
