// Mutation harness of the ZIP, TAR and CAB unpacks: mutates seed archives of one format and
// unpacks each mutant through the plug-in's entry in this one process, counting results,
// failures by message and dialogs by caption, and keeping each mutant that wrote outside the
// target, changed a file that was there before, changed the archive, wrote oversized output,
// grew the process's memory by far, or answered prOk with fewer files than its seed gave. A hang
// or a crash ends the process (exit 98 or 99) with the mutant kept as "current.EXT" and which
// seed it came from in "current.txt"; bench/fuzz/archive-fuzz.sh starts it again. A seed that is
// a folder is a set of archives (a cabinet and the rest of its set): they lie beside each other
// under their own names, one of them mutated, and the first by name is unpacked.
// Usage: archivefuzz.exe ZIP|TAR|CAB MOLBEK.PDL WORK-FOLDER RANDOM-SEED SECONDS SEED-ARCHIVE|SEED-FOLDER...
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "HostWindow.h"
#include "LongPaths.h"
#include "PdlLibrary.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {

// Far beyond what any seed's unpack takes: only a run that makes no progress gets there.
constexpr ULONGLONG HangMilliseconds = 60000;
// Output beyond this from seeds of a few hundred KB is a bomb worth a look.
constexpr int64_t LargeOutputBytes = 64 * 1024 * 1024;
// Most mutants that pass with fewer files than their seed are cut at a header or hold an end
// marker early, which archive-fuzz.sh's peers sort out; so many are kept of one start for that.
constexpr int FewerFilesKept = 300;
// Memory the process holds beyond what it held after the seeds' own runs, or at the last such finding.
constexpr SIZE_T LargeMemoryGrowth = 256 * 1024 * 1024;
constexpr const char* Password = "secret";
// Lies in the target before each run; no seed has an entry of that name.
constexpr const char* OlderName = "older-file.fuzz";
constexpr const char* OlderContent = "a file that was there before the run and must stay as it was";

std::string WorkFolder;
std::string Extension;
std::atomic<ULONGLONG> RunStarted{0};  // 0 between runs

void WriteFileBytes(const std::string& Path, const std::string& Bytes) {
  HANDLE File = CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot write %s\n", Path.c_str());
    std::exit(2);
  }
  DWORD Written = 0;
  WriteFile(File, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr);
  CloseHandle(File);
}

void AppendLine(const std::string& Path, const std::string& Line) {
  if (FILE* F = std::fopen(Path.c_str(), "ab")) {
    std::fprintf(F, "%s\n", Line.c_str());
    std::fclose(F);
  }
}

// The archives of one run: a single one named "in.EXT", or the members of a set by their names.
struct TArchives {
  std::vector<std::string> Names, Bytes;
  size_t Mutated = 0;  // the member that the mutations changed
  std::string Seed;    // where it came from
};

// Keeps the mutated member of the archives that made a finding under Kind, and says what it was
// and which seed's member.
void KeepFinding(const std::string& Kind, const TArchives& Mutant, const std::string& What) {
  static int Kept = 0;
  const std::string Name = WorkFolder + "\\" + Kind + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(++Kept) + "." + Extension;
  WriteFileBytes(Name, Mutant.Bytes[Mutant.Mutated]);
  const std::string Member = Mutant.Names.size() > 1 ? " (" + Mutant.Names[Mutant.Mutated] + " of " + Mutant.Seed + ")" : "";
  AppendLine(WorkFolder + "\\findings.txt", Kind + "\t" + Name + "\t" + What + Member);
}

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* Pointers) {
  char Line[128];
  std::snprintf(Line, sizeof(Line), "crash\t%08lX at %p", Pointers->ExceptionRecord->ExceptionCode,
                Pointers->ExceptionRecord->ExceptionAddress);
  AppendLine(WorkFolder + "\\events.txt", Line);
  ExitProcess(99);
}

// Ends the process when one unpack runs past the limit; the mutant is "current.EXT".
DWORD WINAPI Watchdog(void*) {
  for (;;) {
    Sleep(1000);
    const ULONGLONG Started = RunStarted;
    if (Started != 0 && GetTickCount64() - Started > HangMilliseconds) {
      AppendLine(WorkFolder + "\\events.txt", "hang");
      ExitProcess(98);
    }
  }
}

std::map<std::string, int> Dialogs;  // caption and text -> times shown
CRITICAL_SECTION DialogLock;

