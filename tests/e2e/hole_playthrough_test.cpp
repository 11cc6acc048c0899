// Plays the first hole with the real binary, headless and with a fixed frame time: a first putt
// into the pond, then from the tee, where the water put the ball back, into the cup; then reads
// what the game saved and logged.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/store/store.h"
#include "run_binary.h"

namespace putt::test {
namespace {

std::vector<std::string> readLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(HolePlaythrough, TheFirstHoleIsPlayedThroughWaterIntoTheCup) {
  std::random_device seed;
  const auto dataDir = std::filesystem::temp_directory_path() / ("putt-hole-" + std::to_string(seed()));
  std::filesystem::create_directories(dataDir);
  {
    // The level list would have stored the chosen hole; the furthest unlocked hole is hole 1.
    engine::Store store;
    ASSERT_EQ(store.open(dataDir).status, engine::StoreOpenResult::Status::Opened);
    store.setString("Mode", "SinglePlayer");
    store.setInt("SelectedLevel", 2);
    store.setInt("LevelManager", 1);
  }
  const auto log = dataDir / "log.txt";
  const std::string input = std::string(PUTT_E2E_DATA_DIR) + "/hole_01_water.txt";
  RunResult run = runProgram(puttBinary(), {"--headless", "--scene", "2", "--fixed-dt", "0.0166667",
                                            "--seconds", "24", "--input", input, "--log", log.string(),
                                            "--data-dir", dataDir.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;

  using ::testing::Contains;
  const auto lines = readLines(log);
  EXPECT_THAT(lines, Contains("Adding Force"));
  EXPECT_THAT(lines, Contains("EnterWater"));
  EXPECT_THAT(lines, Contains("LevelComplete"));
  EXPECT_THAT(lines, Contains("Cup: the ball dropped in")) << "holed, not given up at the limit";
  const auto water = std::find(lines.begin(), lines.end(), "EnterWater");
  const auto cup = std::find(lines.begin(), lines.end(), "Cup: the ball dropped in");
  EXPECT_LT(water, cup) << "the ball went into the water first and was holed after it was put back";
  const auto strokes = std::count(lines.begin(), lines.end(), "Adding Force");
  EXPECT_EQ(strokes, 3) << "the putt into the water counts, and two more hole out from the tee";

  engine::Store store;
  ASSERT_TRUE(store.open(dataDir).persistent());
  EXPECT_EQ(store.getInt("TotalScore", -1), static_cast<int>(500 / strokes));
  EXPECT_EQ(store.getInt("LevelManager", -1), 2) << "finishing the furthest hole unlocks the next";
  EXPECT_EQ(store.getInt("SelectedLevel", -1), 2);
  std::filesystem::remove_all(dataDir);
}

}  // namespace
}  // namespace putt::test
