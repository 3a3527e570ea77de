// The class library's behaviour that the units rely on: sorted string lists and file streams.
#include <gtest/gtest.h>

#include "Classes.h"
#include "LongPaths.h"
#include "TestSupport.h"

namespace {
TStringList SortedOf(std::initializer_list<const char*> Strings) {
  TStringList List;
  List.SetSorted(true);
  for (const char* S : Strings) List.Add(S);
  return List;
}

}  // namespace

TEST(StringList, SortedFindAnswersIndexOrInsertionPoint) {
  TStringList List = SortedOf({"pear", "Apple", "fig"});
  ASSERT_EQ(List.Count(), 3);
  EXPECT_EQ(List[0], "Apple");
  EXPECT_EQ(List[2], "pear");
  struct TFindCase {
    const char* S;
    bool Found;
    int Index;
  };
  const TFindCase Cases[] = {
      {"FIG", true, 1}, {"apple", true, 0}, {"banana", false, 1}, {"zebra", false, 3}, {"", false, 0}};
  for (const TFindCase& C : Cases) {
    int Index = -1;
    EXPECT_EQ(List.Find(C.S, Index), C.Found) << C.S;
    EXPECT_EQ(Index, C.Index) << C.S;
  }
  EXPECT_THROW(List.Insert(0, "x"), EListError);
}

TEST(StringList, SortedDuplicatesFollowThePolicy) {
  TStringList Ignoring = SortedOf({"a", "b"});
  EXPECT_EQ(Ignoring.Add("A"), 0);
  EXPECT_EQ(Ignoring.Count(), 2);

  TStringList Accepting = SortedOf({});
  Accepting.Duplicates = TStringList::dupAccept;
  for (const char* S : {"b", "a", "B"}) Accepting.Add(S);
  EXPECT_EQ(Accepting.Count(), 3);
  int Index = -1;
  EXPECT_TRUE(Accepting.Find("b", Index));
  EXPECT_EQ(Index, 1) << "the first of equal strings";

  TStringList Refusing = SortedOf({"a"});
  Refusing.Duplicates = TStringList::dupError;
  EXPECT_THROW(Refusing.Add("A"), EListError);
}

TEST(StringList, ObjectsTravelWithTheirStrings) {
  int One = 1, Two = 2, Three = 3;
  TStringList List;
  List.AddObject("c", &Three);
  List.AddObject("a", &One);
  List.AddObject("b", &Two);
  List.SetSorted(true);
  EXPECT_EQ(List.Objects(0), &One);
  EXPECT_EQ(List.Objects(2), &Three);
  List.Delete(0);
  EXPECT_EQ(List.Objects(0), &Two);
  EXPECT_EQ(List.IndexOf("C"), 1);
  EXPECT_THROW(List.Objects(2), EListError);
}

TEST(FileStream, ModesAndTheirFailures) {
  TScratchDir Scratch;
  std::string Name = Scratch / "data.bin";
  {
    TFileStream Created(Name, fmCreate);
    Created.WriteBuffer("abcdef", 6);
  }
  {
    TFileStream Reader(Name, fmOpenRead | fmShareDenyWrite);
    char Bytes[6];
    Reader.ReadBuffer(Bytes, 6);
    EXPECT_EQ(std::string(Bytes, 6), "abcdef");
    EXPECT_THROW(Reader.WriteBuffer("x", 1), EWriteError) << "opened for reading only";
    EXPECT_THROW(TFileStream(Name, fmOpenWrite), EFOpenError) << "writers are denied";
    TFileStream SecondReader(Name, fmOpenRead | fmShareDenyNone);
  }
  {
    TFileStream Updater(Name, fmOpenReadWrite);
    Updater.Seek(2, soBeginning);
    Updater.WriteBuffer("XY", 2);
    EXPECT_EQ(Updater.Size(), 6);
  }
  EXPECT_EQ(ReadWholeFile(Name), "abXYef");
  TFileStream(Name, fmCreate);
  EXPECT_EQ(ReadWholeFile(Name), "") << "fmCreate empties an existing file";

  std::string Missing = Scratch / "missing.bin", InMissingFolder = Scratch / "no\\such.bin";
  EXPECT_EQ(FailureMessage<EFOpenError>([&] {
              TFileStream(Missing, fmOpenRead);
            }).rfind("Cannot open file \"" + Missing + "\". ", 0),
            0u);
  EXPECT_EQ(FailureMessage<EFCreateError>([&] {
              TFileStream(InMissingFolder, fmCreate);
            }).rfind("Cannot create file \"" + InMissingFolder + "\". ", 0),
            0u);
}

TEST(FileStream, CreateNewMakesOnlyAFileThatIsNotThere) {
  TScratchDir Scratch;
  const std::string Taken = Scratch.WriteFile("taken.bin", "old");
  struct TCreateCase {
    std::string Name;
    DWORD Error;  // 0: made
  };
  const TCreateCase Cases[] = {
      {Scratch / "new.bin", 0},
      {Taken, ERROR_FILE_EXISTS},
      {Scratch / "no\\such.bin", ERROR_PATH_NOT_FOUND},
  };
  for (const TCreateCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.Error == 0) {
      TFileStream(C.Name, fmCreateNew).WriteBuffer("made", 4);
      EXPECT_EQ(ReadWholeFile(C.Name), "made");
      continue;
    }
    try {
      TFileStream(C.Name, fmCreateNew);
      ADD_FAILURE() << "created";
    } catch (const EFCreateError& Failure) {
      EXPECT_EQ(Failure.ErrorCode, C.Error);
      EXPECT_EQ(Failure.Message().rfind("Cannot create file \"" + C.Name + "\". ", 0), 0u) << Failure.Message();
    }
  }
  EXPECT_EQ(ReadWholeFile(Taken), "old") << "a file that was there stays as it was";
}

