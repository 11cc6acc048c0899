// The compact ball state: every state in the box survives the round trip within half a
// millimetre step and 0.45 of a degree, out-of-box and broken input stays finite, and the
// 96-bit layout is pinned (peers of different builds must read each other's states).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "net/ball_state.h"
#include "net/wrapping_counter.h"

namespace {

// Rotation angle, in degrees, between two unit quaternions (q and -q are the same rotation).
double angleDegrees(const glm::quat& a, const glm::quat& b) {
  // For unit quaternions the dot product is the cosine of half the angle between them, hence the
  // doubling: a quarter turn from identity gives 0.7071, acos gives 45 degrees, and the result is
  // 90. Rounding can push the dot of two equal rotations just past 1, where acos would return NaN,
  // so it is capped.
  const double dot = std::fabs(static_cast<double>(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w));
  return 2.0 * std::acos(std::min(1.0, dot)) * 180.0 / M_PI;
}

bool isUnit(const glm::quat& q) {
  // This compares the squared length, so the length itself may be off by about half of 1e-5. A NaN
  // component makes the comparison false, so a non-finite rotation fails too.
  return std::fabs(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w - 1.0f) < 1e-5f;
}

// Positions travel as offsets, so both directions must be given the same origin. The check is
// EXPECT because ASSERT cannot be used in a function that returns a value.
net::BallState roundTrip(const net::BallState& in, const glm::vec3& origin) {
  const net::BallStateBytes bytes = net::encodeBallState(in, origin);
  net::BallState out;
  EXPECT_TRUE(net::decodeBallState(bytes, origin, out));
  return out;
}

// Rounding to the nearest step errs by at most half a step on each axis.
constexpr float POSITION_TOLERANCE = 0.5f * net::BALL_POSITION_STEP + 1e-5f;  // plus float rounding
constexpr double ANGLE_TOLERANCE_DEGREES = 0.45;

TEST(BallState, RandomStatesInTheBoxComeBackWithinPrecision) {
  // The fixed seed makes a failing sample come back on the next run.
  std::mt19937 random(18);
  std::uniform_real_distribution<float> offset(-net::BALL_POSITION_RANGE, net::BALL_POSITION_RANGE);
  std::normal_distribution<float> gauss(0.0f, 1.0f);
  std::uniform_int_distribution<int> tick(0, 0xFFFF);
  const glm::vec3 origin(12.0f, 6.3f, -9.6f);  // a cup somewhere on the course
  float worstPosition = 0.0f;
  double worstAngle = 0.0;
  for (int i = 0; i < 20000; ++i) {
    net::BallState in;
    in.position = origin + glm::vec3(offset(random), offset(random), offset(random));
    // Four independent Gaussian components, once normalised, spread evenly over all rotations, so
    // no axis or largest component is favoured.
    in.rotation = glm::normalize(glm::quat(gauss(random), gauss(random), gauss(random), gauss(random)));
    in.tick = static_cast<std::uint16_t>(tick(random));
    const net::BallState out = roundTrip(in, origin);
    for (int axis = 0; axis < 3; ++axis)
      worstPosition = std::max(worstPosition, std::fabs(out.position[axis] - in.position[axis]));
    worstAngle = std::max(worstAngle, angleDegrees(in.rotation, out.rotation));
    ASSERT_EQ(out.tick, in.tick);
    ASSERT_TRUE(isUnit(out.rotation)) << i;
  }
  EXPECT_LE(worstPosition, POSITION_TOLERANCE);
  EXPECT_LE(worstAngle, ANGLE_TOLERANCE_DEGREES);
  // Neither tolerance is loose: a coarser step would show in 20000 samples.
  EXPECT_GT(worstPosition, 0.4f * net::BALL_POSITION_STEP);
  EXPECT_GT(worstAngle, 0.3);
}

TEST(BallState, RotationsAtTheEdgesOfTheLargestComponentChoice) {
  const float h = std::sqrt(0.5f);
  const struct {
    const char* what;
    glm::quat q;  // w, x, y, z
  } cases[] = {
      {"identity", {1, 0, 0, 0}},
      {"minus identity (same rotation)", {-1, 0, 0, 0}},
      {"half turn about x", {0, 1, 0, 0}},
      {"half turn about y, negative", {0, 0, -1, 0}},
      {"half turn about z", {0, 0, 0, 1}},
      {"two equal largest", {h, h, 0, 0}},
      {"two equal largest, opposite signs", {0, 0, h, -h}},
      {"all four equal", {0.5f, -0.5f, 0.5f, -0.5f}},
      {"quarter turn about y", {h, 0, h, 0}},
  };
  for (const auto& c : cases) {
    net::BallState in;
    in.rotation = c.q;
    const net::BallState out = roundTrip(in, glm::vec3(0.0f));
    // Comparing by angle accepts either sign of the result, and either pick where two components
    // tie for largest.
    EXPECT_LE(angleDegrees(c.q, out.rotation), ANGLE_TOLERANCE_DEGREES) << c.what;
    EXPECT_TRUE(isUnit(out.rotation)) << c.what;
  }
}

TEST(BallState, OutsideTheBoxOrNotFiniteStaysFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float range = net::BALL_POSITION_RANGE;
  const glm::vec3 origin(1.0f, 2.0f, 3.0f);
  // A finite offset clamps to the nearest face, but a non-finite one decodes to 0 on its own axis
  // and leaves the others alone: {nan, 1, -1} comes back as {0, 1, -1}, and infinity gives 0, not
  // the range.
  const struct {
    const char* what;
    glm::vec3 offset;   // from the origin
    glm::vec3 expected;  // decoded offset
  } cases[] = {
      {"on the box's faces", {range, -range, 0.0f}, {range, -range, 0.0f}},
      {"far outside clamps per axis", {1000.0f, -70.0f, 5.0f}, {range, -range, 5.0f}},
      {"not a number", {nan, 1.0f, -1.0f}, {0.0f, 1.0f, -1.0f}},
      {"infinite", {inf, -inf, 0.25f}, {0.0f, 0.0f, 0.25f}},
  };
  for (const auto& c : cases) {
    net::BallState in;
    in.position = origin + c.offset;
    const net::BallState out = roundTrip(in, origin);
    for (int axis = 0; axis < 3; ++axis)
      EXPECT_NEAR(out.position[axis] - origin[axis], c.expected[axis], 2 * POSITION_TOLERANCE) << c.what << " axis " << axis;
  }
  // None of these has a usable length to divide by, so each must come back as the identity.
  const glm::quat badRotations[] = {{0, 0, 0, 0}, {nan, 0, 0, 0}, {1, inf, 0, 0}};
  for (const glm::quat& q : badRotations) {
    net::BallState in;
    in.rotation = q;
    EXPECT_LE(angleDegrees(roundTrip(in, origin).rotation, glm::quat(1, 0, 0, 0)), ANGLE_TOLERANCE_DEGREES);
  }
  net::BallState scaled;
  scaled.rotation = glm::quat(0.0f, 0.0f, 3.0f, 0.0f);  // not unit: normalised first
  EXPECT_LE(angleDegrees(roundTrip(scaled, origin).rotation, glm::quat(0, 0, 1, 0)), ANGLE_TOLERANCE_DEGREES);
}

TEST(BallState, DecodeRefusesWrongLengthsAndTurnsAnyTwelveBytesIntoAUnitRotation) {
  net::BallState untouched;
  untouched.tick = 77;
  // One byte more than a state holds, so the 13-byte span below stays inside the array.
  const std::uint8_t bytes[13] = {0};
  for (std::size_t length : {std::size_t{0}, std::size_t{11}, std::size_t{13}}) {
    EXPECT_FALSE(net::decodeBallState(std::span(bytes, length), glm::vec3(0.0f), untouched));
    // A refused decode must leave the caller's tick as it was.
    EXPECT_EQ(untouched.tick, 77);
  }
  for (std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0xA5}}) {
    net::BallStateBytes raw;
    raw.fill(fill);
    net::BallState out;
    ASSERT_TRUE(net::decodeBallState(raw, glm::vec3(0.0f), out));
    EXPECT_TRUE(isUnit(out.rotation)) << int(fill);
    for (int axis = 0; axis < 3; ++axis) EXPECT_LE(std::fabs(out.position[axis]), net::BALL_POSITION_RANGE);
  }
}

