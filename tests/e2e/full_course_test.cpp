// The whole course in one run of the real binary: every hole's own replay, one after the other
// (each counted from its scene's start), the score panel's NEXT between them, and after the last
// hole the way back to the menu. The saved data must then show every hole unlocked and the sum
// of the holes' points.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/store/store.h"
#include "run_binary.h"

namespace putt::test {
namespace {

const std::filesystem::path CONTENT = PUTT_CONTENT_DIR;

struct Replay {
  std::vector<std::string> lines;  // events without comments
  double lastTime = 0.0;
  int strokes = 0;
};

Replay readReplay(const std::filesystem::path& file) {
  Replay replay;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    replay.lines.push_back(line);
    std::istringstream words(line);
    double time = 0.0;
    std::string event, button;
    words >> time >> event >> button;
    replay.lastTime = std::max(replay.lastTime, time);
    if (event == "pointer_up" || event == "touch_end") ++replay.strokes;
  }
  return replay;
}

TEST(FullCourse, AllHolesInARowUnlockTheCourseAndAddUpTheirPoints) {
  std::ifstream buildFile(CONTENT / "build.json");
  const int sceneCount = static_cast<int>(nlohmann::json::parse(buildFile)["scenes"].size());
  std::random_device seed;
  const auto dataDir = std::filesystem::temp_directory_path() / ("putt-course-" + std::to_string(seed()));
  std::filesystem::create_directories(dataDir);

  std::ofstream script(dataDir / "course.txt");
  int expectedTotal = 0;
  for (int scene = 2; scene < sceneCount; ++scene) {
    char name[32];
    std::snprintf(name, sizeof name, "input/hole_%02d.txt", scene - 1);
    const Replay replay = readReplay(CONTENT / name);
    ASSERT_GT(replay.strokes, 0) << name;
    expectedTotal += 500 / replay.strokes;
    script << "after_scene " << scene << "\n";
    for (const std::string& line : replay.lines) script << line << "\n";
    // Past the last stroke's longest roll, the result is on screen: on to the next hole.
    script << replay.lastTime + 12.0 << " click \"NEXT\"\n";
  }
  script.close();
  {
    engine::Store store;
    ASSERT_TRUE(store.open(dataDir).persistent());
    store.setString("Mode", "SinglePlayer");
    store.setInt("SelectedLevel", 2);
    store.setInt("LevelManager", 1);
  }
  const auto log = dataDir / "log.txt";
  RunResult run = runProgram(puttBinary(), {"--headless", "--scene", "2", "--fixed-dt", "0.0166667",
                                            "--seconds", std::to_string(40 * (sceneCount - 2)),
                                            "--input", (dataDir / "course.txt").string(),
                                            "--log", log.string(), "--data-dir", dataDir.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;

  engine::Store store;
  ASSERT_TRUE(store.open(dataDir).persistent());
  EXPECT_EQ(store.getInt("LevelManager", -1), sceneCount - 1) << "every hole unlocked";
  EXPECT_EQ(store.getInt("TotalScore", -1), expectedTotal);
  EXPECT_EQ(store.getInt("SelectedLevel", -1), sceneCount - 1);
  std::filesystem::remove_all(dataDir);
}

}  // namespace
}  // namespace putt::test
