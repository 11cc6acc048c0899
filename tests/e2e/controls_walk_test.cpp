// A first start walked through the real binary, headless, from an empty data folder, with key
// events only and then with game-pad events only: the consent question, the profile (typed on
// the keyboard; with the pad the suggested nickname is taken), the level list, hole 1 started,
// aimed, putted, paused and resumed and played to the end of its strokes, the end-of-hole panel
// and back to the menu, the shop, and the delete question cancelled and then answered.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/store/store.h"
#include "run_binary.h"

namespace putt::test {
namespace {

const std::filesystem::path CONTENT = PUTT_CONTENT_DIR;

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

// What the walk presses, spelled for one device.
struct Device {
  std::string select, back, down, up, pause;
  bool keyboard = true;
};

const Device KEYS{"key Return", "key Escape", "key Down", "key Up", "key Escape", true};
const Device PAD{"pad A", "pad B", "pad DpadDown", "pad DpadUp", "pad Start", false};

class Walk {
 public:
  explicit Walk(const Device& device) : m_device(device) {}

  // A press and a release `hold` seconds later.
  Walk& press(double at, const std::string& what, double hold = 0.05) {
    const auto space = what.find(' ');
    const std::string kind = what.substr(0, space);
    const std::string name = what.substr(space + 1);
    m_out << at << " " << kind << "_down " << name << "\n" << at + hold << " " << kind << "_up " << name << "\n";
    return *this;
  }
  // A press that loads `scene`: its release belongs to the section of the new scene, whose
  // clock starts with the load (a section waits for a load after every line above it).
  Walk& pressToLoad(double at, const std::string& what, int scene) {
    const auto space = what.find(' ');
    const std::string kind = what.substr(0, space);
    const std::string name = what.substr(space + 1);
    m_out << at << " " << kind << "_down " << name << "\nafter_scene " << scene << "\n0.05 " << kind << "_up " << name
          << "\n";
    return *this;
  }
  Walk& line(const std::string& text) {
    m_out << text << "\n";
    return *this;
  }
  std::string text() const { return m_out.str(); }
  const Device& device() const { return m_device; }

 private:
  const Device& m_device;
  std::ostringstream m_out;
};

std::string walkScript(const Device& d, int limit) {
  Walk w(d);
  w.line("# consent: the second answer");
  w.press(0.5, d.down).pressToLoad(0.8, d.select, 1);
  w.line("# profile: the field has the focus first");
  if (d.keyboard) {
    w.press(0.8, d.select);                                   // edit the field
    for (int i = 0; i < 12; ++i) w.press(1.0 + 0.1 * i, "key Backspace", 0.02);  // the suggestion goes
    w.line("2.30 text \"Ann\"");
    w.press(2.5, d.select);                                   // editing ends
  }
  w.press(2.8, d.down).press(3.1, d.select);                 // OK: the nickname is kept
  w.line("# main panel: Play; the interstitial comes up and the back key closes it; hole 1");
  w.press(3.8, d.select).press(4.6, d.back).pressToLoad(5.2, d.select, 2);
  w.line("# the hole: Start, aim, a putt held half a second, pause and resume");
  w.press(0.5, d.select);
  if (d.keyboard) {
    w.press(1.6, "key Left", 1.0);
  } else {
    w.line("1.60 pad_axis LeftX -1").line("2.60 pad_axis LeftX 0");
  }
  w.press(2.8, d.select, 0.5);
  w.press(6.0, d.pause).press(6.8, d.select);                // paused, then "Resume"
  w.line("# short putts up to the stroke limit: the hole ends on its panel");
  double t = 9.0;
  for (int stroke = 2; stroke <= limit; ++stroke, t += 4.0) w.press(t, d.select, 0.05);
  w.line("# the end-of-hole panel: down to Main Menu");
  w.press(t + 2.0, d.down).pressToLoad(t + 2.6, d.select, 1);
  w.line("# the menu again: the interstitial closed, the shop, back, the options");
  w.press(0.8, d.back);
  w.press(1.4, d.down).press(1.7, d.down).press(2.0, d.select);  // Shop
  w.press(3.0, d.down).press(3.4, d.select);                     // Buy Ball 2: too dear, nothing
  w.press(4.0, d.back);                                          // back to the main panel
  w.press(5.0, d.down).press(5.4, d.select);                     // Options
  // Quality < and >, Fullscreen, Audio, Music - and +, Effects - and +, Keys: nine steps to Delete saved data.
  for (int step = 0; step < 9; ++step) w.press(5.9 + 0.2 * step, d.down);
  w.press(7.7, d.select);                                        // Delete saved data
  w.press(8.4, d.select);                                        // Cancel
  w.press(9.0, d.select).press(9.6, d.down).press(10.0, d.select);  // asked again: Delete
  w.press(10.8, d.back);                                         // back to the main panel
  return w.text();
}

void walk(const Device& device) {
  std::random_device seed;
  const auto dataDir = std::filesystem::temp_directory_path() / ("putt-controls-" + std::to_string(seed()));
  std::filesystem::create_directories(dataDir);
  const int limit = strokeLimit(CONTENT / "scenes" / "hole_01.json");
  ASSERT_GE(limit, 2);
  const auto script = dataDir / "walk.txt";
  std::ofstream(script) << walkScript(device, limit);
  const auto log = dataDir / "log.txt";
  RunResult run = runProgram(puttBinary(), {"--headless", "--fixed-dt", "0.0166667", "--seconds", "70",
                                            "--input", script.string(), "--log", log.string(),
                                            "--data-dir", dataDir.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;

  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  using ::testing::Contains;
  using ::testing::HasSubstr;
  using ::testing::Not;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Adding Force"), limit)
      << "every putt by " << (device.keyboard ? "keys" : "pad") << ", none lost to the pause or a panel";
  EXPECT_THAT(lines, Contains("LevelComplete")) << "the hole ended and opened the next";
  EXPECT_THAT(lines, Contains("OptionsMenu: every saved value deleted"));
  EXPECT_THAT(lines, Not(Contains(HasSubstr("Input: "))));

  engine::Store store;
  ASSERT_TRUE(store.open(dataDir).persistent());
  EXPECT_FALSE(store.hasKey("PlayerName")) << "deleted at the end";
  EXPECT_FALSE(store.hasKey("LevelManager"));
  if (::testing::Test::HasFailure())
    std::cerr << "the walk, its log and saved data are kept in " << dataDir << "\n";
  else
    std::filesystem::remove_all(dataDir);
}

TEST(ControlsWalk, AFirstStartWithTheKeyboardOnly) { walk(KEYS); }

TEST(ControlsWalk, AFirstStartWithTheGamePadOnly) { walk(PAD); }

}  // namespace
}  // namespace putt::test
