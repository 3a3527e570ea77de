// Deflates files for a script that checks the streams with an independent decoder.
// Usage: zipdeflate LIST, where each line of LIST is "LEVEL<TAB>SOURCE<TAB>OUTPUT"; prints one
// line per job: "method result attributes crc" (crc in hexadecimal).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "DeflateHarness.h"

int main(int Count, char** Args) {
  if (Count != 2) {
    std::fprintf(stderr, "usage: zipdeflate LIST\n");
    return 64;
  }
  std::ifstream List(Args[1]);
  TDeflateRig Rig;  // one writer for every job, as one packing run
  try {
    for (std::string Line; std::getline(List, Line);) {
      std::istringstream Fields(Line);
      std::string Level, Source, Output;
      std::getline(Fields, Level, '\t');
      std::getline(Fields, Source, '\t');
      std::getline(Fields, Output, '\t');
      const TDeflated D = Rig.Run(Source, std::stoi(Level));
      std::ofstream(Output, std::ios::binary) << D.Data;
      std::printf("%u %d %u %08x\n", unsigned(D.Method), int(D.Result), unsigned(D.InternalAttributes), unsigned(D.Crc));
    }
  } catch (const std::exception& E) {
    std::fprintf(stderr, "zipdeflate: %s\n", E.what());
    return 1;
  }
  return 0;
}
