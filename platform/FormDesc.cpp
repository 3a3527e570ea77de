// Form descriptions: parsing the text, loading it from the module's resources, reading properties.
#include "FormDesc.h"

#include <cctype>

namespace {
bool IsBlank(char C) { return C == ' ' || C == '\t'; }

bool IsIdentifier(const std::string& S) {
  if (S.empty() || std::isdigit(static_cast<unsigned char>(S[0]))) return false;
  for (char C : S)
    if (!std::isalnum(static_cast<unsigned char>(C)) && C != '_') return false;
  return true;
}

// Splits Text into words; Why is set when a quote is not closed.
std::vector<std::string> SplitWords(const std::string& Text, std::string& Why) {
  std::vector<std::string> Words;
  size_t Pos = 0;
  while (true) {
    while (Pos < Text.size() && IsBlank(Text[Pos])) ++Pos;
    if (Pos == Text.size()) return Words;
    std::string Word;
    if (Text[Pos] != '"') {
      while (Pos < Text.size() && !IsBlank(Text[Pos])) Word += Text[Pos++];
    } else {
      for (++Pos;; ++Pos) {
        if (Pos == Text.size()) {
          Why = "a quoted word is not closed";
          return Words;
        }
        if (Text[Pos] == '"' && (Pos + 1 == Text.size() || Text[Pos + 1] != '"')) break;
        if (Text[Pos] == '"') ++Pos;
        Word += Text[Pos];
      }
      ++Pos;
    }
    Words.push_back(std::move(Word));
  }
}

class TParser {
 public:
  explicit TParser(std::string Source) { FDesc.Source = std::move(Source); }
  TFormDesc Parse(const std::string& Text);

 private:
  void ParseBlockLine(const std::string& Line);
  void ParsePropertyLine(const std::string& Line);
  [[noreturn]] void Fail(const std::string& Why) const { FailFormDesc(FDesc, FLine, Why); }
  TFormDesc FDesc;
  int FLine = 0;
};

TFormDesc TParser::Parse(const std::string& Text) {
  size_t Pos = 0;
  while (Pos <= Text.size()) {
    size_t End = Text.find('\n', Pos);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Pos, End - Pos);
    Pos = End + 1;
    ++FLine;
    while (!Line.empty() && (Line.back() == '\r' || IsBlank(Line.back()))) Line.pop_back();
    size_t First = Line.find_first_not_of(" \t");
    if (First == std::string::npos || Line[First] == '#') continue;
    if (First == 0)
      ParseBlockLine(Line);
    else
      ParsePropertyLine(Line);
  }
  if (FDesc.Blocks.empty()) Fail("the description holds no form");
  return std::move(FDesc);
}

void TParser::ParseBlockLine(const std::string& Line) {
  std::string Why;
  std::vector<std::string> Words = SplitWords(Line, Why);
  if (!Why.empty()) Fail(Why);
  if (Words.size() != 2 || !IsIdentifier(Words[0]) || !IsIdentifier(Words[1]))
    Fail("a block starts with a kind and a name");
  bool IsForm = Words[0] == "form";
  if (IsForm != FDesc.Blocks.empty()) Fail(IsForm ? "a second form" : "the first block must be the form");
  for (const TBlockDesc& Block : FDesc.Blocks)
    if (Block.Name == Words[1]) Fail("the name " + Words[1] + " is taken");
  FDesc.Blocks.push_back({Words[0], Words[1], FLine, {}});
}

void TParser::ParsePropertyLine(const std::string& Line) {
  if (FDesc.Blocks.empty()) Fail("a property before the first block");
  size_t Equals = Line.find('=');
  if (Equals == std::string::npos) Fail("a property line is \"Name = value\"");
  std::string Name = Trim(Line.substr(0, Equals));
  if (!IsIdentifier(Name)) Fail("\"" + Name + "\" is no property name");
  std::string Why;
  std::vector<std::string> Words = SplitWords(Line.substr(Equals + 1), Why);
  if (!Why.empty()) Fail(Why);
  if (Words.empty()) Fail("the property " + Name + " has no value");
  TBlockDesc& Block = FDesc.Blocks.back();
  for (const TPropertyDesc& Property : Block.Properties)
    if (Property.Name == Name) Fail("the property " + Name + " is set twice");
  Block.Properties.push_back({Name, std::move(Words), FLine});
}
}  // namespace

