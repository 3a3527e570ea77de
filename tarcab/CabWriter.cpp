// The cabinet writer: keeps the cabinet parameters and counters of a set, expands the name
// templates for the following cabinets, and turns the library's reports into events.
#include "CabWriter.h"

#include <cstring>

#include "CabComps.h"
#include "CabConsts.h"
#include "CabHeader.h"
#include "FileTools.h"
#include "ScopeExit.h"
#include "SysUtils.h"

namespace {
// Fills cabinet files through the FCI library, which calls back while it works. Each callback gets
// the writer through the user pointer handed over at creation and forwards to a Do method, which
// runs the caller's event and turns its abort flag into the value that stops the library. Open
// must come first, since without a context the adding and flushing calls do nothing. The file
// counters are shared: AddFile raises them, and the flushes and callbacks reset them. Only
// Close(true) writes out what is still pending.
constexpr ULONG NoThreshold = 2147483647;

TCabWriter* WriterOf(void* pv) { return static_cast<TCabWriter*>(pv); }

int CABAPI FciFilePlaced(TCCAB* pccab, char* pszFile, LONG cbFile, BOOL fContinuation, void* pv) {
  return CabCallback(-1, [&] { return WriterOf(pv)->DoFilePlaced(*pccab, pszFile, cbFile, fContinuation) ? 0 : -1; });
}

BOOL CABAPI FciGetNextCabinet(TCCAB* pccab, ULONG cbPrevCab, void* pv) {
  return CabCallback<BOOL>(FALSE, [&] { return WriterOf(pv)->DoGetNextCabinet(*pccab, cbPrevCab) ? TRUE : FALSE; });
}

LONG CABAPI FciStatus(UINT typeStatus, ULONG cb1, ULONG cb2, void* pv) {
  return CabCallback<LONG>(-1, [&] { return WriterOf(pv)->DoStatus(typeStatus, cb1, cb2); });
}

// The library takes the attributes of a file's entry from here: a name in UTF-8 is marked there.
INT_PTR CABAPI WriterGetOpenInfo(char* pszName, USHORT* pdate, USHORT* ptime, USHORT* pattribs, int* err, void* pv) {
  const INT_PTR Handle = FciGetOpenInfo(pszName, pdate, ptime, pattribs, err, pv);
  // The open has already filled in the file's attributes, so the mark is added with OR to keep
  // them. After a failed open nothing is marked.
  if (Handle != -1 && WriterOf(pv)->AddingUtf8Name()) *pattribs |= CabNameIsUtf8;
  return Handle;
}

// The library's text fields hold 255 characters and the 0.
void SetText(char (&Field)[CabTextBytes], const std::string& Text) {
  if (Text.size() >= CabTextBytes) throw Exception(Format(SCabNameLongerThanField, Text.c_str()));
  std::memcpy(Field, Text.c_str(), Text.size() + 1);
}

// Replaces each star, so "data*.cab" with 12 gives "data12.cab". A template without a star gives
// the same text for every number.
std::string ReplaceStars(const std::string& Template, int Number) {
  std::string Result;
  for (char C : Template) Result += C == '*' ? IntToStr(Number) : std::string(1, C);
  return Result;
}

// The cabinet's folder exists and no older file of its name is left to be mixed up with it.
void PrepareCabinetFile(TCCAB& CCab) {
  std::string Path = IncludeTrailingPathDelimiter(CCab.szCabPath);
  // The path goes back with its trailing delimiter, because the cabinet's full name is path and
  // name simply joined, as in the delete below. A path that the delimiter makes too long raises
  // here, before the disk is touched.
  SetText(CCab.szCabPath, Path);
  if (!IsDirectory(Path)) CreateDirTree(Path);
  DeleteFileA((Path + CCab.szCab).c_str());
}

std::string ReasonOf(const TERF& Error) {
  // Indexed by erfOper, so the order of the texts must follow the library's error codes. Code 1
  // gives "the file cannot be opened"; a code past the table, such as 12, gives "error 12".
  static const char* const Causes[] = {"no error",
                                       "the file cannot be opened",
                                       "the file cannot be read",
                                       "out of memory",
                                       "a temporary file cannot be made",
                                       "the compression type is not supported",
                                       "the cabinet file cannot be written",
                                       "stopped",
                                       "the compressor failed",
                                       "the cabinet format's limits are exceeded"};
  std::string Cause = Error.erfOper >= 0 && Error.erfOper < int(std::size(Causes)) ? Causes[Error.erfOper]
                                                                                   : "error " + IntToStr(Error.erfOper);
  if (Error.erfType != 0) Cause += ": " + SysErrorMessage(DWORD(Error.erfType));
  return Cause;
}
}  // namespace

