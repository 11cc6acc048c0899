// Playback of another player's ball: a roll streamed at 60 states a second over a link that
// delays, jitters and loses datagrams is drawn without jumps and ends exactly where the
// owner's ball stopped; the wire form of a state survives a round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "game/online/ball_state.h"
#include "game/online/remote_ball_path.h"
#include "net/client/client.h"

namespace game::test {
namespace {

// The owner's ball: rolls along x, slowing down, and rests from 3 s on.
glm::vec3 ownerAt(double t) {
  const double s = std::min(t, 3.0);
  return {static_cast<float>(4.0 * s - 2.0 / 3.0 * s * s), 0.1f, 0.0f};
}

struct Link {
  double delay = 0.05;
  double jitter = 0.02;
  double loss = 0.1;
};

struct Playback {
  float largestStep = 0.0f;   // of the copy between two frames
  float ownerLargestStep = 0.0f;
  float finalDistance = 0.0f;
};

Playback play(const Link& link, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  RemoteBallPath path;
  struct InFlight {
    double arrives;
    BallState state;
  };
  std::vector<InFlight> flying;
  for (int i = 0; i <= 6 * 60; ++i) {  // 60 states a second for 6 s
    const double sent = i / 60.0;
    if (unit(random) < link.loss) continue;
    flying.push_back({sent + link.delay + link.jitter * unit(random), {ownerAt(sent), {1, 0, 0, 0}}});
  }
  std::sort(flying.begin(), flying.end(), [](const InFlight& a, const InFlight& b) { return a.arrives < b.arrives; });
  Playback result;
  std::size_t next = 0;
  std::optional<glm::vec3> last;
  const double dt = 1.0 / 60.0;
  for (double now = 0.0; now < 7.0; now += dt) {
    while (next < flying.size() && flying[next].arrives <= now) path.push(now, flying[next++].state);
    const std::optional<BallState> at = path.sample(now);
    if (!at) continue;
    if (last) result.largestStep = std::max(result.largestStep, glm::length(at->position - *last));
    last = at->position;
    result.ownerLargestStep =
        std::max(result.ownerLargestStep, glm::length(ownerAt(now + dt) - ownerAt(now)));
  }
  result.finalDistance = glm::length(*last - ownerAt(10.0));
  return result;
}

TEST(RemoteBallPath, FollowsARollOverALossyLinkWithoutJumpsAndRestsWhereTheOwnersBallRests) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    const Playback p = play({}, seed);
    EXPECT_LT(p.finalDistance, 0.01f) << "within 1 cm once both have stopped";
    // Two lost states in a row still leave the copy moving at most a few frames' worth.
    EXPECT_LT(p.largestStep, 3.0f * p.ownerLargestStep) << "largest step " << p.largestStep;
  }
}

TEST(RemoteBallPath, IsEmptyBeforeTheFirstStateAndRestartsAfterALongGap) {
  RemoteBallPath path(0.1, 1.0);
  EXPECT_FALSE(path.sample(0.0).has_value());
  path.push(0.0, {{0, 0, 0}, {1, 0, 0, 0}});
  path.push(0.5, {{1, 0, 0}, {1, 0, 0, 0}});
  EXPECT_NEAR(path.sample(0.35)->position.x, 0.5f, 1e-4f) << "halfway, 0.1 s behind";
  // The ball was put back on its tee after a silence: it appears there, it does not slide.
  path.push(3.0, {{-5, 0, 0}, {1, 0, 0, 0}});
  EXPECT_EQ(path.sample(3.0)->position, glm::vec3(-5, 0, 0));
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

// A state overtaken on the way (an older tick arriving after a newer one) is refused, across
// the wrap of the 16-bit tick; a repeat of the last one too.
TEST(BallState, TheStreamOrderRefusesLateStatesAcrossTheWrap) {
  BallStateOrder order;
  const std::pair<std::uint16_t, bool> arrivals[] = {
      {65530, true}, {65533, true}, {65531, false}, {65533, false}, {2, true}, {65535, false}, {3, true},
  };
  for (const auto& [tick, taken] : arrivals) EXPECT_EQ(order.take(tick), taken) << "tick " << tick;
}

}  // namespace
}  // namespace game::test