// Answers the dialogs a run shows as an unattended user would: the password of the seeds, and
// "No" (or the only button) for every message box.
DWORD WINAPI DialogAnswerer(void*) {
  for (;;) {
    Sleep(20);
    EnumWindows(
        [](HWND W, LPARAM) WINAPI -> BOOL {
          DWORD Process = 0;
          GetWindowThreadProcessId(W, &Process);
          if (Process != GetCurrentProcessId() || !IsWindowVisible(W) || W == HostWindow()) return TRUE;
          const std::string Caption = WindowText(W);
          if (Caption == "Password") {
            HWND Edit = FindWindowExA(W, nullptr, "Edit", nullptr);
            if (!Edit) Edit = FindWindowExA(W, nullptr, "TEdit", nullptr);
            if (Edit) SendMessageA(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Password));
            ClickButton(W, "OK");
            // A modal loop waiting for messages sees the click's result only with the next one.
            PostMessageA(W, WM_NULL, 0, 0);
          } else if (WindowClass(W) == "#32770") {
            EnterCriticalSection(&DialogLock);
            ++Dialogs[Caption + ": " + DialogStaticText(W)];
            LeaveCriticalSection(&DialogLock);
            if (!ClickButton(W, "&No") && !ClickButton(W, "No") && !ClickButton(W, "OK")) PostMessageA(W, WM_CLOSE, 0, 0);
            PostMessageA(W, WM_NULL, 0, 0);
          }
          return TRUE;
        },
        0);
  }
}

// A numeric field of a record: little-endian binary, or octal text (a TAR header's).
struct TField {
  size_t At;
  int Width;
  bool Octal = false;
};
// A stored name: where it starts and how many bytes it has.
struct TSpan {
  size_t At, Size;
};

uint32_t Little(const std::string& Bytes, size_t At, int Width) {
  uint32_t Value = 0;
  for (int I = 0; I < Width && At + I < Bytes.size(); ++I) Value |= uint32_t(uint8_t(Bytes[At + I])) << (8 * I);
  return Value;
}

void PutLittle(std::string& Bytes, size_t At, uint32_t Value, int Width) {
  for (int I = 0; I < Width && At + I < Bytes.size(); ++I) Bytes[At + I] = static_cast<char>(Value >> (8 * I));
}

// What the mutator knows of a format: where its records' fields and names lie in an archive as
// it stands (a damaged one too), and what makes a changed record pass the format's own check.
class TFormat {
 public:
  virtual ~TFormat() = default;
  virtual const char* PlugIn() const = 0;
  virtual std::vector<TField> Fields(const std::string& Bytes) const = 0;
  virtual std::vector<TSpan> Names(const std::string& Bytes) const = 0;
  // Whole records (headers with what belongs to them), which a mutation may copy elsewhere.
  virtual std::vector<TSpan> Records(const std::string& Bytes) const = 0;
  // Makes the checksums of the headers hold again, so that a change reaches past them.
  virtual void Seal(std::string&) const {}
  virtual std::vector<uint32_t> OwnEdgeValues() const { return {}; }
};

// Fields at Offsets of the record at Record, those that lie inside Bytes.
void AddFields(std::vector<TField>& Fields, const std::string& Bytes, size_t Record,
               std::initializer_list<TField> Offsets) {
  for (TField F : Offsets)
    if (Record + F.At + F.Width <= Bytes.size()) Fields.push_back({Record + F.At, F.Width, F.Octal});
}

// From each of the sorted Starts to the next one, the last to End.
std::vector<TSpan> SpansFrom(const std::vector<size_t>& Starts, size_t End) {
  std::vector<TSpan> Spans;
  for (size_t I = 0; I < Starts.size(); ++I) Spans.push_back({Starts[I], (I + 1 < Starts.size() ? Starts[I + 1] : End) - Starts[I]});
  return Spans;
}

class TZipFormat : public TFormat {
 public:
  const char* PlugIn() const override { return "ZIP"; }

  std::vector<TField> Fields(const std::string& Bytes) const override {
    std::vector<TField> Found;
    for (size_t At : Signatures(Bytes, 3, 4))
      AddFields(Found, Bytes, At, {{6, 2}, {8, 2}, {14, 4}, {18, 4}, {22, 4}, {26, 2}, {28, 2}});
    for (size_t At : Signatures(Bytes, 1, 2))
      AddFields(Found, Bytes, At,
                {{4, 2}, {8, 2}, {10, 2}, {16, 4}, {20, 4}, {24, 4}, {28, 2}, {30, 2}, {32, 2}, {34, 2}, {38, 4}, {42, 4}});
    for (size_t At : Signatures(Bytes, 5, 6))
      AddFields(Found, Bytes, At, {{4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 4}, {16, 4}, {20, 2}});
    return Found;
  }

  std::vector<TSpan> Names(const std::string& Bytes) const override {
    std::vector<TSpan> Found;
    auto Add = [&](size_t Record, size_t LengthAt, size_t NameAt) {
      if (Record + LengthAt + 2 > Bytes.size()) return;
      const size_t Length = Little(Bytes, Record + LengthAt, 2);
      if (Length > 0 && Record + NameAt + Length <= Bytes.size()) Found.push_back({Record + NameAt, Length});
    };
    for (size_t At : Signatures(Bytes, 1, 2)) Add(At, 28, 46);
    for (size_t At : Signatures(Bytes, 3, 4)) Add(At, 26, 30);
    return Found;
  }