void FailFormDesc(const TFormDesc& Form, int Line, const std::string& Why) {
  throw EFormDescError(Format("Form description %s, line %d: %s", Form.Source.c_str(), Line, Why.c_str()));
}

TFormDesc ParseFormDesc(const std::string& Source, const std::string& Text) { return TParser(Source).Parse(Text); }

HMODULE FormModule() { return ThisModule(); }

TFormDesc LoadFormDesc(const std::string& ResourceName) {
  HMODULE Module = FormModule();
  HRSRC Resource = FindResourceA(Module, ResourceName.c_str(), "FORMDESC");
  HGLOBAL Loaded = Resource ? LoadResource(Module, Resource) : nullptr;
  const void* Data = Loaded ? LockResource(Loaded) : nullptr;
  if (!Data) throw EFormDescError("The form description " + ResourceName + " is missing from the library");
  return ParseFormDesc(ResourceName, std::string(static_cast<const char*>(Data), SizeofResource(Module, Resource)));
}

TPropertyReader::TPropertyReader(const TFormDesc& Form, const TBlockDesc& Block)
    : FForm(Form), FBlock(Block), FRead(Block.Properties.size(), false) {}

const TPropertyDesc* TPropertyReader::Find(const std::string& Name) const {
  for (const TPropertyDesc& Property : FBlock.Properties)
    if (Property.Name == Name) return &Property;
  return nullptr;
}

bool TPropertyReader::Has(const std::string& Name) const { return Find(Name) != nullptr; }

const TPropertyDesc& TPropertyReader::Take(const std::string& Name) {
  const TPropertyDesc* Property = Find(Name);
  if (!Property) Fail(Name, "is required");
  FRead[Property - FBlock.Properties.data()] = true;
  return *Property;
}

void TPropertyReader::Fail(const std::string& Name, const std::string& Why) const {
  const TPropertyDesc* Property = Find(Name);
  FailFormDesc(FForm, Property ? Property->Line : FBlock.Line, FBlock.Name + (Name.empty() ? "" : "." + Name) + ": " + Why);
}

std::vector<std::string> TPropertyReader::Words(const std::string& Name) {
  return Has(Name) ? Take(Name).Words : std::vector<std::string>{};
}

std::string TPropertyReader::Text(const std::string& Name, const std::string& Default) {
  if (!Has(Name)) return Default;
  const TPropertyDesc& Property = Take(Name);
  if (Property.Words.size() != 1) Fail(Name, "takes one word (quote a text with blanks)");
  return Property.Words[0];
}

int TPropertyReader::ToInteger(const TPropertyDesc& Property, const std::string& Word) const {
  size_t Digits = !Word.empty() && Word[0] == '-' ? 1 : 0;
  bool IsNumber = Word.size() > Digits && Word.size() <= Digits + 9 &&
                  Word.find_first_not_of("0123456789", Digits) == std::string::npos;
  if (!IsNumber) Fail(Property.Name, "\"" + Word + "\" is not a number");
  return StrToInt(Word);
}

int TPropertyReader::Integer(const std::string& Name, int Default) {
  if (!Has(Name)) return Default;
  const TPropertyDesc& Property = Take(Name);
  if (Property.Words.size() != 1) Fail(Name, "takes one number");
  return ToInteger(Property, Property.Words[0]);
}

bool TPropertyReader::Boolean(const std::string& Name, bool Default) {
  return Choice<bool>(Name, {{"true", true}, {"false", false}}, Default);
}

std::vector<int> TPropertyReader::Integers(const std::string& Name, size_t Count) {
  const TPropertyDesc& Property = Take(Name);
  if (Property.Words.size() != Count) Fail(Name, Format("takes %u numbers", static_cast<unsigned>(Count)));
  std::vector<int> Values;
  for (const std::string& Word : Property.Words) Values.push_back(ToInteger(Property, Word));
  return Values;
}

void TPropertyReader::CheckAllRead() const {
  for (size_t I = 0; I < FRead.size(); ++I)
    if (!FRead[I]) Fail(FBlock.Properties[I].Name, "is not a property of a " + FBlock.Kind);
}
