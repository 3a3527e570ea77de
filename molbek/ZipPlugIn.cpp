// The ZIP plug-in's archive operation: unpacks an archive into a folder with a writer component,
// reporting progress and asking for a password when an entry's does not fit.
#include "ZipPlugIn.h"

#include <functional>

#include "EntryGuard.h"
#include "NotBuiltYet.h"
#include "PasswordDlg.h"
#include "ZipWriter.h"

namespace {
const char* const UnpackCaption = "ZIP Unpacking...";

// Entries that the run left out for damage or an unsafe name; a user's refusal is not one.
class TLeftOut {
 public:
  explicit TLeftOut(TZipReader& Reader) : FReader(Reader) {
    Reader.OnBadCRC = [this](TObject*, int32_t, int32_t, int Index) { Add(Index); };
    Reader.OnSkippingFile = [this](TObject*, TSkipReason Reason, int Index) {
      if (Reason == srUnsafeName || Reason == srTooLarge) Add(Index);
    };
  }
  // Raises the failure that names them, when there are any.
  void Check(const std::string& Archive) const {
    if (FNames.empty()) return;
    std::string Message = (FCount == 1 ? "1 entry of " + Archive + " was" : IntToStr(FCount) + " entries of " + Archive + " were") +
                          " not extracted (damaged, or a name that cannot be written below the target folder):" + FNames;
    if (FCount > MaxNamed) Message += "\n...";
    throw Exception(Message);
  }

 private:
  static constexpr int MaxNamed = 10;
  void Add(int Index) {
    if (++FCount <= MaxNamed) FNames += "\n" + FReader.SortedEntries->Entry(Index)->FullName();
  }
  TZipReader& FReader;
  std::string FNames;
  int FCount = 0;
};

int Unpack(HWND Wnd, const std::string& Source, const std::string& Target, TProgressProc Progress) {
  // The host's answer to the first and last report is not read.
  bool CallCancel = false;
  if (Progress) Progress(0, UnpackCaption, Source.c_str(), Source.c_str(), Target.c_str(), &CallCancel);
  TOwnerWindowScope Owner(Wnd);
  bool Cancelled;
  {
    TPasswordDialog Dialog;
    Dialog.TargetDir = Target;
    Dialog.Progress = Progress;
    Dialog.ProgressCaption = "ZIP unpacking...";
    Dialog.ArchiveName = Source;
    UnpackCancelled = false;
    TZipWriter Zip;
    Zip.OnStartUnZip = std::bind_front(&TPasswordDialog::HandleStartUnZip, &Dialog);
    Zip.OnTotalPercentDone = std::bind_front(&TPasswordDialog::HandleTotalPercentDone, &Dialog);
    Zip.OnBadPassword = std::bind_front(&TPasswordDialog::HandleBadPassword, &Dialog);
    TLeftOut LeftOut(Zip);
    Zip.DoProcessMessages = true;
    Zip.SetZipName(Source);
    Zip.SetDestDir(Target);
    Zip.RecreateDirs = true;
    Zip.DoAll = true;
    Zip.UnZip();
    Cancelled = UnpackCancelled;
    // The engine reads no directory from what is no archive, and extracts nothing.
    if (!Zip.Entries) throw Exception(Source + " is not a ZIP archive, or it is damaged");
    if (Progress) Progress(100, UnpackCaption, Source.c_str(), Source.c_str(), Target.c_str(), &CallCancel);
    // A cancel is the user's choice; only a run that went to its end reports what it left out.
    if (!Cancelled) LeftOut.Check(Source);
  }
  return Cancelled ? prCancelled : prOk;
}

std::string TextOf(const char* P) { return P ? P : ""; }
}  // namespace

int __stdcall ZipProcessArchive(PPlugInInfo, HWND Wnd, uint32_t Flags, uint32_t, const char* Source,
                                const char* Target, const char*, uint32_t, TProgressProc Progress) {
  if ((Flags & opPack) == opPack) return FailNotAvailable("ZIP packing");
  return GuardEntry([&] {
    if ((Flags & opUnpack) == opUnpack) return Unpack(Wnd, TextOf(Source), TextOf(Target), Progress);
    return prOk;
  });
}