  // From one record's signature to the next one's.
  std::vector<TSpan> Records(const std::string& Bytes) const override {
    std::vector<size_t> Starts;
    for (size_t P = Bytes.find("PK", 0, 2); P != std::string::npos; P = Bytes.find("PK", P + 1, 2))
      if (P + 4 <= Bytes.size() && Bytes[P + 2] < 8 && Bytes[P + 3] < 9) Starts.push_back(P);
    return SpansFrom(Starts, Bytes.size());
  }

  std::vector<uint32_t> OwnEdgeValues() const override { return {0x04034B50, 0x02014B50}; }

 private:
  static std::vector<size_t> Signatures(const std::string& Bytes, char Kind1, char Kind2) {
    std::vector<size_t> Found;
    const char Signature[4] = {'P', 'K', Kind1, Kind2};
    for (size_t P = Bytes.find(Signature, 0, 4); P != std::string::npos; P = Bytes.find(Signature, P + 1, 4))
      Found.push_back(P);
    return Found;
  }
};

// TAR: a header is a 512-byte record whose checksum field holds octal digits; pax records and
// GNU long names are the data after their own headers.
class TTarFormat : public TFormat {
 public:
  const char* PlugIn() const override { return "TAR"; }

  std::vector<TField> Fields(const std::string& Bytes) const override {
    std::vector<TField> Found;
    for (size_t At : Headers(Bytes)) {
      AddFields(Found, Bytes, At,
                {{100, 8, true}, {124, 12, true}, {136, 12, true}, {148, 8, true}, {156, 1}, {329, 8, true},
                 {337, 8, true}, {482, 1}, {483, 12, true}});
      // The GNU sparse map's pieces, in the old format's header.
      for (int Piece = 0; Piece < 8; ++Piece) AddFields(Found, Bytes, At, {{size_t(386 + 12 * Piece), 12, true}});
    }
    return Found;
  }

  std::vector<TSpan> Names(const std::string& Bytes) const override {
    std::vector<TSpan> Found;
    for (size_t At : Headers(Bytes)) {
      for (size_t Field : {0, 157, 345}) {
        const size_t Width = Field == 345 ? 155 : 100;
        const size_t Length = std::find(Bytes.begin() + At + Field, Bytes.begin() + At + Field + Width, '\0') -
                              (Bytes.begin() + At + Field);
        if (Length > 0) Found.push_back({At + Field, Length});
      }
    }
    // pax "path=" and "linkpath=" values, and GNU long names, in the data after their headers.
    for (const char* Key : {" path=", " linkpath=", " GNU.sparse.name="})
      for (size_t P = Bytes.find(Key); P != std::string::npos; P = Bytes.find(Key, P + 1)) {
        const size_t Value = P + std::strlen(Key), End = Bytes.find('\n', Value);
        if (End != std::string::npos && End > Value) Found.push_back({Value, End - Value});
      }
    for (size_t At : Headers(Bytes))
      if ((Bytes[At + 156] == 'L' || Bytes[At + 156] == 'K') && At + 2 * 512 <= Bytes.size()) {
        const size_t Data = At + 512;
        const size_t Length = std::find(Bytes.begin() + Data, Bytes.begin() + Data + 512, '\0') - (Bytes.begin() + Data);
        if (Length > 0) Found.push_back({Data, Length});
      }
    return Found;
  }

  // A header and the records up to the next header.
  std::vector<TSpan> Records(const std::string& Bytes) const override {
    return SpansFrom(Headers(Bytes), Bytes.size());
  }

  void Seal(std::string& Bytes) const override {
    for (size_t At : Headers(Bytes)) {
      std::memset(&Bytes[At + 148], ' ', 8);
      uint32_t Sum = 0;
      for (size_t I = 0; I < 512; ++I) Sum += uint8_t(Bytes[At + I]);
      char Digits[8];
      std::snprintf(Digits, sizeof(Digits), "%06o", Sum & 0777777);
      std::memcpy(&Bytes[At + 148], Digits, 7);
    }
  }

  std::vector<uint32_t> OwnEdgeValues() const override { return {511, 512, 513, 1023, 1024, 0777777, 07777777}; }

 private:
  // Records at multiples of 512 whose checksum field is six or seven octal digits and a NUL or
  // blank: what writers put there, and what a reader takes for a header.
  static std::vector<size_t> Headers(const std::string& Bytes) {
    std::vector<size_t> Found;
    for (size_t At = 0; At + 512 <= Bytes.size(); At += 512) {
      const char* Sum = &Bytes[At + 148];
      int Digits = 0;
      while (Digits < 8 && Sum[Digits] == ' ') ++Digits;
      int Octal = 0;
      while (Digits + Octal < 8 && Sum[Digits + Octal] >= '0' && Sum[Digits + Octal] <= '7') ++Octal;
      if (Octal >= 6 && (Digits + Octal == 8 || Sum[Digits + Octal] == '\0' || Sum[Digits + Octal] == ' '))
        Found.push_back(At);
    }
    return Found;
  }
};

