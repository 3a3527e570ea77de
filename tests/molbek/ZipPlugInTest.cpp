// The ZIP plug-in's unpack as the host calls it: progress reports, the password dialog and the
// overwrite question driven as a user would, cancelling, and failures.
#include <gtest/gtest.h>


#include "HostWindow.h"
#include "LongPaths.h"
#include "PdlLibrary.h"
#include "PlugInRun.h"
#include "SharedFixtures.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "ZipTestArchives.h"

namespace {

int Unpack(const std::string& Archive, const std::string& Folder) { return RunPlugIn("ZIP", opUnpack, Archive, Folder); }

HWND ChildOfClass(HWND Parent, const char* Class) {
  struct TSearch {
    const char* Class;
    HWND Found;
  } Search{Class, nullptr};
  EnumChildWindows(
      Parent,
      [](HWND Child, LPARAM Param) WINAPI -> BOOL {
        auto* S = reinterpret_cast<TSearch*>(Param);
        if (_stricmp(WindowClass(Child).c_str(), S->Class) == 0) S->Found = Child;
        return S->Found ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&Search));
  return Search.Found;
}

bool IsPasswordDialog(HWND W) { return WindowText(W) == "Password"; }

// What one showing of the password dialog looked like, and how it was answered.
struct TPrompt {
  std::string ShownText;  // the edit's text when it appeared
  bool Masked = false;
  bool OwnedByHost = false;
  std::string Labels;
};

// Counts the hidings of the windows of one thread while it lives. The password dialog is one
// window shown again for each prompt: between two showings it may never be seen hidden.
class THideCounter {
 public:
  explicit THideCounter(HWND Wnd) : FHook(SetWindowsHookExA(WH_CALLWNDPROC, Count, nullptr, GetWindowThreadProcessId(Wnd, nullptr))) {}
  ~THideCounter() { UnhookWindowsHookEx(FHook); }
  THideCounter(const THideCounter&) = delete;
  THideCounter& operator=(const THideCounter&) = delete;
  static LONG Hides() { return FHides; }

 private:
  static LRESULT CALLBACK Count(int Code, WPARAM WParam, LPARAM LParam) {
    const auto* Msg = reinterpret_cast<const CWPSTRUCT*>(LParam);
    if (Code == HC_ACTION && Msg->message == WM_SHOWWINDOW && !Msg->wParam) InterlockedIncrement(&FHides);
    return CallNextHookEx(nullptr, Code, WParam, LParam);
  }
  static inline volatile LONG FHides = 0;
  HHOOK FHook;
};

// Answers each password prompt in turn: a text to type and OK, or nullptr for Cancel.
class TPromptAnswers {
 public:
  explicit TPromptAnswers(std::vector<const char*> Answers) : FAnswers(std::move(Answers)) { Next(); }
  ~TPromptAnswers() {
    if (FDriver) FDriver->Join();
  }
  std::vector<TPrompt> Prompts;

