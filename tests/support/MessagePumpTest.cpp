// The throttled pump: Pump always dispatches, PumpIfDue only once the interval has passed.
#include <gtest/gtest.h>

#include "MessagePump.h"

namespace {
constexpr UINT TestMessage = WM_APP + 13;

bool Waiting() {
  MSG Msg;
  // PM_NOREMOVE leaves the message in the queue, so looking does not change what a later pump
  // finds.
  return PeekMessageA(&Msg, nullptr, TestMessage, TestMessage, PM_NOREMOVE) != 0;
}

void Post() { ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), TestMessage, 0, 0)); }
}  // namespace

TEST(MessagePump, PumpsOnlyOnceTheIntervalHasPassed) {
  // An hour cannot pass during the test, so PumpIfDue is never due here.
  TMessagePump Hourly(60 * 60 * 1000);
  Post();
  Hourly.PumpIfDue();
  EXPECT_TRUE(Waiting()) << "within the interval since the start";
  Hourly.Pump();
  EXPECT_FALSE(Waiting()) << "Pump does not wait for the interval";
  Post();
  Hourly.PumpIfDue();
  EXPECT_TRUE(Waiting()) << "within the interval since the last pump";
  Hourly.Pump();

  // With an interval of 0 each call is due, even directly after another pump.
  TMessagePump Always(0);
  for (int I = 0; I < 3; ++I) {
    Post();
    Always.PumpIfDue();
    EXPECT_FALSE(Waiting()) << I;
  }
}

TEST(MessagePump, APumpOfAnotherOnTheThreadCounts) {
  TMessagePump Engine(1000);
  Sleep(1100);  // the engine's own interval has passed
  TMessagePump Progress(60 * 60 * 1000);
  Progress.Pump();
  Post();
  // More than 1000 ms have passed since Engine was made, so only the pump by Progress can hold it
  // back: the time of the last pump is shared by the thread.
  Engine.PumpIfDue();
  EXPECT_TRUE(Waiting()) << "the thread pumped within the engine's interval";
  Engine.Pump();
  EXPECT_FALSE(Waiting());
}