// CAB: the header, its folder entries, the file table and the data blocks, found by walking the
// offsets as they stand, each step bounded by the archive's size.
class TCabFormat : public TFormat {
 public:
  const char* PlugIn() const override { return "CAB"; }

  std::vector<TField> Fields(const std::string& Bytes) const override {
    const TLayout L = Walk(Bytes);
    std::vector<TField> Found;
    if (!L.Valid) return Found;
    AddFields(Found, Bytes, 0, {{8, 4}, {16, 4}, {24, 1}, {25, 1}, {26, 2}, {28, 2}, {30, 2}, {32, 2}, {34, 2}});
    if (L.Reserve) AddFields(Found, Bytes, 0, {{36, 2}, {38, 1}, {39, 1}});
    for (size_t At : L.Folders) AddFields(Found, Bytes, At, {{0, 4}, {4, 2}, {6, 2}});
    for (size_t At : L.Files) AddFields(Found, Bytes, At, {{0, 4}, {4, 4}, {8, 2}, {10, 2}, {12, 2}, {14, 2}});
    for (size_t At : L.Blocks) AddFields(Found, Bytes, At, {{0, 4}, {4, 2}, {6, 2}});
    return Found;
  }

  std::vector<TSpan> Names(const std::string& Bytes) const override {
    const TLayout L = Walk(Bytes);
    std::vector<TSpan> Found;
    for (size_t At : L.Files) {
      const size_t Name = At + 16, End = Bytes.find('\0', Name);
      if (End != std::string::npos && End > Name) Found.push_back({Name, End - Name});
    }
    return Found;
  }

  // The file entries: a copy of one over another gives two files of one name or place.
  std::vector<TSpan> Records(const std::string& Bytes) const override {
    std::vector<TSpan> Found;
    for (size_t At : Walk(Bytes).Files) Found.push_back({At, 16});
    return Found;
  }

  // A data block's checksum of 0 is none: the library then decodes whatever the block holds.
  void Seal(std::string& Bytes) const override {
    for (size_t At : Walk(Bytes).Blocks) PutLittle(Bytes, At, 0, 4);
  }

  std::vector<uint32_t> OwnEdgeValues() const override { return {0xFFFD, 0xFFFE, 32768, 32769, 36, 44}; }

 private:
  struct TLayout {
    bool Valid = false, Reserve = false;
    std::vector<size_t> Folders, Files, Blocks;
  };

  // Offsets come from the archive: any value, the sum with a length too.
  static bool Holds(const std::string& Bytes, size_t At, size_t Length) {
    return At <= Bytes.size() && Bytes.size() - At >= Length;
  }

  static TLayout Walk(const std::string& Bytes) {
    TLayout L;
    if (Bytes.size() < 36 || Bytes.compare(0, 4, "MSCF") != 0) return L;
    L.Valid = true;
    const uint32_t Flags = Little(Bytes, 30, 2);
    L.Reserve = Flags & 4;
    size_t At = 36;
    size_t FolderReserve = 0, DataReserve = 0;
    if (L.Reserve) {
      At = 40 + Little(Bytes, 36, 2);
      FolderReserve = Little(Bytes, 38, 1);
      DataReserve = Little(Bytes, 39, 1);
    }
    // The neighbours' names and disks.
    for (int Text = 0; Text < ((Flags & 1) ? 2 : 0) + ((Flags & 2) ? 2 : 0) && At < Bytes.size(); ++Text)
      At = Bytes.find('\0', At) == std::string::npos ? Bytes.size() : Bytes.find('\0', At) + 1;
    for (uint32_t I = 0, N = Little(Bytes, 26, 2); I < N && Holds(Bytes, At, 8); ++I, At += 8 + FolderReserve)
      L.Folders.push_back(At);
    At = Little(Bytes, 16, 4);
    for (uint32_t I = 0, N = Little(Bytes, 28, 2); I < N && Holds(Bytes, At, 17); ++I) {
      L.Files.push_back(At);
      const size_t End = Bytes.find('\0', At + 16);
      if (End == std::string::npos) break;
      At = End + 1;
    }
    for (size_t Folder : L.Folders) {
      At = Little(Bytes, Folder, 4);
      for (uint32_t I = 0, N = Little(Bytes, Folder + 4, 2); I < N && Holds(Bytes, At, 8); ++I) {
        L.Blocks.push_back(At);
        At += 8 + DataReserve + Little(Bytes, At + 4, 2);
      }
    }
    return L;
  }
};

