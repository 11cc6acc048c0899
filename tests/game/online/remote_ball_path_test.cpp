// Playback of another player's ball on its owner's clock: a roll streamed at 60 states a
// second over a scripted link (delay, jitter, loss) is drawn as smoothly as over a clean link
// and ends exactly where the owner's ball stopped; late states, jumps and silences are handled;
// the wire form of a state survives a round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "game/online/ball_state.h"
#include "game/online/remote_ball_path.h"
#include "net/client/client.h"
#include "tests/game/online/ball_playback.h"

namespace game::test {
namespace {

struct Link {
  double delay = 0.05;
  double jitter = 0.0;  // plus or minus, evenly spread
  double loss = 0.0;
};

struct Playback {
  double spread = 0.0;          // of the per-frame playback rate against the owner's clock
  float finalDistance = 1.0f;
  bool restsExactly = false;
};

// The owner draws a frame every 1/60 s give or take 2 ms and streams each frame's pose,
// stamped with its frame clock; the copy is drawn at an even 60 frames a second.
Playback play(const Link& link, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  RemoteBallPath path;
  struct InFlight {
    double arrives;
    std::uint16_t stamp;
    BallState state;
  };
  std::vector<InFlight> flying;
  const double clockStart = 64.9;  // the owner's millisecond stamps wrap during the roll
  for (int frame = 0; frame <= 8 * 60; ++frame) {
    const double sent = frame / 60.0 + 0.002 * (2.0 * unit(random) - 1.0);
    const auto stamp = static_cast<std::uint16_t>(std::llround((clockStart + sent) * 1000.0) & 0xFFFF);
    const double arrives = sent + link.delay + link.jitter * (2.0 * unit(random) - 1.0);
    if (unit(random) < link.loss) continue;
    flying.push_back({arrives, stamp, {rollAt(sent - ROLL_STARTS), {1, 0, 0, 0}}});
  }
  std::stable_sort(flying.begin(), flying.end(), [](const InFlight& a, const InFlight& b) { return a.arrives < b.arrives; });
  PlaybackRate rate;
  std::size_t next = 0;
  BallState shown;
  for (int frame = 0; frame < 9 * 60; ++frame) {
    const double now = frame / 60.0 + 0.005;
    while (next < flying.size() && flying[next].arrives <= now) {
      path.push(flying[next].arrives, flying[next].stamp, flying[next].state);
      ++next;
    }
    const std::optional<BallState> at = path.sample(now);
    if (!at) continue;
    shown = *at;
    rate.frame(now, shown.position);
  }
  Playback result;
  result.spread = rate.spread();
  result.finalDistance = glm::length(shown.position - rollAt(100.0));
  result.restsExactly = shown.position == rollAt(100.0);
  return result;
}

TEST(RemoteBallPath, PlaysARollBackOnTheOwnersClockAsSmoothlyOverAJitteryOrLossyLinkAsOverACleanOne) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    const Playback clean = play({0.05, 0.0, 0.0}, seed);
    const Playback jittery = play({0.05, 0.02, 0.0}, seed);
    const Playback lossy = play({0.08, 0.02, 0.1}, seed);
    for (const Playback* p : {&clean, &jittery, &lossy}) EXPECT_TRUE(p->restsExactly) << "off by " << p->finalDistance;
    EXPECT_LT(clean.spread, 0.05) << "the owner's own frame jitter is smoothed out";
    EXPECT_LE(jittery.spread, 1.1 * clean.spread + 0.002) << "clean " << clean.spread << ", jittery " << jittery.spread;
    EXPECT_LT(lossy.spread, 0.1) << "lossy " << lossy.spread;
  }
}

TEST(RemoteBallPath, WaitsLongerOnceStatesComeLateAndCarriesTheBallOnOverALostHead) {
  RemoteBallPath path;
  const auto roll = [](double t) { return BallState{{static_cast<float>(t), 0, 0}, {1, 0, 0, 0}}; };
  // A steady 50 ms link for two seconds.
  double t = 0.0;
  for (; t < 2.0; t += 1.0 / 60.0) {
    path.push(t + 0.05, static_cast<std::uint16_t>(std::llround(t * 1000.0)), roll(t));
    path.sample(t + 0.05);
  }
  const double steadyLag = path.lag();
  EXPECT_NEAR(steadyLag, 0.05 + 1.0 / 60.0 + 0.004, 0.002) << "one state behind the arrivals";
  // One state 40 ms late: the lag grows to cover it, a little at a time.
  path.push(t + 0.09, static_cast<std::uint16_t>(std::llround(t * 1000.0)), roll(t));
  for (int frame = 0; frame < 120; ++frame) path.sample(t + 0.1 + frame / 60.0);
  EXPECT_NEAR(path.lag(), 0.09 + 0.004, 0.002) << "covers the late state";
  // Nothing more comes: the ball goes on at its speed for 0.1 s, then stays there.
  const double lastSent = t;
  const double later = t + 0.1 + 2.0;
  EXPECT_NEAR(path.sample(later)->position.x, lastSent + 0.1, 3e-3);
}

