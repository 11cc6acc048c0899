// The subscription list every hub is made of: order, duplicates, unsubscribe rules, changes
// during a raise, failures in a handler, and handlers whose object was freed.
#include "game/core/event.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/ref.h"

namespace {

using Log = std::vector<std::string>;

// Holds the log by reference, so the log must be declared before the listener and outlive it.
// Several listeners share one log, which makes the order of calls across them visible.
struct Listener {
  Listener(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
  void on(int value) { m_log.push_back(m_name + ":" + std::to_string(value)); }
  // Same signature as on, but with its own mark in the log, so handlers on one target can differ
  // by operation alone.
  void other(int value) { m_log.push_back(m_name + "/other:" + std::to_string(value)); }
  Log& m_log;
  std::string m_name;
};

struct DerivedListener : Listener {
  using Listener::Listener;
};

// An engine-tracked target (what components are).
struct TrackedListener : engine::Tracked {
  explicit TrackedListener(Log& log) : m_log(log) {}
  void on(int value) { m_log.push_back("tracked:" + std::to_string(value)); }
  Log& m_log;
};

// A free function has no object to carry a log, so it writes through this pointer. It must be set
// before a raise reaches freeHandler; tests that only compare or unsubscribe the function can
// leave it null.
Log* g_freeLog = nullptr;
void freeHandler(int value) { g_freeLog->push_back("free:" + std::to_string(value)); }

using IntEvent = game::Event<int>;

TEST(Event, RaisingAnEmptyListDoesNothing) {
  IntEvent event;
  EXPECT_NO_THROW(event.raise(1));
  Log log;
  Listener a(log, "a");
  // Reaches the empty state a second way, by filling the list and clearing it again, since an
  // emptied list must behave like one never used.
  event.subscribe(a, &Listener::on);
  event.unsubscribe(a, &Listener::on);
  EXPECT_TRUE(event.empty());
  EXPECT_NO_THROW(event.raise(2));
  EXPECT_TRUE(log.empty());
}

TEST(Event, CallsHandlersInSubscriptionOrderWithTheArguments) {
  Log log;
  Listener a(log, "a"), b(log, "b"), c(log, "c");
  IntEvent event;
  // Subscribed as b, a, c so that sorting by name or following the order of declaration would not
  // give the expected log.
  event.subscribe(b, &Listener::on);
  event.subscribe(a, &Listener::on);
  event.subscribe(c, &Listener::on);
  event.raise(7);
  EXPECT_EQ(log, (Log{"b:7", "a:7", "c:7"}));
}

TEST(Event, TwiceSubscribedIsCalledTwiceAndOneUnsubscribeLeavesOne) {
  Log log;
  Listener a(log, "a");
  IntEvent event;
  event.subscribe(a, &Listener::on);
  event.subscribe(a, &Listener::on);
  event.raise(1);
  EXPECT_EQ(log, (Log{"a:1", "a:1"}));
  log.clear();
  // Takes off one entry, not all equal ones, so every subscribe needs its own unsubscribe.
  event.unsubscribe(a, &Listener::on);
  event.raise(2);
  EXPECT_EQ(log, (Log{"a:2"}));
}

TEST(Event, UnsubscribeRemovesTheLastEqualOccurrence) {
  Log log;
  Listener a(log, "a"), b(log, "b");
  IntEvent event;
  event.subscribe(a, &Listener::on);
  event.subscribe(b, &Listener::on);
  event.subscribe(a, &Listener::on);
  event.unsubscribe(a, &Listener::on);
  // Only a raise can show which entry went: the size would be 2 either way.
  event.raise(3);
  // Removing the first occurrence instead would give b, a.
  EXPECT_EQ(log, (Log{"a:3", "b:3"}));
}

TEST(Event, UnsubscribingWhatIsNotSubscribedLeavesTheListUnchanged) {
  Log log;
  Listener a(log, "a"), b(log, "b"), stranger(log, "s");
  IntEvent event;
  event.subscribe(a, &Listener::on);
  event.subscribe(b, &Listener::on);
  event.unsubscribe(stranger, &Listener::on);  // other target, same operation
  event.unsubscribe(a, &Listener::other);      // same target, other operation
  event.unsubscribe(&freeHandler);
  EXPECT_EQ(event.size(), 2u);
  event.raise(4);
  EXPECT_EQ(log, (Log{"a:4", "b:4"}));
}

// Unsubscribing names the target and operation afresh instead of handing back a token, so two
// handlers bound separately to the same pair have to compare equal.
TEST(Event, HandlerEquality) {
  Log log;
  Listener a(log, "a"), b(log, "b");
  DerivedListener d(log, "d");
  using H = IntEvent::Handler;
  struct Case {
    const char* what;
    H left, right;
    bool equal;
  };
  // A callable is equal only to its own copies, never to another one made from the same code.
  // Whoever subscribes one must keep the handler to be able to take it off again.
  const H lambda = H::callable([&log](int) { log.push_back("lambda"); });
  const std::vector<Case> cases = {
      {"same target, same operation", H::bind(a, &Listener::on), H::bind(a, &Listener::on), true},
      {"other target", H::bind(a, &Listener::on), H::bind(b, &Listener::on), false},
      {"other operation", H::bind(a, &Listener::on), H::bind(a, &Listener::other), false},
      {"derived object through the base operation",
       H::bind(d, &Listener::on), H::bind(static_cast<Listener&>(d), &Listener::on), true},
      {"same free function", H::function(&freeHandler), H::function(&freeHandler), true},
      {"free function versus member", H::function(&freeHandler), H::bind(a, &Listener::on), false},
      {"a callable and its copy", lambda, lambda, true},
      {"two callables made alike", H::callable([](int) {}), H::callable([](int) {}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.left == c.right, c.equal) << c.what;
}

TEST(Event, FreeFunctionsAndCallablesSubscribeAndUnsubscribe) {
  Log log;
  g_freeLog = &log;
  IntEvent event;
  const auto lambda =
      IntEvent::Handler::callable([&log](int v) { log.push_back("l:" + std::to_string(v)); });
  event.subscribe(&freeHandler);
  event.subscribe(lambda);
  event.raise(5);
  event.unsubscribe(lambda);
  event.unsubscribe(&freeHandler);
  event.raise(6);
  EXPECT_EQ(log, (Log{"free:5", "l:5"}));
  g_freeLog = nullptr;
}

// A handler that takes itself (or another handler) off the list during a raise.
struct SelfRemover {
  SelfRemover(Log& log, IntEvent& event) : m_log(log), m_event(event) {}
  // Changes the list in the middle of the raise that is calling it. The two optional pointers must
  // be set before that raise; left null, only the self-removal happens.
  void on(int value) {
    m_log.push_back("self:" + std::to_string(value));
    m_event.unsubscribe(*this, &SelfRemover::on);
    if (m_alsoRemove) m_event.unsubscribe(*m_alsoRemove, &Listener::on);
    if (m_alsoAdd) m_event.subscribe(*m_alsoAdd, &Listener::on);
  }
  Log& m_log;
  IntEvent& m_event;
  Listener* m_alsoRemove = nullptr;
  Listener* m_alsoAdd = nullptr;
};

TEST(Event, AHandlerThatUnsubscribesItselfIsFollowedByTheRestButNotCalledAgain) {
  Log log;
  IntEvent event;
  Listener a(log, "a"), c(log, "c");
  SelfRemover self(log, event);
  event.subscribe(a, &Listener::on);
  event.subscribe(self, &SelfRemover::on);
  // Placed right after the handler that removes itself: walking the live list by index would shift
  // c into the freed slot and skip it.
  event.subscribe(c, &Listener::on);
  event.raise(1);
  EXPECT_EQ(log, (Log{"a:1", "self:1", "c:1"}));
  log.clear();
  event.raise(2);
  EXPECT_EQ(log, (Log{"a:2", "c:2"}));
}

TEST(Event, ChangesDuringARaiseTakeEffectFromTheNextRaise) {
  Log log;
  IntEvent event;
  Listener later(log, "later"), added(log, "added");
  SelfRemover self(log, event);
  self.m_alsoRemove = &later;
  self.m_alsoAdd = &added;
  // Must come before "later", so that "later" is already unsubscribed when its turn comes and is
  // called only because the running raise keeps its own view of the list.
  event.subscribe(self, &SelfRemover::on);
  event.subscribe(later, &Listener::on);
  event.raise(1);
  // The list present when the raise began: "later" is still called, "added" not yet.
  EXPECT_EQ(log, (Log{"self:1", "later:1"}));
  log.clear();
  // The first raise removed both self and "later" and appended "added", so a single handler is
  // left.
  event.raise(2);
  EXPECT_EQ(log, (Log{"added:2"}));
}

TEST(Event, AFailingHandlerEndsTheRaiseAndTheFailureReachesTheRaiser) {
  Log log;
  IntEvent event;
  Listener a(log, "a"), c(log, "c");
  const auto failing = IntEvent::Handler::callable([&log](int) {
    log.push_back("fail");
    throw std::runtime_error("handler failed");
  });
  event.subscribe(a, &Listener::on);
  event.subscribe(failing);
  event.subscribe(c, &Listener::on);
  EXPECT_THROW(event.raise(1), std::runtime_error);
  EXPECT_EQ(log, (Log{"a:1", "fail"}));
  // The list itself is untouched by the failure.
  EXPECT_EQ(event.size(), 3u);
  // The list must still accept changes and raise normally after the exception, so nothing may be
  // left marked as being in a raise.
  event.unsubscribe(failing);
  log.clear();
  event.raise(2);
  EXPECT_EQ(log, (Log{"a:2", "c:2"}));
}

TEST(Event, AHandlerOfAFreedEngineObjectIsSkippedAndNeverMistakenForANewOne) {
  Log log;
  IntEvent event;
  Listener after(log, "after");
  // Held by pointer so that the test can free it at a chosen moment while its handler is still on
  // the list.
  auto gone = std::make_unique<TrackedListener>(log);
  event.subscribe(*gone, &TrackedListener::on);
  event.subscribe(after, &Listener::on);
  gone.reset();  // freed without unsubscribing
  event.raise(1);
  EXPECT_EQ(log, (Log{"after:1"}));

  // A new object (possibly at the same address) subscribes and unsubscribes: exactly its own
  // handler goes, and the freed one is dropped when the list is replaced.
  auto fresh = std::make_unique<TrackedListener>(log);
  event.subscribe(*fresh, &TrackedListener::on);
  // The entries are "after" and the new handler. Had the freed one been kept, the size would be 3.
  EXPECT_EQ(event.size(), 2u);
  log.clear();
  event.raise(2);
  EXPECT_EQ(log, (Log{"after:2", "tracked:2"}));
  // If the freed handler could match by address, this might remove the wrong entry and leave the
  // new one to be called by the last raise.
  event.unsubscribe(*fresh, &TrackedListener::on);
  log.clear();
  event.raise(3);
  EXPECT_EQ(log, (Log{"after:3"}));
}

TEST(Event, ARaiseInsideARaiseRunsTheWholeInnerListFirst) {
  Log log;
  IntEvent event;
  Listener tail(log, "tail");
  bool nested = false;
  const auto reraise = IntEvent::Handler::callable([&](int v) {
    log.push_back("outer:" + std::to_string(v));
    if (!nested) {
      // Set before the inner raise, because that raise calls this same handler again; set
      // afterwards, the handler would go on raising without end.
      nested = true;
      event.raise(v + 10);
    }
  });
  event.subscribe(reraise);
  event.subscribe(tail, &Listener::on);
  // Traced: the handler logs outer:1 and raises 11, which logs outer:11 and tail:11 to the end of
  // the list. Only then does the first raise go on to tail:1.
  event.raise(1);
  EXPECT_EQ(log, (Log{"outer:1", "outer:11", "tail:11", "tail:1"}));
}

}  // namespace
