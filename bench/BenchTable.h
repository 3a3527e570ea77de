// A row of a bench program's closing table, printed for the script that runs the program (see
// print_with_table in scripts/bench-session.sh): the task, our figure, the reference's, their
// ratio (ours / reference) and the goal ("<= BOUND" or ">= BOUND").
#pragma once
#include <cstdio>
#include <string>

inline void TableRow(const std::string& Task, const std::string& Ours, const std::string& Reference, double Ratio,
                     const char* Goal, int Decimals = 2) {
  std::printf("row\t%s\t%s\t%s\t%.*f\t%s\n", Task.c_str(), Ours.c_str(), Reference.c_str(), Decimals, Ratio, Goal);
}

// A figure with its unit, as the table shows it.
inline std::string Figure(double Value, const char* Unit, int Decimals = 0) {
  char Text[64];
  std::snprintf(Text, sizeof(Text), "%.*f %s", Decimals, Value, Unit);
  return Text;
}
