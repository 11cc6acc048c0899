// No hole of the course goes in without aiming: a putt straight from the tee, the aim left as
// the hole gives it, ends outside the cup for every hold from 0.3 s to 1.2 s. The holes where an
// ace is possible take a turn of the aim and the right hold (tools/course/putt-par counts a fair
// player's aces). Played headless in this process, exactly as the game plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

INSTANTIATE_TEST_SUITE_P(EveryHole, AimlessPutts, ::testing::ValuesIn(everyHole()),
                         [](const auto& testInfo) { return "Hole" + std::to_string(testInfo.param); });

}  // namespace