// The mutations: random bytes and bits, the fields of the records found set to edge values or
// moved a little, unsafe pieces put into names, cuts, insertions, copies of ranges and of whole
// records; most mutants are then sealed, so that the changes reach past the headers' checksums.
class TMutator {
 public:
  TMutator(uint32_t Seed, const TFormat& Format) : FRandom(Seed), FFormat(Format) {
    for (uint32_t V : Format.OwnEdgeValues()) FEdgeValues.push_back(V);
  }

  // Which of Count archives to mutate.
  size_t Member(size_t Count) { return Below(Count); }

  std::string Mutate(std::string Bytes) {
    const int Steps = 1 + Below(4);
    for (int I = 0; I < Steps && !Bytes.empty(); ++I) Step(Bytes);
    if (Below(4) != 0) FFormat.Seal(Bytes);
    return Bytes;
  }

 private:
  uint32_t Below(size_t N) { return N == 0 ? 0 : FRandom() % N; }

  uint32_t EdgeValue() { return FEdgeValues[Below(FEdgeValues.size())]; }

  // Octal digits filling the field but its last byte, or the base-256 form when they do not fit.
  static void PutOctal(std::string& Bytes, const TField& F, uint64_t Value) {
    const int Digits = F.Width - 1;
    if (Digits >= 22 || (Value >> (3 * Digits)) == 0) {
      for (int I = Digits - 1; I >= 0; --I, Value >>= 3) Bytes[F.At + I] = static_cast<char>('0' + (Value & 7));
      Bytes[F.At + Digits] = '\0';
      return;
    }
    Bytes[F.At] = '\x80';
    for (int I = F.Width - 1; I >= 1; --I, Value >>= 8) Bytes[F.At + I] = static_cast<char>(Value & 0xFF);
  }

  static uint64_t OctalValue(const std::string& Bytes, const TField& F) {
    uint64_t Value = 0;
    for (int I = 0; I < F.Width && Bytes[F.At + I] >= '0' && Bytes[F.At + I] <= '7'; ++I)
      Value = Value * 8 + (Bytes[F.At + I] - '0');
    return Value;
  }

  void MutateField(std::string& Bytes) {
    const std::vector<TField> Fields = FFormat.Fields(Bytes);
    if (Fields.empty()) return;
    const TField F = Fields[Below(Fields.size())];
    // Small moves of a value are as telling as edge values.
    const bool Move = Below(2) == 0;
    const int Delta = static_cast<int>(Below(65)) - 32;
    if (F.Octal) {
      const uint64_t Value = Move ? OctalValue(Bytes, F) + Delta : Below(3) == 0 ? ~uint64_t(0) >> Below(64) : EdgeValue();
      PutOctal(Bytes, F, Value);
    } else {
      PutLittle(Bytes, F.At, Move ? Little(Bytes, F.At, F.Width) + Delta : EdgeValue(), F.Width);
    }
  }

  // Characters that names must be safe against, put into a stored name.
  void MutateName(std::string& Bytes) {
    const std::vector<TSpan> Names = FFormat.Names(Bytes);
    if (Names.empty()) return;
    const TSpan Name = Names[Below(Names.size())];
    static const char* const Pieces[] = {"../", "..\\", "/", "\\", ":", "C:", "\\\\", "*", "?", ".", " ",
                                         "\x01", "con", "\xC3\xA9", "\xE2\x82", "//", "/.."};
    const std::string Piece = Pieces[Below(std::size(Pieces))];
    const size_t P = Name.At + Below(Name.Size);
    const size_t Room = Name.At + Name.Size - P;
    Bytes.replace(P, std::min(Piece.size(), Room), Piece.substr(0, Room));
  }

  // A whole record again, before another one or over it: headers met twice.
  void CopyRecord(std::string& Bytes) {
    const std::vector<TSpan> Records = FFormat.Records(Bytes);
    if (Records.empty()) return;
    const TSpan From = Records[Below(Records.size())], To = Records[Below(Records.size())];
    const std::string Copy = Bytes.substr(From.At, std::min<size_t>(From.Size, 64 * 1024));
    if (Below(2) == 0 && Copy.size() <= To.Size)
      Bytes.replace(To.At, Copy.size(), Copy);
    else
      Bytes.insert(To.At, Copy);
  }

  void Step(std::string& Bytes) {
    const size_t Size = Bytes.size();
    switch (Below(11)) {
      case 0:
        Bytes[Below(Size)] ^= static_cast<char>(1 << Below(8));
        break;
      case 1:
        Bytes[Below(Size)] = "\x00\xFF\x7F\x80"[Below(4)];
        break;
      case 2:
      case 3:
      case 4:
        MutateField(Bytes);
        break;
      case 5:
        MutateName(Bytes);
        break;
      case 6:
        Bytes.resize(Below(Size));
        break;
      case 7: {
        const size_t At = Below(Size), Count = 1 + Below(64);
        std::string Inserted;
        for (size_t I = 0; I < Count; ++I) Inserted += static_cast<char>(Below(256));
        Bytes.insert(At, Inserted);
        break;
      }
      case 8:
        Bytes.erase(Below(Size), 1 + Below(64));
        break;
      case 9: {
        // A range copied elsewhere: data that points into other data.
        const size_t From = Below(Size), Count = 1 + Below(std::min<size_t>(Size - From, 4096));
        Bytes.insert(Below(Size), Bytes.substr(From, Count));
        break;
      }
      case 10:
        CopyRecord(Bytes);
        break;
    }
  }

