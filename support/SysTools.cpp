// Number and list helpers shared by both libraries.
#include "SysTools.h"

#include <cstring>
#include <limits>

int64_t MakeInt64(uint32_t Lo, uint32_t Hi) { return static_cast<int64_t>((static_cast<uint64_t>(Hi) << 32) | Lo); }

void MultiSzToList(const char* P, TStringList& List) {
  if (!P) return;
  for (size_t Length; (Length = std::strlen(P)) != 0; P += Length + 1) List.Add(std::string(P, Length));
}

// Integer arithmetic only, so the answer does not hang on the FPU's rounding or precision mode.
int CalcPercent(int64_t Total, int64_t Part) {
  if (Total <= 0) return 0;
  // 64 bits: Part * 100 overflows 32 bits from about 21 million on.
  int64_t Scaled = Part * 100;
  int64_t Quotient = Scaled / Total, Remainder = Scaled % Total;
  if (Remainder < 0) {  // round towards minus infinity, so that 0 <= Remainder < Total
    --Quotient;
    Remainder += Total;
  }
  if (2 * Remainder > Total || (2 * Remainder == Total && Quotient % 2 != 0)) ++Quotient;
  // Only a Part millions of times its Total can leave the Integer range.
  constexpr int64_t Lowest = std::numeric_limits<int>::min(), Highest = std::numeric_limits<int>::max();
  return static_cast<int>(Quotient < Lowest ? Lowest : Quotient > Highest ? Highest : Quotient);
}
