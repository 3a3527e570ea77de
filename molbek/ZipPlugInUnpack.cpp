// The ZIP plug-in's unpack, with the password dialog and the list of the entries left out.
#include "ZipPlugInUnpack.h"

#include <functional>
#include <optional>

#include "Forms.h"
#include "LeftOutEntries.h"
#include "PasswordDlg.h"
#include "SafePath.h"
#include "ZipRunProgress.h"
#include "ZipWriter.h"

namespace {
const char* const UnpackCaption = "ZIP Unpacking...";

// Why the run passed an entry by, as the user reads it; nothing for a refusal the user made.
std::optional<std::string> SkipReasonText(TSkipReason Reason, const TZipHeaderInfo& Entry, const TZipReader& Reader) {
  switch (Reason) {
    case srBadPassword: return "the password did not fit";
    case srNoOverwrite: return std::nullopt;
    case srUnsafeName: return "its name cannot be written below the target folder";
    case srNameTooLong: return std::string(NameTooLongReason);
    case srTooLarge:
      return Entry.CompressedSize < 0 || Entry.UncompressedSize < 0
                 ? "it passes the 2 GiB limit of this plug-in"
                 : "its sizes follow its data, and the directory that would give them is missing";
    case srUnknownMethod: return CompressionMethodName(Entry.CompressionMethod) + ", which this plug-in does not read";
    case srBadLocalHeader: return "its local header is missing or damaged, or its data runs past the end of the entries";
    case srOverlapping: return "its data overlaps another entry's (damaged, or made to fill the disk)";
    case srEmptyName: return "it has no name";
    case srDamaged: return "damaged: its sizes cannot hold its data";
    case srCannotWrite: return SysErrorMessage(Reader.WriteError);
    case srSameWindowsName:
      return SameWindowsNameReason(Reader.SortedEntries->Entry(Reader.NameTakenBy)->FullName());
  }
  return "passed by";
}

// Entries that the run left out, with the reason for each; a user's refusal is not one.
class TLeftOut {
 public:
  explicit TLeftOut(TZipReader& Reader) : FReader(Reader) {
    Reader.OnBadCRC = [this](TObject*, int32_t, int32_t, int Index) {
      Add(Index, "damaged: its data does not match its size and CRC");
    };
    Reader.OnSkippingFile = [this](TObject*, TSkipReason Reason, int Index) {
      if (std::optional<std::string> Why = SkipReasonText(Reason, *FReader.SortedEntries->Entry(Index), FReader))
        Add(Index, *Why);
    };
  }
  // Raises the failure that names them, when there are any; Listed is the count of entries
  // that the end record promised.
  void Check(const std::string& Archive, int Listed) {
    for (const std::string& Name : FReader.RepeatedRecords)
      FEntries.Add(Name, "the directory lists it where an earlier entry starts: damaged");
    const int Read = FReader.GetEntryCount() + static_cast<int>(FReader.RepeatedRecords.size());
    // A rebuilt list has nothing to be measured against.
    const bool Short = !FReader.Rebuilt && Read < Listed;
    if (FEntries.Count() == 0 && !Short && !FReader.Rebuilt) return;
    std::string Message;
    if (Short)
      Message = "The directory of " + Archive + " is damaged: it ends after " + IntToStr(Read) + " of its " +
                IntToStr(Listed) + " entries, and the others were not extracted.";
    if (FReader.Rebuilt)
      Message = "The directory of " + Archive + " is missing or damaged: " +
                (FReader.GetEntryCount() == 1 ? std::string("1 entry was found by its own header")
                                              : IntToStr(FReader.GetEntryCount()) + " entries were found by their own headers") +
                ", and any after the damage are missing.";
    if (FEntries.Count() != 0) {
      if (!Message.empty()) Message += "\n";
      Message += FEntries.Message(Archive);
    }
    throw Exception(Message);
  }

 private:
  void Add(int Index, const std::string& Reason) {
    const std::string Name = FReader.SortedEntries->Entry(Index)->FullName();
    FEntries.Add(Name.empty() ? "entry " + IntToStr(Index + 1) : Name, Reason);
  }
  TZipReader& FReader;
  TLeftOutEntries FEntries;
};

// The parts of a split set that the last one, Archive, needs: NAME.z01 to the one before it.
std::string SplitSetParts(const std::string& Archive, int Parts) {
  const std::string Base = ChangeFileExt(ExtractFileName(Archive), "");
  std::string First = Base + ".z01";
  if (Parts <= 2) return First;
  return First + " to " + Base + Format(".z%02d", Parts - 1);
}
}  // namespace

int UnpackZipArchive(HWND Wnd, const std::string& Source, const std::string& Target, TProgressProc Progress) {
  // The host's answer to the first and last report is not read.
  THostProgress Around(Progress, UnpackCaption);
  Around.Report(0, Source, Source, Target);
  TOwnerWindowScope Owner(Wnd);
  bool Cancelled;
  {
    TZipRunProgress Run(TZipRunProgress::TKind::Unpack, THostProgress(Progress, "ZIP unpacking..."), Source, Target);
    TPasswordDialog Dialog(Run.Host);
    TZipWriter Zip;
    Zip.OnStartUnZip = [&Run](TObject* Sender, int, const std::string& Name, bool& Skip) {
      Run.StartFile(Sender, Name, Skip);
    };
    Zip.OnTotalPercentDone = std::bind_front(&TZipRunProgress::PercentDone, &Run);
    Zip.OnBadPassword = std::bind_front(&TPasswordDialog::HandleBadPassword, &Dialog);
    TLeftOut LeftOut(Zip);
    // The parts before the last are other files, which this plug-in does not join.
    Zip.OnGetNextDisk = [&](TObject*, int, std::string&) {
      const int Parts = Zip.EndCentral.ThisDisk + 1;
      throw Exception(Source + " is the last part of a split set of " + IntToStr(Parts) +
                      " parts, which this plug-in does not join; the set also needs " + SplitSetParts(Source, Parts));
    };
    Zip.DoProcessMessages = true;
    Zip.SetZipName(Source);
    Zip.SetDestDir(Target);
    Zip.RecreateDirs = true;
    Zip.DoAll = true;
    // A cut or damaged archive gives what its local headers still hold; the end names the damage.
    Zip.IncompleteZipMode = izAssumeBad;
    Zip.UnZip();
    Cancelled = Run.Host.Cancelled();
    // The engine reads no directory from what is no archive, and extracts nothing.
    if (!Zip.Entries) throw Exception(Source + " is not a ZIP archive, or it is damaged");
    Around.Report(100, Source, Source, Target);
    // A cancel is the user's choice; only a run that went to its end reports what it left out.
    if (!Cancelled) LeftOut.Check(Source, Zip.EndCentral.TotalEntries);
  }
  return Cancelled ? prCancelled : prOk;
}