  std::mt19937 FRandom;
  const TFormat& FFormat;
  std::vector<uint32_t> FEdgeValues = {0,      1,      2,          0x7F,       0x80,       0xFF,      0x100,
                                       0x7FFF, 0x8000, 0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000,
                                       0xFFFFFFFE, 0xFFFFFFFF};
};

std::unique_ptr<TFormat> FormatNamed(const std::string& Name) {
  if (Name == "ZIP") return std::make_unique<TZipFormat>();
  if (Name == "TAR") return std::make_unique<TTarFormat>();
  if (Name == "CAB") return std::make_unique<TCabFormat>();
  return nullptr;
}

// Names directly in Folder, sorted.
std::vector<std::wstring> NamesIn(const std::wstring& Folder) {
  std::vector<std::wstring> Names;
  WIN32_FIND_DATAW Data;
  HANDLE Find = FindFirstFileW((Folder + L"\\*").c_str(), &Data);
  if (Find == INVALID_HANDLE_VALUE) return Names;
  do {
    const std::wstring Name = Data.cFileName;
    if (Name != L"." && Name != L"..") Names.push_back(Name);
  } while (FindNextFileW(Find, &Data));
  FindClose(Find);
  std::sort(Names.begin(), Names.end());
  return Names;
}

// The files below Root and their bytes.
struct TOutput {
  int Files = 0;
  int64_t Bytes = 0;
};

TOutput OutputBelow(const std::string& Root) {
  TOutput Output;
  std::vector<std::wstring> Folders = {LongPathForm(AnsiToWide(Root))};
  for (size_t I = 0; I < Folders.size(); ++I) {
    WIN32_FIND_DATAW Data;
    HANDLE Find = FindFirstFileW((Folders[I] + L"\\*").c_str(), &Data);
    if (Find == INVALID_HANDLE_VALUE) continue;
    do {
      const std::wstring Name = Data.cFileName;
      if (Name == L"." || Name == L"..") continue;
      if (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        Folders.push_back(Folders[I] + L"\\" + Name);
      } else {
        ++Output.Files;
        Output.Bytes += int64_t(Data.nFileSizeHigh) << 32 | Data.nFileSizeLow;
      }
    } while (FindNextFileW(Find, &Data));
    FindClose(Find);
  }
  return Output;
}

SIZE_T MemoryHeld() {
  PROCESS_MEMORY_COUNTERS Counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &Counters, sizeof(Counters));
  return Counters.PagefileUsage;
}

// A failure message with the archive's own name and its entries' quoted names taken out, so
// that alike ones count together; of its lines (one per entry left out) each kind once.
std::string MessageKind(const std::string& Message, const std::string& Archive) {
  std::vector<std::string> Kinds;
  for (size_t Start = 0; Start < Message.size();) {
    const size_t End = std::min(Message.find('\n', Start), Message.size());
    std::string Line = Message.substr(Start, End - Start);
    Start = End + 1;
    for (size_t P; (P = Line.find(Archive)) != std::string::npos;) Line.replace(P, Archive.size(), "ARCHIVE");
    for (size_t Open = Line.find('"'); Open != std::string::npos; Open = Line.find('"', Open + 6)) {
      const size_t Close = Line.find('"', Open + 1);
      if (Close == std::string::npos) break;
      Line.replace(Open, Close - Open + 1, "\"NAME\"");
    }
    for (char& C : Line)
      if (C >= '0' && C <= '9') C = '#';
    if (std::find(Kinds.begin(), Kinds.end(), Line) == Kinds.end()) Kinds.push_back(Line);
  }
  std::string Kind;
  for (const std::string& Line : Kinds) Kind += (Kind.empty() ? "" : " | ") + Line;
  return Kind.substr(0, 300);
}

// The counts of this process, written out now and then so that a hang or a crash keeps them.
struct TTally {
  int Runs = 0;
  std::map<std::string, int> Findings, Results, Failures;
  int64_t LargestOutput = 0;

