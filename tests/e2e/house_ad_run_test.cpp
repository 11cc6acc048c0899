// House ads in the running game: a scene with the advertising manager's template and a button
// that asks for an interstitial, driven by an input file that clicks by label. Too early a
// request is logged and refused, a later one covers the screen until "Close" is clicked, and
// the next one, loaded meanwhile, shows again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "run_binary.h"

namespace putt::test {
namespace {

class Folder {
 public:
  Folder() {
    std::random_device seed;
    path = std::filesystem::temp_directory_path() / ("putt-ads-e2e-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path);
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  void write(const std::string& relative, const std::string& text) const {
    std::filesystem::create_directories((path / relative).parent_path());
    std::ofstream(path / relative) << text;
  }
  void copyFromContent(const std::string& relative) const {
    std::ifstream in(std::string(PUTT_CONTENT_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    write("content/" + relative, text.str());
  }
  std::filesystem::path path;
};

std::vector<std::string> lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

constexpr const char* SCENE = R"({
  "objects": [
    { "template": "Ads/AdsManager" },
    { "name": "Canvas", "components": [ { "type": "Canvas" } ],
      "children": [
        { "name": "Controls", "components": [ { "type": "ShowingAds" } ] },
        { "name": "ShowAd",
          "components": [ { "type": "UIRect", "sizeDelta": [200, 60] },
                          { "type": "Button", "onClick": [ { "target": "Canvas/Controls", "component": "ShowingAds",
                                                             "method": "ShowInterstitial" } ] } ],
          "children": [ { "name": "Label", "components": [ { "type": "Text", "text": "Show ad" } ] } ] }
      ] }
  ]
})";

TEST(HouseAdRun, AnInterstitialShowsWhenLoadedAndClosesWithItsButton) {
  Folder folder;
  folder.copyFromContent("resources/Ads/AdsManager.json");
  folder.copyFromContent("resources/Ads/placements.json");
  folder.write("content/build.json", R"({ "scenes": ["scenes/ads.json"] })");
  folder.write("content/scenes/ads.json", SCENE);
  // The first interstitial starts loading before the first frame and takes 1.5 s.
  folder.write("input.txt",
               "0.50 click \"Show ad\"\n"   // not loaded yet: refused, a new one starts (ready at 2.0)
               "2.20 click \"Show ad\"\n"   // shown; the next one starts loading (ready at 3.7)
               "2.60 click \"Show ad\"\n"   // the next one is still loading: refused (ready at 4.1)
               "3.00 click \"Close\"\n"
               "4.40 click \"Show ad\"\n");  // shown again, as the close took the first one down;
                                              // it is still up when the run ends
  const auto log = folder.path / "log.txt";
  const RunResult run = runProgram(puttBinary(), {"--headless", "--content-dir", (folder.path / "content").string(),
                                                  "--data-dir", (folder.path / "data").string(), "--fixed-dt",
                                                  "0.0166667", "--seconds", "5.5", "--input",
                                                  (folder.path / "input.txt").string(), "--log", log.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> logged = lines(log);
  const std::vector<std::string> expected = {"Interstitial is not ready yet", "Interstitial is not ready yet"};
  EXPECT_EQ(logged, expected) << run.output;
}

}  // namespace
}  // namespace putt::test
