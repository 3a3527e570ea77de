// Number and list helpers shared by both libraries.
#pragma once
#include <cstdint>

#include "Classes.h"

int64_t MakeInt64(uint32_t Lo, uint32_t Hi);
// Appends the entries of a NUL-separated list ended by an empty string; a nil P adds nothing.
void MultiSzToList(const char* P, TStringList& List);
// Part as a share of Total in percent, rounded half to even; 0 when Total is not positive.
// Parts below 2^56 stay exact.
int CalcPercent(int64_t Total, int64_t Part);