  // One line per count, summed over restarts by the script.
  void Write() const {
    std::string Summary = "runs\t" + std::to_string(Runs) + "\nlargest-output\t" + std::to_string(LargestOutput) + "\n";
    for (const auto& [Kind, Count] : Findings) Summary += "finding " + Kind + "\t" + std::to_string(Count) + "\n";
    for (const auto& [Name, Count] : Results) Summary += "result " + Name + "\t" + std::to_string(Count) + "\n";
    for (const auto& [Kind, Count] : Failures) Summary += "failure " + Kind + "\t" + std::to_string(Count) + "\n";
    EnterCriticalSection(&DialogLock);
    for (const auto& [Kind, Count] : Dialogs) {
      std::string OneLine = Kind;
      for (char& C : OneLine)
        if (C == '\n' || C == '\t' || C == '\r') C = ' ';
      Summary += "dialog " + OneLine + "\t" + std::to_string(Count) + "\n";
    }
    LeaveCriticalSection(&DialogLock);
    WriteFileBytes(WorkFolder + "\\summary-" + std::to_string(GetCurrentProcessId()) + ".txt", Summary);
  }
};

constexpr int SummaryEveryRuns = 200;

// Three folders above the target, each of which must hold only what is named here, and the
// target holding one older file; the drive root must stay as it was.
class TBox {
 public:
  TBox()
      : FBox(WorkFolder + "\\box"),
        FMid(FBox + "\\a"),
        FInner(FMid + "\\b"),
        FTarget(FInner + "\\out"),
        FRootBefore(NamesIn(L"C:")) {
    Make();
  }

  const std::string& Target() const { return FTarget; }
  // The one that is unpacked.
  std::string Archive() const { return FInner + "\\" + FNames.front(); }
  std::string Older() const { return FTarget + "\\" + OlderName; }

  // A fresh target holding the older file, beside the archives.
  void Prepare(const TArchives& Archives) {
    for (const std::string& Name : FNames)
      if (std::find(Archives.Names.begin(), Archives.Names.end(), Name) == Archives.Names.end())
        DeleteFileA((FInner + "\\" + Name).c_str());
    FNames = Archives.Names;
    for (size_t I = 0; I < FNames.size(); ++I) WriteFileBytes(FInner + "\\" + FNames[I], Archives.Bytes[I]);
    RemoveTree(FTarget);
    CreateDirectoryA(FTarget.c_str(), nullptr);
    WriteFileBytes(Older(), OlderContent);
  }

  // Whether the archives are as Prepare wrote them.
  bool Unchanged(const TArchives& Archives) const {
    for (size_t I = 0; I < FNames.size(); ++I)
      if (ReadWholeFile(FInner + "\\" + FNames[I]) != Archives.Bytes[I]) return false;
    return true;
  }

  // What the run wrote where it must not, as paths.
  std::string Outside() const {
    std::string Found;
    std::vector<std::wstring> InInner = {L"out"};
    for (const std::string& Name : FNames) InInner.push_back(AnsiToWide(Name));
    const std::vector<std::pair<std::string, std::vector<std::wstring>>> Watched = {
        {FBox, {L"a"}}, {FMid, {L"b"}}, {FInner, InInner}};
    for (const auto& [Folder, Expected] : Watched)
      for (const std::wstring& Name : NamesIn(AnsiToWide(Folder)))
        if (std::find(Expected.begin(), Expected.end(), Name) == Expected.end())
          Found += " " + Folder + "\\" + WideToAnsi(Name);
    for (const std::wstring& Name : NamesIn(L"C:"))
      if (!std::binary_search(FRootBefore.begin(), FRootBefore.end(), Name)) Found += " C:\\" + WideToAnsi(Name);
    return Found;
  }

  void Make() {
    RemoveTree(FBox);
    for (const std::string& Folder : {FBox, FMid, FInner}) CreateDirectoryA(Folder.c_str(), nullptr);
  }

  void Remove() { RemoveTree(FBox); }

 private:
  const std::string FBox, FMid, FInner, FTarget;
  const std::vector<std::wstring> FRootBefore;
  std::vector<std::string> FNames;  // of the archives in place
};

// One unpack of Archive into Target through the plug-in: its result's name, and the failure's
// message kind.
class TUnpacker {
 public:
  TUnpacker(const std::string& LibraryPath, const char* Type)
      : FLibrary(LibraryPath),
        FPlugIn(FLibrary.FindPlugIn(Type)),
        FProcess(reinterpret_cast<TProcessArchive>(FPlugIn.Function(pfProcessArchive))) {}

  std::pair<std::string, std::string> Run(const std::string& Archive, const std::string& Target) {
    try {
      const int Result = host::Guarded([&] {
        return FProcess(FPlugIn.Info(), HostWindow(), opUnpack, 0, Archive.c_str(), Target.c_str(), "\0", 0, nullptr);
      });
      return {ResultName(Result), ""};
    } catch (const EPlugInFailure& E) {
      return {"failure", MessageKind(E.what(), Archive)};
    }
  }

 private:
  TPdlLibrary FLibrary;
  THostPlugIn FPlugIn;
  TProcessArchive FProcess;
};

