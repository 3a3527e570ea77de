// The decoders of the older compression methods: shrunk (1), reduced (2 to 5) and
// imploded (6). Each decodes the work entry of the extraction state into its target.
#pragma once

struct TExtractState;

// Bad data is not reported: each stops without reading or writing outside its tables and
// writes at most the entry's uncompressed size; the entry's CRC check tells the failure.
void Unshrink(TExtractState& State);
void Unreduce(TExtractState& State);
void Explode(TExtractState& State);
