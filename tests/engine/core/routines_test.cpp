// Timed routines and delayed calls under time scale 1 and 0.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"

namespace engine::test {
namespace {

// 0.02 seconds, as the counts below show: 3 seconds are 150 frames.
constexpr float STEP = Time::FIXED_DELTA_TIME;

class Ticker : public Component {
 public:
  std::vector<std::string> events;
  int ticks = 0;

  // Each number is followed by a one-second wait, the last one too, so countdown(3) takes three
  // waits and "done" comes a second after "count 1".
  Routine countdown(int from) {
    for (int i = from; i > 0; --i) {
      events.push_back("count " + std::to_string(i));
      co_await waitForSeconds(1.0);
    }
    events.push_back("done");
  }
  // Has no end of its own. It ticks once when started and then once per frame, so tests take their
  // baseline after startRoutine.
  Routine everyFrame() {
    for (;;) {
      ++ticks;
      co_await nextFrame();
    }
  }
  Routine realtime() {
    co_await waitForSecondsRealtime(0.5);
    events.push_back("real");
  }
  void tick() { events.push_back("tick"); }
};

// Invoke finds its target by this string, so a method that is not registered here cannot be called
// by name. The routines are started directly and need no entry.
PUTT_COMPONENT(Ticker) { type.method("tick", &Ticker::tick); }

// Adding a half rounds to the nearest frame. Plain truncation could turn 0.98 / 0.02 into 48
// frames instead of 49 when the float quotient falls just short.
void runFor(Runtime& runtime, float seconds) {
  const int frames = static_cast<int>(seconds / STEP + 0.5f);
  for (int i = 0; i < frames; ++i) runtime.frame(STEP);
}

TEST(Routines, RunToTheFirstWaitAtOnceThenOnScaledSeconds) {
  Runtime runtime;
  Ticker& ticker = runtime.scene().createObject("T").addComponent<Ticker>();
  ticker.startRoutine(ticker.countdown(3));
  EXPECT_THAT(ticker.events, ::testing::ElementsAre("count 3"));
  // 49 frames, one short of the full second. The 2 frames that follow go one past it, so the test
  // does not depend on how the sum of the steps rounds.
  runFor(runtime, 0.98f);
  EXPECT_EQ(ticker.events.size(), 1u);
  runFor(runtime, 0.04f);
  EXPECT_THAT(ticker.events, ::testing::ElementsAre("count 3", "count 2"));
  runFor(runtime, 2.1f);  // each wait starts at the frame that resumed the routine
  EXPECT_THAT(ticker.events, ::testing::ElementsAre("count 3", "count 2", "count 1", "done"));
}

TEST(Routines, ScaledWaitsStandStillAtTimeScaleZeroWhileFrameWaitsGoOn) {
  Runtime runtime;
  Ticker& ticker = runtime.scene().createObject("T").addComponent<Ticker>();
  ticker.startRoutine(ticker.countdown(2));
  ticker.startRoutine(ticker.everyFrame());
  ticker.startRoutine(ticker.realtime());
  runtime.time().setTimeScale(0.0f);
  // Read after the start, which already ticked once, so the difference counts frames alone.
  const int ticksBefore = ticker.ticks;
  runFor(runtime, 3.0f);
  EXPECT_THAT(ticker.events, ::testing::ElementsAre("count 2", "real"));
  EXPECT_EQ(ticker.ticks - ticksBefore, 150);
  runtime.time().setTimeScale(1.0f);
  // 51 frames are one second plus a frame to spare. "count 1" needs all of that second, as the 3
  // seconds at scale 0 added nothing to the wait.
  runFor(runtime, 1.02f);
  EXPECT_THAT(ticker.events, ::testing::ElementsAre("count 2", "real", "count 1"));
}

TEST(Routines, StopWhenStoppedDeactivatedOrDestroyed) {
  Runtime runtime;
  Ticker& a = runtime.scene().createObject("A").addComponent<Ticker>();
  Ticker& b = runtime.scene().createObject("B").addComponent<Ticker>();
  Ticker& c = runtime.scene().createObject("C").addComponent<Ticker>();
  // Pointers, because an initializer list cannot hold references and copies would start routines
  // on other components.
  for (Ticker* t : {&a, &b, &c}) t->startRoutine(t->everyFrame());
  runFor(runtime, 0.1f);
  a.stopAllRoutines();
  b.gameObject().setActive(false);
  runtime.scene().destroy(c.gameObject());
  // The counter of `c` is not read from here on, since its component may be gone once frames have
  // run.
  const int aTicks = a.ticks, bTicks = b.ticks;
  runFor(runtime, 0.1f);
  EXPECT_EQ(a.ticks, aTicks);
  EXPECT_EQ(b.ticks, bTicks);
  b.gameObject().setActive(true);
  runFor(runtime, 0.1f);
  EXPECT_EQ(b.ticks, bTicks) << "reactivation does not bring a stopped routine back";
}

TEST(Routines, KeepRunningWhileOnlyTheComponentIsDisabled) {
  Runtime runtime;
  Ticker& ticker = runtime.scene().createObject("T").addComponent<Ticker>();
  ticker.startRoutine(ticker.everyFrame());
  ticker.setEnabled(false);
  const int before = ticker.ticks;
  runFor(runtime, 0.1f);
  // 0.1 seconds are 5 frames, with one tick in each. Disabling the component leaves its routines
  // alone, unlike deactivating the object.
  EXPECT_EQ(ticker.ticks - before, 5);
}

TEST(DelayedCalls, InvokeByNameOnScaledTime) {
  Runtime runtime;
  Ticker& ticker = runtime.scene().createObject("T").addComponent<Ticker>();
  ticker.invoke("tick", 1.0f);
  EXPECT_TRUE(ticker.isInvoking("tick"));
  runtime.time().setTimeScale(0.0f);
  // 100 frames pass at scale 0, twice the delay in real time, and none of it counts towards the
  // call.
  runFor(runtime, 2.0f);
  EXPECT_TRUE(ticker.events.empty());
  runtime.time().setTimeScale(1.0f);
  runFor(runtime, 0.98f);
  EXPECT_TRUE(ticker.events.empty());
  runFor(runtime, 0.04f);
  EXPECT_THAT(ticker.events, ::testing::ElementsAre("tick"));
  // A single call is no longer pending once it has run.
  EXPECT_FALSE(ticker.isInvoking("tick"));
}

TEST(DelayedCalls, RepeatingUntilCancelled) {
  Runtime runtime;
  Ticker& ticker = runtime.scene().createObject("T").addComponent<Ticker>();
  ticker.invokeRepeating("tick", 0.5f, 1.0f);
  // The first number is the delay and the second the interval. 180 frames leave 5 to spare after
  // the fourth call, and the fifth would be due at 4.5.
  runFor(runtime, 3.6f);  // at 0.5, 1.5, 2.5, 3.5
  EXPECT_EQ(ticker.events.size(), 4u);
  ticker.cancelInvoke("tick");
  runFor(runtime, 3.0f);
  EXPECT_EQ(ticker.events.size(), 4u);
}

TEST(DelayedCalls, RunWhileDisabledAndEndWithTheComponent) {
  Runtime runtime;
  Ticker& ticker = runtime.scene().createObject("T").addComponent<Ticker>();
  ticker.invokeRepeating("tick", 0.1f, 0.1f);
  ticker.setEnabled(false);
  // 16 frames: calls fall due at 0.1, 0.2 and 0.3, and the last frame gives room for rounding.
  runFor(runtime, 0.32f);
  EXPECT_EQ(ticker.events.size(), 3u);
  runtime.scene().destroy(ticker.gameObject());
  runFor(runtime, 0.5f);  // must not touch the destroyed component
  EXPECT_EQ(runtime.scene().objectCount(), 0);
}

TEST(DelayedCalls, UnknownNameIsLoggedAndIgnored) {
  Runtime runtime;
  // Has to exist before invoke, which reports the bad name at once; no frame is run before the log
  // is checked.
  LogCapture log;
  Ticker& ticker = runtime.scene().createObject("T").addComponent<Ticker>();
  ticker.invoke("noSuchMethod", 0.1f);
  EXPECT_TRUE(log.contains("Invoke: Ticker has no method \"noSuchMethod\""));
  EXPECT_FALSE(ticker.isInvoking("noSuchMethod"));
}

}  // namespace
}  // namespace engine::test