void CheckNameInCabinet(const std::string& Name) {
  if (Name.size() >= CabNameBytes) throw Exception(Format(SCabNameTooLongForCabinet, Name.c_str()));
}

// Both limits are inclusive: 65535 files pass and 65536 raise.
void CheckOneCabinetHolds(int64_t FileCount, int64_t Bytes) {
  if (FileCount == 0) throw Exception(SCabNoFiles);
  if (FileCount > MaxFilesInCabinet) throw Exception(Format(SCabTooManyFiles, FileCount));
  if (Bytes > MaxBytesInCabinet) throw Exception(Format(SCabTooMuchData, Bytes));
}

// The code field starts at 0, which does not match the default of LZX at level 21, so it is
// derived here.
TCabWriter::TCabWriter() { UpdateCompressionCode(); }

TCabWriter::~TCabWriter() {
  try {
    // Without a flush, a cabinet that was never closed with Close(true) is dropped, not completed.
    Close(false);
  } catch (...) {
    // Abandoning a cabinet has nothing left to report.
  }
}

void TCabWriter::SetCompressionType(TCabCompressionType Value) {
  FCompressionType = Value;
  UpdateCompressionCode();
}

void TCabWriter::SetCompressionLzxLevel(int Value) {
  // Out-of-range levels are clamped, not refused: 10 becomes 15 and 30 becomes 21. The level is
  // kept under the other compression types too, and counts once LZX is chosen.
  FCompressionLzxLevel = Value < 15 ? 15 : Value > 21 ? 21 : Value;
  UpdateCompressionCode();
}

void TCabWriter::UpdateCompressionCode() {
  switch (FCompressionType) {
    case cctNone: FCompressionCode = tcompTYPE_NONE; break;
    case cctMsZip: FCompressionCode = tcompTYPE_MSZIP; break;
    case cctLzx: FCompressionCode = TCOMPfromLZXWindow(FCompressionLzxLevel); break;
  }
}

void TCabWriter::Open(const std::string& FileName) {
  Close(false);
  // Set before the parameters below, since the default names and paths of all cabinets in the set
  // derive from it.
  FFileName = ExpandFileName(FileName);
  FErrorInfo = {};
  FCabParams = {};
  FAborted = false;
  FCabParams.cb = CabinetSizeThreshold ? CabinetSizeThreshold : NoThreshold;
  FCabParams.cbFolderThresh = FolderSizeThreshold ? FolderSizeThreshold : NoThreshold;
  FCabParams.cbReserveCFHeader = ReservePerCabinetSize;
  FCabParams.cbReserveCFFolder = ReservePerFolderSize;
  FCabParams.cbReserveCFData = ReservePerDataSize;
  // Cabinets count from 0 but disks from 1, so the second cabinet of "data.cab" is by default
  // "data1.cab" with the label "Disk2".
  FCabParams.iCab = 0;
  FCabParams.iDisk = 1;
  FCabParams.setID = SetID;
  SetText(FCabParams.szDisk, GetDiskLabel(1));
  SetText(FCabParams.szCab, ExtractFileName(FFileName));
  SetText(FCabParams.szCabPath, ExtractFilePath(FFileName));
  if (OnGetNextCabinet) {
    bool Abort = false;
    // A previous size of 0 goes with the first cabinet. The handler may change the parameters, so
    // the folder and old file are dealt with only afterwards; a veto leaves both untouched.
    OnGetNextCabinet(this, FCabParams, 0, Abort);
    if (Abort) return;
  }
  PrepareCabinetFile(FCabParams);
  FCabinetFileCount = FFolderFileCount = FProgressCountdown = 0;
  TCabFilesScope Scope(FFiles);
  FContext = FCICreate(&FErrorInfo, FciFilePlaced, CabAlloc, CabFree, FciOpen, FciRead, FciWrite, FciClose, FciSeek,
                       FciDelete, FciGetTempFile, &FCabParams, this);
  if (!FContext) throw Exception(Format(SCabinetNotCreated, FFileName.c_str(), ReasonOf(FErrorInfo).c_str()));
}