TEST(RemoteBallPath, RefusesLateStatesAcrossTheWrapShowsJumpsAsJumpsAndRestartsAfterASilence) {
  RemoteBallPath path;
  const auto at = [](float x) { return BallState{{x, 0, 0}, {1, 0, 0, 0}}; };
  const struct {
    std::uint16_t stamp;
    bool taken;
  } arrivals[] = {{65500, true}, {65517, true}, {65510, false}, {65517, false}, {2, true}, {65534, false}, {19, true}};
  double now = 0.0;
  for (const auto& arrival : arrivals) {
    EXPECT_EQ(path.push(now, arrival.stamp, at(0.0f)), arrival.taken) << "stamp " << arrival.stamp;
    now += 0.016;
  }
  // The ball put back on its tee 5 m away within one state: it is never drawn in between.
  path.push(now, 36, at(5.0f));
  for (int frame = 0; frame < 30; ++frame) {
    const float x = path.sample(now + frame / 60.0)->position.x;
    EXPECT_TRUE(x == 0.0f || x == 5.0f) << "drawn at " << x;
  }
  EXPECT_EQ(path.sample(now + 1.0)->position.x, 5.0f);
  // After a long silence, a state with an older-looking stamp starts playback afresh.
  EXPECT_TRUE(path.push(now + 3.0, 10, at(-2.0f)));
  EXPECT_EQ(path.sample(now + 3.0)->position.x, -2.0f);
}

// The stream's wire form: 12 bytes, positions measured from the hole's cup. A hole far from the
// scene's origin keeps the same precision, because only the distance to the cup is sent.
TEST(BallState, SurvivesTheStreamWithinItsPrecisionAndRefusesAShortState) {
  struct Case {
    glm::vec3 cup;
    glm::vec3 ball;
    glm::quat rotation;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1.5f, 0.1f, -2.0f}, glm::normalize(glm::quat(0.9f, 0.1f, 0.3f, 0.0f))},
      {{120.0f, 4.0f, -85.0f}, {140.0f, 4.06f, -100.0f}, glm::normalize(glm::quat(0.1f, -0.7f, 0.7f, 0.1f))},
      {{-3.0f, 0.0f, 7.0f}, {-3.0f, 0.12f, 7.0f}, glm::quat(1, 0, 0, 0)},
      {{5.0f, 1.0f, 5.0f}, {5.0f - 30.0f, 1.5f, 5.0f + 30.0f}, glm::normalize(glm::quat(-0.5f, 0.5f, -0.5f, 0.5f))},
  };
  std::uint16_t tick = 65534;
  for (const Case& c : cases) {
    net::StreamWriter out;
    writeBallState(out, {c.ball, c.rotation}, tick, c.cup);
    EXPECT_EQ(out.bytes().size(), 12u);
    net::StreamReader in(out.bytes());
    BallState got;
    std::uint16_t gotTick = 0;
    ASSERT_TRUE(readBallState(in, c.cup, got, gotTick));
    EXPECT_EQ(gotTick, tick);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(got.position[axis], c.ball[axis], 0.0003f) << "axis " << axis;
    const float degrees = glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(got.rotation, c.rotation)))));
    EXPECT_LT(degrees, 0.5f);
    ++tick;
  }

  net::StreamWriter out;
  writeBallState(out, {{1, 2, 3}, {1, 0, 0, 0}}, 7, glm::vec3(0.0f));
  const std::vector<std::uint8_t> shortBytes(out.bytes().begin(), out.bytes().begin() + 10);
  net::StreamReader cut(shortBytes);
  BallState untouched;
  std::uint16_t untouchedTick = 99;
  EXPECT_FALSE(readBallState(cut, glm::vec3(0.0f), untouched, untouchedTick));
  EXPECT_EQ(untouched.position, glm::vec3(0.0f));
  EXPECT_EQ(untouchedTick, 99);
}

}  // namespace
}  // namespace game::test