 private:
  void Next() {
    if (FAsked == FAnswers.size()) return;
    FDriver = std::make_unique<TWindowDriver>(IsPasswordDialog, [this](HWND W) { Answer(W); });
  }
  void Answer(HWND W) {
    HWND Edit = ChildOfClass(W, "Edit");
    Prompts.push_back({WindowText(Edit), SendMessageA(Edit, EM_GETPASSWORDCHAR, 0, 0) == '*',
                       GetWindow(W, GW_OWNER) == HostWindow(), DialogStaticText(W)});
    const char* Text = FAnswers[FAsked++];
    THideCounter Counter(W);
    const LONG HidesBefore = THideCounter::Hides();
    if (Text) {
      SendMessageA(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text));
      ClickButton(W, "OK");
    } else {
      PostMessageA(Edit, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    // Waits for the window to go, so that the next driver finds the next showing.
    while (IsWindow(W) && THideCounter::Hides() == HidesBefore) Sleep(10);
    Next();
  }
  std::vector<const char*> FAnswers;
  size_t FAsked = 0;
  std::unique_ptr<TWindowDriver> FDriver;
};

}  // namespace

TEST(ZipPlugIn, UnpackReportsStartEnginePercentagesAndEnd) {
  TScratchDir Scratch;
  const std::string Big(40000, 'b');
  const std::string Archive = Scratch.WriteFile("a.zip", RawArchive({Stored("d/", ""), Stored("d/big", Big), Stored("small", "s")}));
  const std::string Out = Scratch / "out";
  ASSERT_EQ(Unpack(Archive, Out), prOk);
  EXPECT_EQ(ReadWholeFile(Out + "\\d\\big"), Big);
  EXPECT_EQ(ReadWholeFile(Out + "\\small"), "s");
  // 16000-byte blocks of 40001 bytes; the engine's 100 goes out as 99.
  EXPECT_EQ(Positions(), (std::vector<int>{0, 40, 80, 99, 99, 100}));
  EXPECT_EQ(Reports.front().Caption + "|" + Reports.front().FileName + "|" + Reports.front().FromName + "|" +
                Reports.front().ToName,
            "ZIP Unpacking...|" + Archive + "|" + Archive + "|" + Out);
  EXPECT_EQ(Reports[1].Caption + "|" + Reports[1].FileName + "|" + Reports[1].FromName + "|" + Reports[1].ToName,
            "ZIP unpacking...|" + Out + "\\d\\big|" + Archive + "|" + Out);
  EXPECT_EQ(Reports.back().Caption, "ZIP Unpacking...");
}

TEST(ZipPlugIn, NeitherOperationBitDoesNothing) {
  TScratchDir Scratch;
  EXPECT_EQ(RunPlugIn("ZIP", 0, Scratch / "none.zip", Scratch / "out"), prOk);
  EXPECT_TRUE(Reports.empty());
  EXPECT_FALSE(DirectoryExists(Scratch / "out"));
}

TEST(ZipPlugIn, OnePromptServesAnArchiveOfOnePassword) {
  TScratchDir Scratch;
  const std::string Archive = Scratch.WriteFile(
      "e.zip", RawArchive({EncryptedEntry("a", "one", "pw"), EncryptedEntry("b", "two", "pw"), EncryptedEntry("c", "three", "pw")}));
  TPromptAnswers Answers({"wrong", "pw"});
  ASSERT_EQ(Unpack(Archive, Scratch / "out"), prOk);
  ASSERT_EQ(Answers.Prompts.size(), 2u);
  const TPrompt& First = Answers.Prompts[0];
  EXPECT_TRUE(First.Masked);
  EXPECT_TRUE(First.OwnedByHost);
  EXPECT_EQ(First.Labels, "Archive encrypted. For unpacking enter password:\nPassword:");
  EXPECT_EQ(First.ShownText, "");
  EXPECT_EQ(Answers.Prompts[1].ShownText, "wrong");  // the last text typed, still masked
  EXPECT_EQ(ReadWholeFile(Scratch / "out\\a") + ReadWholeFile(Scratch / "out\\c"), "onethree");
}

TEST(ZipPlugIn, CancelledPromptKeepsWhatWasWrittenAndAnswersCancelled) {
  TScratchDir Scratch;
  const std::string Archive = Scratch.WriteFile(
      "e.zip", RawArchive({EncryptedEntry("a", "1", "pw"), EncryptedEntry("b", "2", "other"), EncryptedEntry("c", "3", "other"),
                           EncryptedEntry("d", "4", "other"), EncryptedEntry("e", "5", "other")}));
  TPromptAnswers Answers({"pw", nullptr});
  EXPECT_EQ(Unpack(Archive, Scratch / "out"), prCancelled);
  EXPECT_EQ(Answers.Prompts.size(), 2u);
  EXPECT_EQ(ReadWholeFile(Scratch / "out\\a"), "1");
  for (const char* Name : {"b", "c", "d", "e"}) EXPECT_FALSE(FileExists(Scratch / "out\\" + std::string(Name))) << Name;
}

TEST(ZipPlugIn, HostCancelStopsAtTheNextEntry) {
  TScratchDir Scratch;
  const std::string Archive =
      Scratch.WriteFile("a.zip", RawArchive({Stored("a", std::string(20000, 'a')), Stored("b", "b"), Stored("c", "c")}));
  CancelAtReport = 2;  // the first report during the run
  EXPECT_EQ(Unpack(Archive, Scratch / "out"), prCancelled);
  CancelAtReport = 0;
  EXPECT_TRUE(FileExists(Scratch / "out\\a"));
  EXPECT_FALSE(FileExists(Scratch / "out\\c"));
}

TEST(ZipPlugIn, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes) {
  for (const char* Answer : {"Yes", "No", "Yes read-only"}) {
    TScratchDir Scratch;
    const std::string Archive = Scratch.WriteFile("a.zip", RawArchive({Stored("x.txt", "new")}));
    Scratch.WriteFile("out\\x.txt", "old");
    // A read-only file is replaced too once the user says so.
    if (std::string(Answer).ends_with("read-only")) SetFileAttributesA((Scratch / "out\\x.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    HWND Owner = nullptr;
    std::string Text;
    TWindowDriver Driver([](HWND W) { return WindowText(W) == "File Exists Alert"; },
                         [&](HWND W) {
                           Owner = GetWindow(W, GW_OWNER);
                           Text = DialogStaticText(W);
                           ClickButton(W, std::string(Answer).substr(0, std::string(Answer).find(' ')));
                         });
    EXPECT_EQ(Unpack(Archive, Scratch / "out"), prOk);
    ASSERT_TRUE(Driver.Join());
    EXPECT_EQ(Owner, HostWindow());
    EXPECT_EQ(Text, "Replace existing file x.txt?");
    EXPECT_EQ(ReadWholeFile(Scratch / "out\\x.txt"), Answer[0] == 'Y' ? "new" : "old");
  }
}

TEST(ZipPlugIn, FailuresReachTheHostWithAClearMessage) {
  TScratchDir Scratch;
  TEntrySpec Damaged = Stored("damaged.txt", "data");
  Damaged.Crc = 0x12345678;
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Message;
  };
  TEntrySpec Lzma = Stored("lzma.txt", "data");
  Lzma.Method = 14;
  TEntrySpec Bzip2 = Stored("b.bz", "data");
  Bzip2.Method = 12;
  TEntrySpec Aes = Stored("secret.txt", "data");
  Aes.Method = 99;
  Aes.Flags = 1;
  TEntrySpec Huge = Stored("huge.bin", "data");
  Huge.UncompressedSize = 0x80000000;
  const TEntrySpec First = Stored("first", "1"), Second = Stored("second", "2");
  const std::string Locals = RawLocal(First) + First.Data + RawLocal(Second) + Second.Data;
  const std::string Central = RawCentral(First, 0) + RawCentral(Second, uint32_t(RawLocal(First).size() + 1));
  const auto Size = uint32_t(Central.size()), Offset = uint32_t(Locals.size());
  // A ZIP64 end record (56 bytes, the real counts) and its locator before the marked end record.
  const std::string Zip64 = LE32(0x06064B50) + std::string(8, '\0') + LE16(45) + LE16(45) + std::string(8, '\0') +
                            LE32(2) + LE32(0) + LE32(2) + LE32(0) + LE32(Size) + LE32(0) + LE32(Offset) + LE32(0) +
                            LE32(0x07064B50) + LE32(0) + LE32(Offset + Size) + LE32(0) + LE32(1);
  TEntrySpec Descriptor = Stored("streamed", "hello");
  Descriptor.Flags = 8;
  std::string Streamed = RawArchive({First, Descriptor});
  Streamed.replace(RawLocal(First).size() + 1 + 14, 12, std::string(12, '\0'));  // CRC and sizes
  const TCase Cases[] = {
      {"damaged", RawArchive({Stored("first", "1"), Damaged, Lzma, Stored("con", "c")}),
       "were left out:\n\"damaged.txt\" (damaged: its data does not match its size and CRC)\n"
       "\"lzma.txt\" (LZMA (method 14), which this plug-in does not read)\n"
       "\"con\" (its name cannot be written below the target folder)"},
      // The second central record is overwritten: the directory stops after the first.
      {"short-directory", Locals + RawCentral(First, 0) + std::string(Size - RawCentral(First, 0).size(), 'x') + RawEnd(2, Size, Offset),
       "it ends after 1 of its 2 entries"},
      {"zip64", Locals + Central + Zip64 + RawEnd(0xFFFF, Size, 0xFFFFFFFF), "is in the ZIP64 form"},
      // Without an end record the local headers are scanned: what is whole comes out.
      {"cut", RawArchive({Stored("first", "1"), Stored("second", std::string(5000, 's'))}).substr(0, 200),
       "\"second\" (its local header is missing or damaged, or its data runs past the end of the entries)"},
      {"cut-before-directory", Locals, "The directory of"},
      {"one entry before the cut", Locals.substr(0, RawLocal(First).size() + 1),
       "is missing or damaged: 1 entry was found by its own header, and any after the damage are missing."},
      {"no-archive", std::string(100, 'x'), "is not a ZIP archive"},
      // Streamed, cut before its directory: the sizes of "streamed" followed its data.
      {"cut-streamed", Streamed.substr(0, Streamed.find("PK\x01\x02")), "1 entry of"},
      // Each entry left out is named with a reason the user can act on.
      {"bzip2", RawArchive({Bzip2, Stored("ok", "1")}), "\"b.bz\" (bzip2 (method 12), which this plug-in does not read)"},
      {"aes", RawArchive({Aes, Stored("ok", "1")}), "\"secret.txt\" (AES encryption, which this plug-in does not read)"},
      {"huge", RawArchive({Huge, Stored("ok", "1")}), "\"huge.bin\" (it passes the 2 GiB limit of this plug-in)"},
      {"nameless", RawArchive({Stored("", "x"), Stored("ok", "1")}), "\"entry 1\" (it has no name)"},
      {"same-windows-name", RawArchive({Stored("ok", "1"), Stored("OK", "2")}),
       "\"OK\" (on Windows its name is that of \"ok\", written before it)"},
      {"long-name", RawArchive({Stored(std::string(256, 'L'), "x"), Stored("ok", "1")}),
       "\" (a name in its path is longer than the 255 characters a Windows name may have)"},
      // A file stands where a later entry needs a folder: that entry alone is passed by.
      {"file-for-folder", RawArchive({Stored("a", "file a"), Stored("a/b.txt", "inside"), Stored("last", "L")}),
       "1 entry of"},
  };
  for (const auto& C : Cases) {
    const std::string Archive = Scratch.WriteFile(std::string(C.Name) + ".zip", C.Bytes);
    const std::string Message = FailureMessage<EPlugInFailure>([&] { Unpack(Archive, Scratch / C.Name); });
    EXPECT_NE(Message.find(C.Message), std::string::npos) << C.Name << ": " << Message;
  }
  for (const char* Name : {"bzip2", "aes", "huge", "nameless", "long-name", "same-windows-name"})
    EXPECT_EQ(NamesBelow(Scratch / Name), std::vector<std::string>{"ok"}) << Name;
  EXPECT_EQ(ReadWholeFile(Scratch / "same-windows-name\\ok"), "1");
  EXPECT_EQ(ReadWholeFile(Scratch / "damaged\\first"), "1");
  EXPECT_EQ(ReadWholeFile(Scratch / "short-directory\\first"), "1");
  EXPECT_EQ(ReadWholeFile(Scratch / "cut\\first"), "1");
  EXPECT_FALSE(FileExists(Scratch / "cut\\second")) << "no cut file stands for the entry";
  EXPECT_EQ(ReadWholeFile(Scratch / "cut-streamed\\first"), "1");
  EXPECT_FALSE(FileExists(Scratch / "cut-streamed\\streamed")) << "no empty file stands for the entry";
  EXPECT_EQ(ReadWholeFile(Scratch / "file-for-folder\\a") + ReadWholeFile(Scratch / "file-for-folder\\last"), "file aL");
  EXPECT_EQ(ReadWholeFile(Scratch / "cut-before-directory\\first") + ReadWholeFile(Scratch / "cut-before-directory\\second"), "12");
}

TEST(ZipPlugIn, AnEndRecordCountingTooFewEntriesHidesNone) {
  TScratchDir Scratch;
  std::string Bytes = RawArchive({Stored("a", "1"), Stored("b", "2"), Stored("c", "3")});
  const size_t End = Bytes.size() - 22;
  Bytes.replace(End + 8, 4, LE16(1) + LE16(1));  // entries on this disk and in all
  const std::string Archive = Scratch.WriteFile("low.zip", Bytes);
  ASSERT_EQ(Unpack(Archive, Scratch / "out"), prOk);
  EXPECT_EQ(NamesBelow(Scratch / "out"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ZipPlugIn, HostileArchivesOfTheFixturesEndAsASafeReaderMust) {
  struct TCase {
    const char* Fixture;
    const char* Failure;  // a part of the host's message, or "" for prOk
    const char* File;     // extracted, with its size; nullptr: nothing is
    size_t Size;
  };
  const TCase Cases[] = {
      {"deflate-truncated", "1 entry of", "ok.txt", 24},
      // A match before the entry's first byte is damage, though zeros there would fit the CRC.
      {"deflate-distance-too-far", "\"toofar.txt\" (damaged", "ok.txt", 24},
      {"size-lfh-and-cd-larger-than-file", "1 entry of", "ok.txt", 24},
      {"size-lfh-larger-than-file-cd-ok", "", "big.txt", 290},
      {"eocd-signature-in-comment", "", "real.txt", 44},
      // Links and FIFOs become plain files; nothing points outside.
      {"unix-mode-bits", "", "link-outside", 20},
      // Records that repeat one local header: its data comes out once, the repeats are named.
      {"overlap-same-local-header", "\"bomb1.bin\" (the directory lists it where an earlier entry starts: damaged)",
       "bomb0.bin", 262144},
      // Each entry's data runs on into the next one's: only the last, which overlaps nothing.
      {"overlap-quoted-local-headers", "\"q00.bin\" (its data overlaps another entry's", "q15.bin", 262144},
      {"no-central-directory", "missing or damaged: 3 entries were found", "third.txt", 900},
  };
  for (const auto& C : Cases) {
    TScratchDir Scratch;
    const std::string Archive = SharedFixturePath(std::string("zip-hostile/") + C.Fixture + ".zip");
    std::string Message;
    if (*C.Failure)
      Message = FailureMessage<EPlugInFailure>([&] { Unpack(Archive, Scratch / "out"); });
    else
      EXPECT_EQ(Unpack(Archive, Scratch / "out"), prOk) << C.Fixture;
    EXPECT_NE(Message.find(C.Failure), std::string::npos) << C.Fixture << ": " << Message;
    if (C.File)
      EXPECT_EQ(ReadWholeFile(Scratch / "out\\" + std::string(C.File)).size(), C.Size) << C.Fixture;
    else
      EXPECT_FALSE(DirectoryExists(Scratch / "out")) << C.Fixture;
  }
}

TEST(ZipPlugIn, AWrongPasswordAtEveryPromptFailsNamingTheEntry) {
  TScratchDir Scratch;
  const std::string Archive =
      Scratch.WriteFile("e.zip", RawArchive({EncryptedEntry("locked", "1", "pw"), Stored("open", "2")}));
  // The same wrong text twice: the second time the entry is passed by.
  TPromptAnswers Answers({"wrong", "wrong"});
  const std::string Message = FailureMessage<EPlugInFailure>([&] { Unpack(Archive, Scratch / "out"); });
  EXPECT_NE(Message.find("\"locked\" (the password did not fit)"), std::string::npos) << Message;
  EXPECT_FALSE(FileExists(Scratch / "out\\locked"));
  EXPECT_EQ(ReadWholeFile(Scratch / "out\\open"), "2");
}

// Bytes in front whose offsets were never corrected: the directory is found where the end
// record's position says, every offset moves with it, and the archive reads as intact.
TEST(ZipPlugIn, ArchivesWithBytesInFrontUnpackAsIntact) {
  TEntrySpec ReadOnly = Stored("docs/ro.txt", "kept");
  ReadOnly.ExternalAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
  const std::string Plain = RawArchive({Stored("docs/", ""), ReadOnly, Stored("b.txt", "bee")});
  struct TCase {
    const char* Name;
    std::string Bytes;
  };
  const TCase Cases[] = {
      {"stub", std::string(5000, 'M') + Plain},
      {"junk-with-a-local-header", "junk" + RawLocal(Stored("fake", "f")) + "f" + Plain},
      {"joined", RawArchive({Stored("first-archive.txt", "first")}) + Plain},
  };
  for (const auto& C : Cases) {
    TScratchDir Scratch;
    const std::string Archive = Scratch.WriteFile(std::string(C.Name) + ".zip", C.Bytes);
    ASSERT_EQ(Unpack(Archive, Scratch / "out"), prOk) << C.Name;
    EXPECT_EQ(NamesBelow(Scratch / "out"), (std::vector<std::string>{"b.txt", "docs\\", "docs\\ro.txt"})) << C.Name;
    EXPECT_EQ(ReadWholeFile(Scratch / "out\\docs\\ro.txt") + ReadWholeFile(Scratch / "out\\b.txt"), "keptbee") << C.Name;
    // The attributes come from the central directory, which a rebuilt list would not have.
    EXPECT_TRUE(GetFileAttributesA((Scratch / "out\\docs\\ro.txt").c_str()) & FILE_ATTRIBUTE_READONLY) << C.Name;
    SetFileAttributesA((Scratch / "out\\docs\\ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST(ZipPlugIn, AnEndRecordAloneIsAnEmptyArchive) {
  TScratchDir Scratch;
  const std::string Archive = Scratch.WriteFile("empty.zip", RawEnd(0, 0, 0));
  EXPECT_EQ(Unpack(Archive, Scratch / "out"), prOk);
  EXPECT_TRUE(NamesBelow(Scratch / "out").empty());
}

TEST(ZipPlugIn, TheLastPartOfASplitSetNamesThePartsItNeeds) {
  TScratchDir Scratch;
  TEntrySpec OnFirst = Stored("a.txt", "a");
  const std::string Central = RawCentral(OnFirst, 0);
  // Only the central directory is on this part, the third of the set.
  const std::string Bytes = Central + RawEnd(1, static_cast<uint32_t>(Central.size()), 0, {}, 2, 2);
  const std::string Archive = Scratch.WriteFile("set.zip", Bytes);
  const std::string Message = FailureMessage<EPlugInFailure>([&] { Unpack(Archive, Scratch / "out"); });
  EXPECT_EQ(Message, Archive + " is the last part of a split set of 3 parts, which this plug-in does not join; the set "
                               "also needs set.z01 to set.z02");
}

// A colon is no folder's end, as in TAR and CAB: only a whole first component "C:" is a drive;
// "C:g.txt" is one name, which becomes "C_g.txt" rather than another file's "g.txt".
TEST(ZipPlugIn, AColonInANameIsNoFolder) {
  TScratchDir Scratch;
  const std::string Archive =
      Scratch.WriteFile("c.zip", RawArchive({Stored("ab:c.txt", "1"), Stored("d/e:f.txt", "2"), Stored("C:g.txt", "3")}));
  EXPECT_EQ(Unpack(Archive, Scratch / "out"), prOk);
  EXPECT_EQ(NamesBelow(Scratch / "out"), (std::vector<std::string>{"C_g.txt", "ab_c.txt", "d\\", "d\\e_f.txt"}));
}

// DOS names (OEM code page 437) beyond code page 1252 keep their own characters: none of them
// is folded into a lookalike that another entry already wrote.
TEST(ZipPlugIn, OemNamesBeyondTheAnsiPageStayApart) {
  TScratchDir Scratch;
  TEntrySpec Alpha = Stored("\xE0.txt", "alpha"), Omega = Stored("d/\xEA.txt", "omega");
  Alpha.VersionMadeBy = Omega.VersionMadeBy = 0x0014;
  const std::string Archive =
      Scratch.WriteFile("dos.zip", RawArchive({Stored("a.txt", "latin a"), Stored("d/O.txt", "latin O"), Alpha, Omega}));
  // A question would mean that one name was taken for another: it is refused, and shows.
  TMessageBoxAnswer Box("No");
  EXPECT_EQ(Unpack(Archive, Scratch / "out"), prOk);
  EXPECT_FALSE(Box.Join()) << Box.Text;
  const std::wstring Out = AnsiToWide(Scratch / "out");
  EXPECT_EQ(ReadWholeFile(Out + L"\\a.txt") + ReadWholeFile(Out + L"\\d\\O.txt"), "latin alatin O");
  EXPECT_EQ(ReadWholeFile(Out + L"\\\x03B1.txt") + ReadWholeFile(Out + L"\\d\\\x03A9.txt"), "alphaomega");
}