// Without a context (Open vetoed by the handler) the writer has nothing to add to.
void TCabWriter::AddFile(const std::string& SrcFileName, const std::string& NameInCab, bool Execute, bool NameIsUtf8) {
  if (OnBeforeFileAdd) {
    bool Skip = false;
    OnBeforeFileAdd(this, SrcFileName, Skip);
    if (Skip) return;
  }
  if (!FContext) return;
  // Checked before adding, not after, so reaching the limit does not itself start a cabinet: with
  // a threshold of 3, the fourth file does. A new cabinet also begins a new folder, hence the
  // else.
  if (CabinetFileCountThreshold != 0 && FCabinetFileCount >= int(CabinetFileCountThreshold))
    NewCabinet();
  else if (FolderFileCountThreshold != 0 && FFolderFileCount >= int(FolderFileCountThreshold))
    FlushFolder();
  std::string Name = StripLeadingBackslash(NameInCab);
  CheckNameInCabinet(Name);
  TCabFilesScope Scope(FFiles);
  // Must be set before the call below, during which the library asks WriterGetOpenInfo for the
  // attributes.
  FAddingUtf8Name = NameIsUtf8;
  bool Ok = FCIAddFile(FContext, const_cast<char*>(SrcFileName.c_str()), Name.data(), Execute ? TRUE : FALSE,
                       FciGetNextCabinet, FciStatus, WriterGetOpenInfo, FCompressionCode);
  // Counted after the call: if the library changed cabinets during it, the counters were reset to
  // 0 and this file becomes the first of the new cabinet.
  ++FCabinetFileCount;
  ++FFolderFileCount;
  CheckResult(Ok, SrcFileName);
}

void TCabWriter::FlushFolder() {
  if (!FContext) return;
  TCabFilesScope Scope(FFiles);
  bool Ok = FCIFlushFolder(FContext, FciGetNextCabinet, FciStatus);
  FFolderFileCount = 0;
  CheckResult(Ok, "");
}

void TCabWriter::FlushCabinet(bool GetNextCab) {
  if (!FContext) return;
  TCabFilesScope Scope(FFiles);
  bool Ok = FCIFlushCabinet(FContext, GetNextCab ? TRUE : FALSE, FciGetNextCabinet, FciStatus);
  // Reset before the check, which may raise.
  FCabinetFileCount = FFolderFileCount = 0;
  CheckResult(Ok, "");
}

void TCabWriter::Close(bool Flush) {
  if (!FContext) return;
  // What the library still holds open once it is gone (a cancelled or failed file) is closed,
  // and its temporary files deleted.
  TScopeExit Destroy([this] {
    {
      TCabFilesScope Scope(FFiles);
      // The context is cleared as it is handed over, so a second Close does nothing.
      FCIDestroy(std::exchange(FContext, nullptr));
    }
    FFiles.CloseAll();
  });
  // If this raises, the scope exit above still destroys the context and closes the files.
  if (Flush) FlushCabinet(false);
}

// An abort is the caller's choice and raises nothing; any other failure names its cause.
void TCabWriter::CheckResult(bool Ok, const std::string& Subject) {
  // FAborted stays set until the next Open, so later failures in the same set raise nothing
  // either; callers learn of them from Aborted().
  if (Ok || FAborted) return;
  if ((FErrorInfo.erfOper == FCIERR_OPEN_SRC || FErrorInfo.erfOper == FCIERR_READ_SRC) && !Subject.empty())
    throw Exception(Format(SCabFileNotAdded, Subject.c_str(), ReasonOf(FErrorInfo).c_str()));
  throw Exception(Format(SCabinetNotWritten, FFileName.c_str(), ReasonOf(FErrorInfo).c_str()));
}

