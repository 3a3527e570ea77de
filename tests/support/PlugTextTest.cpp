// Writing texts into the host records' 261-byte fields.
#include <gtest/gtest.h>

#include <cstring>

#include "PlugText.h"

TEST(PlugText, WritesAtMost260CharactersAndItsNul) {
  constexpr char Sentinel = '\x5A';
  for (size_t Length : {0u, 1u, 259u, 260u, 261u, 300u}) {
    // One byte beyond the field shows an overrun.
    char Buffer[PlugInTextBytes + 1];
    std::memset(Buffer, Sentinel, sizeof(Buffer));
    std::string Text(Length, 'x');
    for (size_t I = 0; I < Length; ++I) Text[I] = static_cast<char>('a' + I % 26);
    WritePlugInText(*reinterpret_cast<TPlugInText*>(Buffer), Text);
    size_t Kept = std::min<size_t>(Length, 260);
    EXPECT_EQ(std::string(Buffer, Kept), Text.substr(0, Kept)) << Length;
    EXPECT_EQ(Buffer[Kept], '\0') << Length;
    for (size_t I = Kept + 1; I < sizeof(Buffer); ++I) ASSERT_EQ(Buffer[I], Sentinel) << Length << " at " << I;
  }
}
