// Huffman decoding tables, shared by inflate and explode, and the decoder of method 8 (deflate).
#pragma once
#include <cstdint>
#include <vector>

struct TExtractState;

// Op values of a table entry.
constexpr uint8_t hoMaxExtra = 14;   // 0..14: Value is a base, this many extra bits follow
constexpr uint8_t hoEndOfBlock = 15;
constexpr uint8_t hoLiteral = 16;    // the byte is the low 8 bits of Value; above 16: a link to
                                     // the sub-table at Value, indexed by Op - 16 more bits
constexpr uint8_t hoInvalid = 99;

struct THuffmanEntry {
  uint8_t Op;
  uint8_t Bits;    // code bits this level consumes
  uint16_t Value;  // symbol or base value; for a link the index of the sub-table's first entry
};

// The first-level table of 2^LookupBits entries at index 0, its sub-tables behind it.
using THuffmanTable = std::vector<THuffmanEntry>;

// Results of BuildHuffmanTable.
constexpr uint16_t htComplete = 0;
constexpr uint16_t htIncomplete = 1;  // built all the same
constexpr uint16_t htBadLengths = 2;  // over-subscribed; nothing built
constexpr uint16_t htOutOfMemory = 3;

// Builds the decoding table of N symbols (at most 288) with code lengths 0..16. Symbols below S
// are plain (below 256 literals, else end of block); symbol S + i gets Base[i] and Extra[i].
// LookupBits: in the wanted first-level bits, out the bits used. Lengths that are all 0 give a
// table whose one entry is invalid, with LookupBits 0, so that any lookup fails.
uint16_t BuildHuffmanTable(const uint16_t* Lengths, int N, int S, const uint16_t* Base,
                           const uint8_t* Extra, THuffmanTable& Table, int& LookupBits);
void FreeHuffmanTable(THuffmanTable& Table);

// Decodes the current entry from the extraction state into its target. It stops on bad data,
// on input read past the entry's compressed bytes, and before producing more than OutLeft.
void Inflate(TExtractState& State);
