// Form descriptions: the text that says how a form looks, kept as a resource of the library.
//
// The text, line by line ('#' starts a comment line; blank lines are skipped):
//   KIND NAME            starts a block: the first is the form ("form WaitDialog"), each further one a
//                        component ("label Label1")
//     Property = words   an indented line sets a property of the block above it
// Words are separated by blanks; a word in double quotes may hold blanks, and "" in it is one quote.
// Positions and sizes are pixels of the form's client area; events name the handler to call.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

#include "SysUtils.h"

PLATFORM_EXCEPTION(EFormDescError, Exception);

struct TPropertyDesc {
  std::string Name;
  std::vector<std::string> Words;
  int Line;
};

struct TBlockDesc {
  std::string Kind;
  std::string Name;
  int Line;
  std::vector<TPropertyDesc> Properties;
};

struct TFormDesc {
  std::string Source;  // the resource name, for messages
  std::vector<TBlockDesc> Blocks;  // Blocks[0] is the form
};

TFormDesc ParseFormDesc(const std::string& Source, const std::string& Text);
// The module this code is linked into: it holds the form resources and owns the forms' window class.
HMODULE FormModule();
// Resource type "FORMDESC", named after the form.
TFormDesc LoadFormDesc(const std::string& ResourceName);

// Reads the properties of one block; every property must be read once, so that a misspelt one is
// reported instead of being ignored.
class TPropertyReader {
 public:
  TPropertyReader(const TFormDesc& Form, const TBlockDesc& Block);
  bool Has(const std::string& Name) const;
  std::vector<std::string> Words(const std::string& Name);
  std::string Text(const std::string& Name, const std::string& Default);
  int Integer(const std::string& Name, int Default);
  bool Boolean(const std::string& Name, bool Default);
  // Exactly Count integers; the property is required.
  std::vector<int> Integers(const std::string& Name, size_t Count);
  template <typename T>
  T Choice(const std::string& Name, std::initializer_list<std::pair<const char*, T>> Choices, T Default) {
    if (!Has(Name)) return Default;
    std::string Word = Text(Name, "");
    for (const auto& [Key, Value] : Choices)
      if (Word == Key) return Value;
    Fail(Name, "\"" + Word + "\" is not one of its values");
  }
  // Fails for the first property that nothing read.
  void CheckAllRead() const;
  // An empty Name blames the block as a whole.
  [[noreturn]] void Fail(const std::string& Name, const std::string& Why) const;

 private:
  const TPropertyDesc* Find(const std::string& Name) const;
  const TPropertyDesc& Take(const std::string& Name);
  int ToInteger(const TPropertyDesc& Property, const std::string& Word) const;
  const TFormDesc& FForm;
  const TBlockDesc& FBlock;
  std::vector<bool> FRead;
};

[[noreturn]] void FailFormDesc(const TFormDesc& Form, int Line, const std::string& Why);
