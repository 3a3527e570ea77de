// Wildcard matching of names: "*", "?" and bracket sets, ignoring the case of A to Z.
#pragma once
#include <string>

enum TWildResult {
  WildMatched = 1,      // the whole text matches the whole pattern
  WildPatternEnded = 2, // the pattern ended while text was left
  WildTextEnded = 3,    // the text ended while pattern was left
  WildNotInSet = 4,     // a text character failed a bracket set
  WildCharDiffers = 5,  // a text character differed from a literal pattern character
  WildBadPattern = 6,   // a malformed bracket set
};

bool WildcardMatch(const std::string& Pattern, const std::string& Text);
int WildcardMatchCode(const std::string& Pattern, const std::string& Text);
// The "*" step: Pattern starts with "*", Text is not empty; 0 when no place was tried.
int WildcardMatchStar(const std::string& Pattern, const std::string& Text);
