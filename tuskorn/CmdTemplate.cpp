// Expanding an archiver's command template in one left-to-right scan.
#include "CmdTemplate.h"

#include <cctype>

#include "ArcTools.h"
#include "FileTools.h"

namespace {
bool HasBlank(const std::string& S) { return S.find(' ') != std::string::npos; }

// Double quotes around a text with a blank. Trailing backslashes are doubled inside them, so the
// archiver's argument parser does not read the closing quote as an escaped one.
std::string QuotedForm(const std::string& S) {
  if (!HasBlank(S)) return S;
  size_t Backslashes = S.size() - (S.find_last_not_of('\\') + 1);
  return "\"" + S + std::string(Backslashes, '\\') + "\"";
}

bool SameAsciiText(const std::string& A, const char* B) {
  if (A.size() != std::char_traits<char>::length(B)) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (std::toupper(static_cast<unsigned char>(A[I])) != std::toupper(static_cast<unsigned char>(B[I]))) return false;
  return true;
}

// Every entry as Form gives it, separated by one blank.
template <typename TForm>
std::string JoinEntries(const TStringList* Files, TForm Form) {
  std::string Joined;
  for (int I = 0; Files && I < Files->Count(); ++I) {
    if (I) Joined += ' ';
    Joined += Form((*Files)[I]);
  }
  return Joined;
}

std::string FirstEntry(const TStringList* Files) { return Files && Files->Count() ? (*Files)[0] : ""; }

// A path without a short name stays long; quoted then, so that its blanks do not split it.
std::string ShortForm(const std::string& Path) { return QuotedForm(GetShortPath(Path)); }

// A token is recognised by its first three characters, its short form by the fourth.
enum TVariable { vaArc, vaPassword, vaRel, vaFiles, vaFirstFile, vaTarget, vaTemp, vaList };
struct TVariableName {
  const char* Prefix;
  bool IgnoreCase;
  TVariable Variable;
};
// In the order of matching.
const TVariableName VariableNames[] = {
    {"%%A", true, vaArc},       {"%%P", true, vaPassword}, {"%%R", true, vaRel},   {"%%F", false, vaFiles},
    {"%%f", false, vaFirstFile}, {"%%T", false, vaTarget},  {"%%W", false, vaTemp}, {"%%L", true, vaList},
};

bool Matches(const std::string& Text, const char* Name, bool IgnoreCase) {
  return IgnoreCase ? SameAsciiText(Text, Name) : Text == Name;
}

std::string ExpandToken(const std::string& Token, const TCommandValues& V) {
  const TVariableName* Name = nullptr;
  for (const TVariableName& Candidate : VariableNames)
    if (Matches(Token.substr(0, 3), Candidate.Prefix, Candidate.IgnoreCase)) {
      Name = &Candidate;
      break;
    }
  if (!Name) return "";
  bool Short = Matches(Token.substr(0, 4), (std::string(Name->Prefix) + "S").c_str(), Name->IgnoreCase);
  bool FolderForm = Token.find('M') != std::string::npos;
  switch (Name->Variable) {
    case vaArc: return Short ? ShortForm(V.ArcName) : QuotedForm(V.ArcName);
    case vaPassword: return V.Password;
    case vaRel:  // the only variable that keeps the text glued after it
      return Short ? ShortForm(V.RelPath) + Token.substr(4) : QuotedForm(RemoveBackslash(V.RelPath)) + Token.substr(3);
    case vaFiles:
      return JoinEntries(V.Files, [&](const std::string& Entry) {
        std::string Path = Short ? GetShortPath(Entry) : Entry;
        return QuotedForm(FolderForm && IsDirectory(Entry) ? AddBackslash(Path) + "*.*" : Path);
      });
    case vaFirstFile: return Short ? ShortForm(FirstEntry(V.Files)) : QuotedForm(FirstEntry(V.Files));
    case vaTarget:
      if (Short) return QuotedForm(AddBackslash(GetShortPath(V.TargetPath)));
      return HasBlank(V.TargetPath) ? QuotedForm(AddBackslash(V.TargetPath)) : GetShortPath(V.TargetPath);
    case vaTemp:
      if (Short) return ShortForm(V.TempDir);
      return HasBlank(V.TempDir) ? QuotedForm(AddBackslash(V.TempDir)) : V.TempDir;
    case vaList: return Short ? ShortForm(V.ListFile) : QuotedForm(V.ListFile);
  }
  return "";
}
}  // namespace

std::string BuildCommandLine(const std::string& Template, const TCommandValues& Values) {
  std::string Rest = Template, Out;
  for (size_t Start; (Start = Rest.find("%%")) != std::string::npos;) {
    Out += Rest.substr(0, Start);
    size_t End = Rest.find(' ', Start);
    // The blank that ended the token is replaced by the one appended after its expansion.
    Out += ExpandToken(Rest.substr(Start, End == std::string::npos ? std::string::npos : End - Start), Values) + " ";
    Rest = End == std::string::npos ? "" : Rest.substr(End + 1);
  }
  return Out + Rest;
}
