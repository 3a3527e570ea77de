// Wildcard matching of names. There is no escape character.
#include "ZipMatch.h"

#include <algorithm>

namespace {
std::string LowerAscii(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return S;
}

// One bracket set starting at P[p] == '[' against the character C; p ends past the "]".
int MatchSet(const std::string& P, size_t& p, unsigned char C) {
  ++p;
  bool Inverted = p < P.size() && (P[p] == '!' || P[p] == '^');
  if (Inverted) ++p;
  if (p >= P.size() || P[p] == ']') return WildBadPattern;
  bool Accepted = false;
  while (!Accepted && P[p] != ']') {
    unsigned char Low = static_cast<unsigned char>(P[p]), High = Low;
    if (++p >= P.size()) return WildBadPattern;
    if (P[p] == '-') {
      if (p + 1 >= P.size() || P[p + 1] == ']') return WildBadPattern;
      High = static_cast<unsigned char>(P[p + 1]);
      p += 2;
      if (p >= P.size()) return WildBadPattern;
    }
    Accepted = C >= Low && C <= High;
  }
  int Result = Accepted == Inverted ? WildNotInSet : 0;
  if (Accepted) {
    p = P.find(']', p);
    if (p == std::string::npos) return WildBadPattern;
  }
  ++p;
  return Result;
}
}  // namespace

int WildcardMatchCode(const std::string& Pattern, const std::string& Text) {
  const std::string P = LowerAscii(Pattern), T = LowerAscii(Text);
  size_t p = 0, t = 0;
  int Result = 0;
  while (Result == 0 && p < P.size()) {
    if (t >= T.size()) return P[p] == '*' && p + 1 == P.size() ? WildMatched : WildTextEnded;
    if (P[p] == '*') {
      Result = WildcardMatchStar(P.substr(p), T.substr(t));
      // A star that found no place to try stands for exactly one character.
      ++p;
    } else if (P[p] == '[') {
      Result = MatchSet(P, p, static_cast<unsigned char>(T[t]));
    } else {
      if (P[p] != '?' && P[p] != T[t]) Result = WildCharDiffers;
      ++p;
    }
    ++t;
  }
  if (Result != 0) return Result;
  return t >= T.size() ? WildMatched : WildPatternEnded;
}

int WildcardMatchStar(const std::string& Pattern, const std::string& Text) {
  size_t p = 0, t = 0;
  // Stars, and question marks that each take one character, unless the mark ends the pattern.
  while (p < Pattern.size() &&
         (Pattern[p] == '*' || (Pattern[p] == '?' && t < Text.size() && p + 1 < Pattern.size()))) {
    if (Pattern[p] == '?') ++t;
    ++p;
  }
  if (t >= Text.size()) return WildTextEnded;
  if (p >= Pattern.size()) return WildMatched;
  const std::string Rest = Pattern.substr(p);
  int Result = 0;
  do {
    if (Rest[0] == Text[t] || Rest[0] == '[') Result = WildcardMatchCode(Rest, Text.substr(t));
    ++t;
  } while (Result != WildMatched && t < Text.size());
  return Result;
}

bool WildcardMatch(const std::string& Pattern, const std::string& Text) {
  return WildcardMatchCode(Pattern, Text) == WildMatched;
}