TEST(FileStream, TakesOverAHandleTheCallerOpened) {
  TScratchDir Scratch;
  const std::wstring Name = AnsiToWide(Scratch / "opened.bin");
  {
    TFileStream Stream(TFileHandle(OpenFileLong(Name, fmCreateNew)), Name);
    EXPECT_EQ(Stream.FileName(), Scratch / "opened.bin");
    Stream.WriteBuffer("abc", 3);
    EXPECT_EQ(Stream.Size(), 3);
  }
  EXPECT_EQ(ReadWholeFile(Name), "abc");
  EXPECT_TRUE(DeleteFileLong(Name)) << "the stream closed the handle";
}

namespace {
class TCounted : public TObject {
 public:
  TCounted() { ++Alive; }
  ~TCounted() override { --Alive; }
  static int Alive;
};
int TCounted::Alive = 0;
}  // namespace

TEST(StringList, OwnedObjectsAreFreedWithTheirStrings) {
  TCounted::Alive = 0;
  {
    TStringList List = SortedOf({});
    List.AddOwnedObject("b", std::make_unique<TCounted>());
    List.AddOwnedObject("a", std::make_unique<TCounted>());
    List.AddOwnedObject("B", std::make_unique<TCounted>());  // an ignored duplicate
    EXPECT_EQ(List.Count(), 2);
    EXPECT_EQ(TCounted::Alive, 2);
    List.Delete(0);
    EXPECT_EQ(TCounted::Alive, 1);
    int Plain = 0;
    List.AddObject("c", &Plain);
    List.Clear();
  }
  EXPECT_EQ(TCounted::Alive, 0);
}

TEST(StringList, TheCallersComparatorOrdersAndFinds) {
  TStringList List = SortedOf({"b_", "B", "bA", "a"});
  List.SetCompare(CompareTextOrdinal);
  std::vector<std::string> Order;
  for (int I = 0; I < List.Count(); ++I) Order.push_back(List[I]);
  EXPECT_EQ(Order, (std::vector<std::string>{"a", "B", "bA", "b_"})) << "folded ASCII byte order: 'A' < '_'";
  int Index = -1;
  EXPECT_TRUE(List.Find("BA", Index));
  EXPECT_EQ(Index, 2);
}

TEST(StringList, OrdinalComparisonFoldsOnlyAsciiLetters) {
  struct {
    const char* A;
    const char* B;
    int Sign;
  } const Cases[] = {{"abc", "ABC", 0}, {"a", "b", -1}, {"ab", "abc", -1}, {"_", "a", 1}, {"\xE4", "\xC4", 1}, {"", "", 0}};
  for (const auto& Case : Cases) {
    int Result = CompareTextOrdinal(Case.A, Case.B);
    EXPECT_EQ((Result > 0) - (Result < 0), Case.Sign) << Case.A << " / " << Case.B;
  }
}

TEST(Stream, CopyFromMovesExactlyTheCountFromThePosition) {
  TMemoryStream Source, Dest;
  Source.WriteBuffer("abcdef", 6);
  Source.SetPosition(2);
  Dest.CopyFrom(Source, 0);
  EXPECT_EQ(Dest.Size(), 0) << "0 copies nothing";
  EXPECT_EQ(Source.Position(), 2) << "and does not rewind";
  Dest.CopyFrom(Source, 3);
  EXPECT_EQ(std::string(Dest.Bytes().begin(), Dest.Bytes().end()), "cde");
  EXPECT_THROW(Dest.CopyFrom(Source, 2), EReadError) << "one byte is left";
}

TEST(Stream, SystemFailuresRaiseWithTheReason) {
  TScratchDir Scratch;
  std::string Name = Scratch.WriteFile("data.bin", "abc");
  {
    TFileStream Writer(Name, fmOpenWrite);
    char Byte;
    std::string Message = FailureMessage<EReadError>([&] { Writer.Read(&Byte, 1); });
    EXPECT_EQ(Message.rfind("Cannot read from \"" + Name + "\". ", 0), 0u) << Message;
    EXPECT_GT(Message.size(), Name.size() + 22) << "the system's reason follows";
  }
  TFileStream Reader(Name, fmOpenRead);
  std::string Message = FailureMessage<EWriteError>([&] { Reader.Write("x", 1); });
  EXPECT_EQ(Message.rfind("Cannot write to \"" + Name + "\". ", 0), 0u) << Message;
  Message = FailureMessage<EStreamError>([&] { Reader.Seek(-10, soBeginning); });
  EXPECT_EQ(Message.rfind("Cannot seek in \"" + Name + "\". ", 0), 0u) << Message;
  TMemoryStream Memory;
  EXPECT_THROW(Memory.Seek(-1, soBeginning), EStreamError);
}