TEST(BallState, LayoutIsPinned) {
  net::BallState state;
  state.position = glm::vec3(10.0005f, 0.0f, 0.0f);
  state.tick = 0x1234;
  // Fields are packed from the lowest bit up: three 17-bit offsets, 29 bits of rotation, then the
  // tick, low byte first (0x34, 0x12). The x offset of 0.0005 is code 1. In the rotation bits,
  // 0x18 holds a 2-bit field of 3, and 0x20, 0x40 and 0x80 are the top bits of three 9-bit fields,
  // each 256.
  EXPECT_EQ(net::encodeBallState(state, glm::vec3(10.0f, 0.0f, 0.0f)),
            (net::BallStateBytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x20, 0x40, 0x80, 0x34, 0x12}));
  state.position = glm::vec3(-0.0005f, 0.0f, 0.0f);
  state.tick = 0;
  // Offsets are two's complement: -1 in 17 bits is 0x1FFFF, which fills two bytes and the lowest
  // bit of the third. The y field starts at the next bit and stays zero.
  EXPECT_EQ(net::encodeBallState(state, glm::vec3(0.0f)),
            (net::BallStateBytes{0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x18, 0x20, 0x40, 0x80, 0x00, 0x00}));
}

// Ball ticks and datagram sequence numbers, ordered by the one rule, at and around the wrap.
TEST(WrappingCounters, OrderAcrossTheWrapUpToHalfTheRange) {
  // a is newer when a - b, modulo 65536, lies in 1 to 0x7FFF. So 3 against 0xFFF0 is 19 ahead and
  // newer, while 0x7FFF against 0xFFFF is 0x8000 ahead and not. At exactly half the range neither
  // counter is newer, whichever way round they are compared.
  const struct {
    std::uint16_t a, b;
    bool newer;
  } cases[] = {{1, 0, true},          {0, 1, false},          {5, 5, false},          {100, 99, true},
               {99, 100, false},      {0, 0xFFFF, true},      {0xFFFF, 0, false},     {3, 0xFFF0, true},
               {0xFFF0, 3, false},    {0x7FFF, 0, true},      {0x8000, 0, false},     {0, 0x8000, false},
               {0x8001, 0, false},    {0x7FFE, 0xFFFF, true}, {0x7FFF, 0xFFFF, false}};
  for (const auto& c : cases) EXPECT_EQ(net::counterIsNewer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

}  // namespace
