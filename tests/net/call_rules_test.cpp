// The game's call table: who may send each call and what its arguments must be.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "net/protocol/call_rules.h"

namespace proto = net::protocol;

namespace {
// A_BALL comes out as 2 * 1048576 + 1 = 2097153, above FIRST_COPY, while the tests look up scene
// views by their own small constants. Each lookup is passed the boundary, so the table needs no
// fixed idea of where the copies begin.
constexpr std::uint32_t FIRST_COPY = 1u << 20;
constexpr std::uint32_t A_BALL = (2u << 20) | 1u;
}  // namespace

TEST(CallRules, EachCallOfTheGameHasItsSender) {
  // StartCountdown is listed for two views with different senders, Anyone on the menu and Master
  // in the match, so a lookup by name alone could not pass.
  const struct {
    std::uint32_t view;
    const char* name;
    proto::CallSender sender;
  } cases[] = {
      {proto::MENU_VIEW, "StartCountdown", proto::CallSender::Anyone},
      {proto::MENU_VIEW, "MultiPlayerStart", proto::CallSender::Anyone},
      {proto::MATCH_VIEW, "StartCountdown", proto::CallSender::Master},
      {proto::CONNECT_VIEW, "startHoleRPC", proto::CallSender::Master},
      {proto::CONNECT_VIEW, "setTimeRPC", proto::CallSender::Master},
      {proto::CONNECT_VIEW, "increaseFinishCountRPC", proto::CallSender::Anyone},
      {proto::CONNECT_VIEW, "allPlayersFinishedRPC", proto::CallSender::Master},
      {A_BALL, "CorrectedTimeAndPosition", proto::CallSender::Owner},
      {A_BALL, "ResetPlayer", proto::CallSender::Owner},
      {A_BALL, "CallVictoryRPC", proto::CallSender::Owner},
      {A_BALL, "timesUp", proto::CallSender::Anyone},
  };
  for (const auto& c : cases) {
    const proto::CallRule* rule = proto::findCallRule(c.view, FIRST_COPY, c.name);
    // This has to be an ASSERT: the next line dereferences the rule, and a missing one would crash
    // the whole run instead of naming the call.
    ASSERT_NE(rule, nullptr) << c.name;
    EXPECT_EQ(proto::senderOf(*rule), c.sender) << c.name;
  }
  // These names exist or are unknown, but none belongs to the view asked for; the answer is null
  // in both cases, not a rule of some other view.
  EXPECT_EQ(proto::findCallRule(A_BALL, FIRST_COPY, "StartCountdown"), nullptr) << "a call of another view";
  EXPECT_EQ(proto::findCallRule(proto::MENU_VIEW, FIRST_COPY, "ResetPlayer"), nullptr);
  EXPECT_EQ(proto::findCallRule(A_BALL, FIRST_COPY, "somethingElse"), nullptr);
}

TEST(CallRules, ArgumentsMustBeOfTheirKindFiniteAndInRange) {
  // Countdown times are judged against this clock: 1010 is kept, while 4600 and -2600 are refused
  // although they are ordinary finite numbers.
  const double now = 1000.0;
  // Every ordered comparison with NaN is false, so a check that only asks "too small or too large"
  // would let it through; it needs a case of its own.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto* countdown = proto::findCallRule(proto::MENU_VIEW, FIRST_COPY, "StartCountdown");
  const auto* match = proto::findCallRule(proto::MATCH_VIEW, FIRST_COPY, "StartCountdown");
  const auto* finish = proto::findCallRule(A_BALL, FIRST_COPY, "CorrectedTimeAndPosition");
  const auto* clock = proto::findCallRule(proto::CONNECT_VIEW, FIRST_COPY, "setTimeRPC");
  const auto* reset = proto::findCallRule(A_BALL, FIRST_COPY, "ResetPlayer");
  const struct {
    const char* what;
    const proto::CallRule* rule;
    // The C++ type of each literal decides which kind the argument has, so the casts, the f
    // suffixes and std::int32_t are part of the case. INT_MIN is written as a subtraction because
    // 2147483648 does not fit an int.
    net::Args args;
    bool keeps;
  } cases[] = {
      {"countdown ten seconds ahead", countdown, {now + 10.0}, true},
      {"countdown NaN", countdown, {nan}, false},
      {"countdown 1e300", countdown, {1e300}, false},
      {"countdown an hour ahead", countdown, {now + 3600.0}, false},
      {"countdown long past", countdown, {now - 3600.0}, false},
      {"countdown as a float", countdown, {static_cast<float>(now + 10.0)}, false},
      {"countdown without its time", countdown, {}, false},
      {"countdown with one more", countdown, {now + 10.0, true}, false},
      {"the match's countdown", match, {now + 10.0, true}, true},
      {"the match's countdown with an int for the bool", match, {now + 10.0, std::int32_t{1}}, false},
      {"a finish report", finish, {41.2f, std::int32_t{1}, std::int32_t{3}, true}, true},
      {"a finish at position INT_MIN", finish, {41.2f, std::int32_t{-2147483647 - 1}, std::int32_t{3}, true}, false},
      {"a finish with negative strokes", finish, {41.2f, std::int32_t{1}, std::int32_t{-1}, true}, false},
      {"a finish at an infinite time", finish, {std::numeric_limits<float>::infinity(), std::int32_t{1}, std::int32_t{3}, true}, false},
      {"the shot clock", clock, {std::int32_t{30}}, true},
      {"the shot clock below zero", clock, {std::int32_t{-5}}, false},
      {"a reset with an argument", reset, {std::int32_t{1}}, false},
      {"a reset", reset, {}, true},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.rule, nullptr) << c.what;
    // An empty string means the arguments are accepted; otherwise it holds the reason, which is
    // printed when the expectation fails.
    const std::string why = proto::checkCallArgs(*c.rule, c.args, now);
    EXPECT_EQ(why.empty(), c.keeps) << c.what << ": " << why;
  }
}

TEST(CallRules, TheDeclaredValuesAreDecodedAndOthersSayWhyNot) {
  namespace calls = proto::calls;
  std::string why;
  // decodeCall turns untyped arguments into a tuple of the declared types, or returns an empty
  // optional and puts the reason in why.
  const auto finish = proto::decodeCall<calls::BallFinished>({41.2f, std::int32_t{1}, std::int32_t{3}, true}, why);
  ASSERT_TRUE(finish.has_value()) << why;
  EXPECT_EQ(*finish, std::make_tuple(41.2f, std::int32_t{1}, std::int32_t{3}, true));
  // The reasons count arguments from one. No conversion is made even where C++ would do it
  // silently: 41.2 without its f is a double and is refused.
  const struct {
    net::Args args;
    const char* why;
  } refused[] = {
      {{41.2, std::int32_t{1}, std::int32_t{3}, true}, "argument 1 is double, not float"},
      {{41.2f, std::int32_t{1}, std::int32_t{3}, std::int32_t{1}}, "argument 4 is int, not bool"},
      {{41.2f, std::int32_t{1}, std::int32_t{3}}, "takes 4 arguments, got 3"},
      {{41.2f, std::string("1"), std::int32_t{3}, true}, "argument 2 is string, not int"},
  };
  for (const auto& r : refused) {
    why.clear();
    EXPECT_FALSE(proto::decodeCall<calls::BallFinished>(r.args, why).has_value()) << r.why;
    // The whole text is compared, so rewording a reason in the decoder means changing it here too.
    EXPECT_EQ(why, r.why);
  }
}