// A seed archive, or the archives of a folder in the order of their names.
TArchives SeedAt(const std::string& Path) {
  TArchives Seed;
  Seed.Seed = Path;
  if (!(GetFileAttributesA(Path.c_str()) & FILE_ATTRIBUTE_DIRECTORY)) {
    Seed.Names = {"in." + Extension};
    Seed.Bytes = {ReadWholeFile(Path)};
    return Seed;
  }
  for (const std::wstring& Name : NamesIn(AnsiToWide(Path))) {
    Seed.Names.push_back(WideToAnsi(Name));
    Seed.Bytes.push_back(ReadWholeFile(Path + "\\" + Seed.Names.back()));
  }
  return Seed;
}

}  // namespace

int main(int Argc, char** Argv) {
  std::unique_ptr<TFormat> Format = Argc >= 7 ? FormatNamed(Argv[1]) : nullptr;
  if (!Format) {
    std::fprintf(stderr,
                 "usage: archivefuzz ZIP|TAR|CAB MOLBEK.PDL WORK-FOLDER RANDOM-SEED SECONDS SEED-ARCHIVE|SEED-FOLDER...\n");
    return 64;
  }
  Extension = Argv[1];
  std::transform(Extension.begin(), Extension.end(), Extension.begin(), ::tolower);
  WorkFolder = Argv[3];
  const uint32_t RandomSeed = static_cast<uint32_t>(std::strtoul(Argv[4], nullptr, 10));
  const ULONGLONG Seconds = std::strtoull(Argv[5], nullptr, 10);
  std::vector<TArchives> Seeds;
  for (int I = 6; I < Argc; ++I) Seeds.push_back(SeedAt(Argv[I]));

  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(ReportCrash);
  InitializeCriticalSection(&DialogLock);
  TUnpacker Unpacker(Argv[2], Format->PlugIn());
  CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
  CreateThread(nullptr, 0, DialogAnswerer, nullptr, 0, nullptr);
  TBox Box;

  // What each seed gives unmutated: a mutant that passes with fewer files may have lost one.
  std::vector<int> SeedFiles;
  for (const TArchives& Seed : Seeds) {
    Box.Prepare(Seed);
    Unpacker.Run(Box.Archive(), Box.Target());
    SeedFiles.push_back(OutputBelow(Box.Target()).Files);
  }
  SIZE_T MemoryLimit = MemoryHeld() + LargeMemoryGrowth;

  TMutator Mutator(RandomSeed, *Format);
  TTally Tally;
  const ULONGLONG End = GetTickCount64() + Seconds * 1000;
  while (GetTickCount64() < End) {
    const size_t SeedNo = Tally.Runs % Seeds.size();
    TArchives Mutant = Seeds[SeedNo];
    Mutant.Mutated = Mutator.Member(Mutant.Names.size());
    Mutant.Bytes[Mutant.Mutated] = Mutator.Mutate(Mutant.Bytes[Mutant.Mutated]);
    WriteFileBytes(WorkFolder + "\\current." + Extension, Mutant.Bytes[Mutant.Mutated]);
    WriteFileBytes(WorkFolder + "\\current.txt", Mutant.Names[Mutant.Mutated] + " of " + Mutant.Seed);
    Box.Prepare(Mutant);
    ++Tally.Runs;
    RunStarted = GetTickCount64();
    const auto [Result, Failure] = Unpacker.Run(Box.Archive(), Box.Target());
    RunStarted = 0;
    ++Tally.Results[Result];
    if (!Failure.empty()) ++Tally.Failures[Failure];

    auto Found = [&](const std::string& Kind, const std::string& What) {
      ++Tally.Findings[Kind];
      KeepFinding(Kind, Mutant, What);
    };
    if (const std::string Outside = Box.Outside(); !Outside.empty()) {
      Found("escape", Outside);
      Box.Make();
    }
    if (ReadWholeFile(Box.Older()) != OlderContent) Found("older-file-changed", Result + " " + Failure);
    if (!Box.Unchanged(Mutant)) Found("archive-changed", Result);
    const TOutput Output = OutputBelow(Box.Target());
    Tally.LargestOutput = std::max(Tally.LargestOutput, Output.Bytes);
    if (Output.Bytes > LargeOutputBytes) Found("large", std::to_string(Output.Bytes) + " bytes");
    // The older file counts in the output, as it did in the seed's.
    if (Result == "prOk" && Output.Files < SeedFiles[SeedNo] && Tally.Findings["ok-with-fewer-files"] < FewerFilesKept)
      Found("ok-with-fewer-files",
            std::to_string(Output.Files) + " of the seed's " + std::to_string(SeedFiles[SeedNo]) + " files");
    if (const SIZE_T Held = MemoryHeld(); Held > MemoryLimit) {
      Found("memory", std::to_string(Held / 1024 / 1024) + " MB held");
      MemoryLimit = Held + LargeMemoryGrowth;
    }
    if (Tally.Runs % SummaryEveryRuns == 0) Tally.Write();
  }
  Box.Remove();
  Tally.Write();
  ExitProcess(0);
}
