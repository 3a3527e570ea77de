// The scope-exit helper runs its clean-up once, on every way out of the scope, latest first.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ScopeExit.h"

namespace {
// Leaves the scope by falling off its end, by an early return or by an exception.
enum class TWayOut { End, Return, Throw };

void LeaveScope(TWayOut Way, std::string& Log) {
  TScopeExit First([&] { Log += "first;"; });
  TScopeExit Second([&] { Log += "second;"; });
  if (Way == TWayOut::Return) return;
  if (Way == TWayOut::Throw) throw std::runtime_error("out");
  Log += "body;";
}
}  // namespace

TEST(ScopeExit, RunsOnceOnEveryWayOutLatestFirst) {
  struct TWayCase {
    TWayOut Way;
    const char* Log;
  };
  const TWayCase Cases[] = {
      {TWayOut::End, "body;second;first;"},
      {TWayOut::Return, "second;first;"},
      {TWayOut::Throw, "second;first;"},
  };
  for (const TWayCase& C : Cases) {
    std::string Log;
    bool Thrown = false;
    try {
      LeaveScope(C.Way, Log);
    } catch (const std::runtime_error&) {
      Thrown = true;
    }
    EXPECT_EQ(Thrown, C.Way == TWayOut::Throw);
    EXPECT_EQ(Log, C.Log) << static_cast<int>(C.Way);
  }
}
