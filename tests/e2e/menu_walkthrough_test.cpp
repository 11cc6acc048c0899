// A first start played through the real binary, headless, from an empty data folder: the
// consent question, the nickname and avatar, hole 1 from the level list played with the hole's
// own input file, back to the menu, and a ball bought with the points the hole earned.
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

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The price the main menu's shop asks for the second ball.
constexpr int BALL_2_PRICE = 150;

// Clicks by label through the menus: the first start (data/first_start.txt, the browser's
// tests play it too), then hole 1 from the level list.
constexpr const char* TO_HOLE_1 = R"(2.40 click "Play"
2.90 click "Close"
3.40 click "Hole 1"
after_scene 2
)";

constexpr const char* BACK_AND_BUY = R"(
# The score panel's way back to the menu (through the consent scene), then the shop.
26.0 click "Menu"
after_scene 1
0.60 click "Close"
1.20 click "Ball Shop"
2.00 click "Buy Ball 2"
2.50 click "Ball 2"
)";

TEST(MenuWalkthrough, AFirstStartPlaysHoleOneFromTheMenuAndBuysABallWithThePoints) {
  std::random_device seed;
  const auto dataDir = std::filesystem::temp_directory_path() / ("putt-walk-" + std::to_string(seed()));
  std::filesystem::create_directories(dataDir);
  const auto script = dataDir / "walk.txt";
  {
    std::ofstream out(script);
    out << readFile(std::string(PUTT_E2E_DATA_DIR) + "/first_start.txt") << TO_HOLE_1
        << readFile(std::string(PUTT_CONTENT_DIR) + "/input/hole_01.txt") << BACK_AND_BUY;
  }
  const auto log = dataDir / "log.txt";
  RunResult run = runProgram(puttBinary(), {"--headless", "--fixed-dt", "0.0166667", "--seconds", "36",
                                            "--input", script.string(), "--log", log.string(),
                                            "--data-dir", dataDir.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;

  using ::testing::Contains;
  const auto lines = readLines(log);
  EXPECT_THAT(lines, Contains("LevelComplete"));
  EXPECT_THAT(lines, ::testing::Not(Contains("Input: no widget matches \"Hole 1\"")));
  EXPECT_THAT(lines, ::testing::Not(Contains("Input: no widget matches \"Buy Ball 2\"")));
  const auto strokes = std::count(lines.begin(), lines.end(), "Adding Force");
  ASSERT_GT(strokes, 0);
  const int earned = static_cast<int>(500 / strokes);
  ASSERT_GE(earned, BALL_2_PRICE) << "one hole's points buy the second ball";

  engine::Store store;
  ASSERT_TRUE(store.open(dataDir).persistent());
  EXPECT_EQ(store.getInt("GDPR", -1), 3);
  EXPECT_EQ(store.getInt("GDPRConsent", -1), 1);
  EXPECT_EQ(store.getString("PlayerName", ""), "Ann");
  EXPECT_EQ(store.getString("Avatar", ""), "avatars_3");
  EXPECT_EQ(store.getString("Mode", ""), "SinglePlayer");
  EXPECT_EQ(store.getInt("LevelManager", -1), 2) << "finishing hole 1 opened hole 2";
  EXPECT_EQ(store.getInt("Ball 2", 0), 1);
  EXPECT_EQ(store.getInt("TotalScore", -1), earned - BALL_2_PRICE);
  EXPECT_EQ(store.getString("SelectedPlayer", ""), "Ball 2");
  std::filesystem::remove_all(dataDir);
}

}  // namespace
}  // namespace putt::test
