// No hole of the course goes in without aiming: a putt straight from the tee, the aim left as
// the hole gives it, ends outside the cup for every hold from 0.3 s to 1.2 s. The holes where an
// ace is possible take a turn of the aim and the right hold: the putt that `putt-par --aces`
// found goes in in one, and the hole's par is still a fair player's median strokes. Played
// headless in this process, exactly as the game plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "engine/log/log.h"
#include "hole_sweep.h"

namespace {

const std::filesystem::path CONTENT = PUTT_CONTENT_DIR;
constexpr int HOLES = 23;

class AimlessPutts : public ::testing::TestWithParam<int> {};

TEST_P(AimlessPutts, NoHoldFromTheTeeGoesInWithoutAiming) {
  const int hole = GetParam();
  course::HoleSweep sweep(CONTENT, hole + 1);
  std::string holds;
  for (double hold : sweep.aimlessAces(0.3, 1.2, 0.05)) holds += " " + std::to_string(hold).substr(0, 4);
  EXPECT_TRUE(holds.empty()) << "hole " << hole << " goes in from the tee with no aim at holds" << holds;
}

std::vector<int> everyHole() {
  std::vector<int> holes;
  for (int hole = 1; hole <= HOLES; ++hole) holes.push_back(hole);
  return holes;
}

// The holes with a hard ace, each with one of the putts that go in in one (a turn of the aim in
// pixels, a hold in seconds).
struct AceHole {
  int hole;
  int turn;
  double hold;
};
constexpr AceHole ACE_HOLES[] = {
    {10, 8, 0.84},  // through the tunnel and on to the cup
};

void PrintTo(const AceHole& ace, std::ostream* out) { *out << "hole " << ace.hole; }

class AceHoles : public ::testing::TestWithParam<AceHole> {};

TEST_P(AceHoles, TheFoundPuttGoesInInOne) {
  const AceHole& ace = GetParam();
  course::HoleSweep sweep(CONTENT, ace.hole + 1);
  const std::string start = "0.50 click \"Start\"\n";
  const course::HoleSweep::Outcome first = sweep.play(start, 0.5);
  ASSERT_TRUE(first.ready) << "the hole never became ready to aim";
  double last = 0.0;
  const std::string putt = course::HoleSweep::stroke(start, first.readyTime, ace.turn, ace.hold, last);
  const course::HoleSweep::Outcome played = sweep.play(putt, last);
  EXPECT_TRUE(played.won) << "the ace's putt ended outside the cup, at " << played.x << " " << played.z;
  EXPECT_EQ(played.strokes, 1);
}

// A fair player's sweep plays each hole some ten thousand times: too long for a sanitized build.
TEST_P(AceHoles, ParIsStillAFairPlayersMedian) {
#if PUTT_SWEEPS_IN_TESTS
  const AceHole& ace = GetParam();
  engine::Log::setConsoleEnabled(false);  // ten thousand plays' lines
  course::HoleSweep sweep(CONTENT, ace.hole + 1);
  const course::HoleFigures figures = sweep.fairPlayer(course::SweepOptions{});
  EXPECT_EQ(figures.median(), sweep.par()) << "an ace that is possible must not make the hole easy";
#else
  GTEST_SKIP() << "the fair player's sweep runs in the release build";
#endif
}

INSTANTIATE_TEST_SUITE_P(Holes, AceHoles, ::testing::ValuesIn(ACE_HOLES),
                         [](const auto& testInfo) { return "Hole" + std::to_string(testInfo.param.hole); });

INSTANTIATE_TEST_SUITE_P(EveryHole, AimlessPutts, ::testing::ValuesIn(everyHole()),
                         [](const auto& testInfo) { return "Hole" + std::to_string(testInfo.param); });

}  // namespace