bool TCabWriter::Aborting(bool anAbort) {
  // Only ever sets the flag: a later callback without an abort must not erase an earlier one.
  if (anAbort) FAborted = true;
  return anAbort;
}

std::string TCabWriter::GetCabinetName(int CabNo) const {
  std::string Template = CabinetNameTemplate;
  if (Template.empty()) {
    Template = ExtractFileName(FFileName);
    size_t Dot = Template.rfind('.');
    // The star goes before the last dot, or at the end without one: "a.b.cab" becomes "a.b*.cab",
    // and number 1 gives "a.b1.cab".
    Template.insert(Dot == std::string::npos ? Template.size() : Dot, "*");
  }
  return ReplaceStars(Template, CabNo);
}

std::string TCabWriter::GetCabinetPath(int DiskNo) const {
  std::string Template = CabinetPathTemplate.empty() ? ExtractFilePath(FFileName) : CabinetPathTemplate;
  return IncludeTrailingPathDelimiter(ReplaceStars(Template, DiskNo));
}

std::string TCabWriter::GetDiskLabel(int DiskNo) const {
  return ReplaceStars(DiskLabelTemplate.empty() ? "Disk*" : DiskLabelTemplate, DiskNo);
}

bool TCabWriter::DoFilePlaced(const TCCAB& CCab, const std::string& FileName, int32_t Size, bool Continuation) {
  bool Abort = false;
  if (OnFilePlaced) OnFilePlaced(this, CCab, FileName, Size, Continuation, Abort);
  return !Aborting(Abort);
}

// Requires: the library has advanced the cabinet number in CCab.
bool TCabWriter::DoGetNextCabinet(TCCAB& CCab, uint32_t PrevCabSize) {
  if (OneCabinetOnly) throw Exception(Format(SCabinetFull, FFileName.c_str()));
  ++CCab.iDisk;
  // Label, name and path are filled in before the event, so the handler sees the defaults and can
  // replace them. The name takes the cabinet number, the other two the disk number.
  SetText(CCab.szDisk, GetDiskLabel(CCab.iDisk));
  SetText(CCab.szCab, GetCabinetName(CCab.iCab));
  SetText(CCab.szCabPath, GetCabinetPath(CCab.iDisk));
  bool Abort = false;
  if (OnGetNextCabinet) OnGetNextCabinet(this, CCab, PrevCabSize, Abort);
  if (!Abort) PrepareCabinetFile(CCab);
  FCabinetFileCount = FFolderFileCount = 0;
  return !Aborting(Abort);
}

LONG TCabWriter::DoStatus(UINT TypeStatus, ULONG Value1, ULONG Value2) {
  bool Abort = false;
  LONG Result = 0;
  switch (TypeStatus) {
    case statusFile:
      if (OnFileStatus) OnFileStatus(this, Value1, Value2, Abort);
      // Progress is reported on every ninth file status, not on each: from a countdown of 0, the
      // second call reports, then the eleventh and the twentieth.
      if (FProgressCountdown < 0 && OnProgress && !Abort) {
        OnProgress(this, Abort);
        FProgressCountdown = 8;
      }
      --FProgressCountdown;
      break;
    case statusFolder:
      if (OnFolderStatus) OnFolderStatus(this, Value1, Value2, Abort);
      // The library also completes folders on its own, for instance at the size threshold, so the
      // count restarts here as well as in FlushFolder.
      FFolderFileCount = 0;
      break;
    case statusCabinet: {
      uint32_t Desired = 0;
      if (OnCabinetStatus) OnCabinetStatus(this, Value1, Value2, Desired, Abort);
      FCabinetFileCount = FFolderFileCount = 0;
      // The size the handler asks for is the callback's answer to the library; without a handler
      // it is 0.
      Result = LONG(Desired);
      break;
    }
  }
  // An abort takes precedence over any size a handler asked for.
  return Aborting(Abort) ? -1 : Result;
}
