// On a phone: a finger dragged across the screen turns the aim, and the on-screen fire button,
// held and let go, plays the stroke. Hole 1's first stroke turned a little left falls into the
// pond, as it does with the mouse.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "run_binary.h"

namespace putt::test {
namespace {

std::vector<std::string> playOnAPhone(const std::string& timeline) {
  std::random_device seed;
  const auto dir = std::filesystem::temp_directory_path() / ("putt-touch-" + std::to_string(seed()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "touch.txt") << timeline;
  RunResult run = runProgram(puttBinary(), {"--headless", "--platform", "android", "--scene", "2",
                                            "--fixed-dt", "0.0166667", "--seconds", "9",
                                            "--input", (dir / "touch.txt").string(),
                                            "--log", (dir / "log.txt").string(), "--data-dir", dir.string()});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::ifstream in(dir / "log.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::filesystem::remove_all(dir);
  return lines;
}

// The fire button sits at the bottom right (80 % across, 85 % down of 1280 x 720).
std::string strokeWithTurn(int dragPixels) {
  return "0.50 click \"Start\"\n"
         "1.53 touch_begin 0 600 400\n"
         "1.55 touch_move 0 " + std::to_string(600 + dragPixels) + " 400\n"
         "1.60 touch_end 0\n"
         "2.93 touch_begin 1 1100 650\n"
         "3.43 touch_end 1\n";
}

TEST(TouchPlay, TheFireButtonPlaysTheStrokeAndADragTurnsTheAim) {
  using ::testing::Contains;
  using ::testing::Not;
  const auto turned = playOnAPhone(strokeWithTurn(-14));
  EXPECT_THAT(turned, Contains("Adding Force")) << "the fire button fired";
  EXPECT_THAT(turned, Contains("EnterWater")) << "turned left into the pond";
  const auto straight = playOnAPhone(strokeWithTurn(0));
  EXPECT_THAT(straight, Contains("Adding Force"));
  EXPECT_THAT(straight, Not(Contains("EnterWater"))) << "straight up the fairway";
}

}  // namespace
}  // namespace putt::test
