// Every hole of the course is played from its input files with the real binary, headless and
// with a fixed frame time: each must end in the cup in the hole's par or better, score its
// points and unlock the next hole. Each hole has two: the solver's own, with fine turns and
// holds, and a player's, with a few round ones (content/input/player).
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/store/store.h"
#include "run_binary.h"

namespace putt::test {
namespace {

const std::filesystem::path CONTENT = PUTT_CONTENT_DIR;

// The stroke limit the hole's controller is given in its scene file.
int strokeLimit(const std::filesystem::path& sceneFile) {
  std::ifstream in(sceneFile);
  const nlohmann::json scene = nlohmann::json::parse(in);
  std::function<int(const nlohmann::json&)> search = [&](const nlohmann::json& object) -> int {
    for (const auto& component : object.value("components", nlohmann::json::array()))
      if (component.value("type", "") == "GameScript") return component.value("maxNomStrokes", 1000);
    for (const auto& child : object.value("children", nlohmann::json::array()))
      if (int found = search(child); found > 0) return found;
    return 0;
  };
  for (const auto& object : scene["objects"])
    if (int found = search(object); found > 0) return found;
  return 0;
}

// The hole's par, as its intro card gives it ("Par 3    Stroke limit: 7").
int par(const std::filesystem::path& sceneFile) {
  std::ifstream in(sceneFile);
  const nlohmann::json scene = nlohmann::json::parse(in);
  std::function<int(const nlohmann::json&)> search = [&](const nlohmann::json& object) -> int {
    for (const auto& component : object.value("components", nlohmann::json::array())) {
      const std::string text = component.value("text", "");
      if (text.rfind("Par ", 0) == 0) return std::atoi(text.c_str() + 4);
    }
    for (const auto& child : object.value("children", nlohmann::json::array()))
      if (int found = search(child); found > 0) return found;
    return 0;
  };
  for (const auto& object : scene["objects"])
    if (int found = search(object); found > 0) return found;
  return 0;
}

std::vector<int> holeScenes() {
  std::ifstream in(CONTENT / "build.json");
  const nlohmann::json build = nlohmann::json::parse(in);
  std::vector<int> scenes;
  for (int index = 2; index < static_cast<int>(build["scenes"].size()); ++index) scenes.push_back(index);
  return scenes;
}

// Plays hole `scene` from `input` and checks it ends in the cup in par or better.
void playsInPar(int scene, const std::filesystem::path& input) {
  char name[32];
  std::snprintf(name, sizeof name, "hole_%02d", scene - 1);
  ASSERT_TRUE(std::filesystem::exists(input)) << "every hole needs an input file that plays it: " << input;

  std::random_device seed;
  const auto dataDir = std::filesystem::temp_directory_path() / ("putt-replay-" + std::to_string(seed()));
  std::filesystem::create_directories(dataDir);
  {
    engine::Store store;
    ASSERT_TRUE(store.open(dataDir).persistent());
    store.setString("Mode", "SinglePlayer");
    store.setInt("SelectedLevel", scene);
    store.setInt("LevelManager", scene - 1);  // this hole is the furthest unlocked one
  }
  const auto log = dataDir / "log.txt";
  RunResult run = runProgram(puttBinary(), {"--headless", "--scene", std::to_string(scene),
                                            "--fixed-dt", "0.0166667", "--seconds", "90",
                                            "--input", input.string(), "--log", log.string(),
                                            "--data-dir", dataDir.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;

  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const int strokes = static_cast<int>(std::count(lines.begin(), lines.end(), "Adding Force"));
  const int limit = strokeLimit(CONTENT / "scenes" / (std::string(name) + ".json"));
  const int holePar = par(CONTENT / "scenes" / (std::string(name) + ".json"));
  EXPECT_GT(strokes, 0);
  EXPECT_LE(strokes, limit) << name;
  ASSERT_GT(holePar, 0) << name << ": no par on the intro card";
  EXPECT_LE(strokes, holePar) << name << " played over par from " << input;
  EXPECT_THAT(lines, ::testing::Contains("LevelComplete")) << name << " was not finished";
  // Finished in the cup, not given up at the stroke limit (which also finishes and unlocks).
  EXPECT_THAT(lines, ::testing::Contains("Cup: the ball dropped in")) << name << " never reached the cup";

  engine::Store store;
  ASSERT_TRUE(store.open(dataDir).persistent());
  EXPECT_EQ(store.getInt("TotalScore", -1), strokes > 0 ? 500 / strokes : 0) << name;
  EXPECT_EQ(store.getInt("LevelManager", -1), scene) << name << " did not unlock the next hole";
  // The round's card starts with this hole: its par, its strokes, in the cup.
  EXPECT_EQ(store.getString("RoundCard"),
            std::to_string(scene) + ":" + std::to_string(holePar) + ":" + std::to_string(strokes) + ":1")
      << name;
  std::filesystem::remove_all(dataDir);
}

std::string inputName(int scene) {
  char name[32];
  std::snprintf(name, sizeof name, "hole_%02d.txt", scene - 1);
  return name;
}

class CourseReplay : public ::testing::TestWithParam<int> {};

TEST_P(CourseReplay, EndsInTheCupInPar) { playsInPar(GetParam(), CONTENT / "input" / inputName(GetParam())); }

TEST_P(CourseReplay, APlayersRoundPuttsEndInTheCupInPar) {
  playsInPar(GetParam(), CONTENT / "input" / "player" / inputName(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EveryHole, CourseReplay, ::testing::ValuesIn(holeScenes()),
                         [](const auto& testInfo) { return "Hole" + std::to_string(testInfo.param - 1); });

}  // namespace
}  // namespace putt::test
