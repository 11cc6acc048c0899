// Which parts of the code may include which. SDL stays behind the engine's platform folders
// (input, render, audio, app), so the game and the tools never see a window or an event queue;
// the engine knows nothing of the game, the room protocol or the ads layer; and the network and
// ads layers know nothing of the game. The check walks the source tree and names every include
// that crosses one of those lines, with its file and line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace engine::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> SOURCE_ROOTS = {"engine", "game", "net", "ads", "apps", "tools", "bench"};
const std::vector<std::string> SDL_FOLDERS = {"engine/input/", "engine/render/", "engine/audio/", "engine/app/"};

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool isSource(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".c";
}

bool isSdlHeader(const std::string& header) { return startsWith(header, "SDL"); }

// Why `file` (a path relative to the source root, '/'-separated) may not include `header`;
// empty when it may.
std::string crossing(const std::string& file, const std::string& header) {
  if (isSdlHeader(header)) {
    bool allowed = false;
    for (const std::string& folder : SDL_FOLDERS) allowed = allowed || startsWith(file, folder);
    if (!allowed) return "SDL is only used in engine/input, engine/render, engine/audio and engine/app";
  }
  if (startsWith(file, "engine/")) {
    for (const char* upper : {"game/", "net/", "ads/"})
      if (startsWith(header, upper)) return "the engine does not use the game, the network layer or the ads layer";
  }
  if ((startsWith(file, "net/") || startsWith(file, "ads/")) && startsWith(header, "game/"))
    return "the network and ads layers do not use the game";
  return "";
}

std::vector<std::string> layerCrossings(const fs::path& root) {
  static const std::regex INCLUDE(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
  std::vector<std::string> found;
  for (const std::string& top : SOURCE_ROOTS) {
    if (!fs::is_directory(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      if (!entry.is_regular_file() || !isSource(entry.path())) continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      std::ifstream in(entry.path());
      std::string line;
      int number = 0;
      std::smatch match;
      while (std::getline(in, line)) {
        ++number;
        if (!std::regex_search(line, match, INCLUDE)) continue;
        const std::string why = crossing(file, match[1].str());
        if (!why.empty()) found.push_back(file + ":" + std::to_string(number) + ": includes " + match[1].str() + " (" + why + ")");
      }
    }
  }
  return found;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(SourceLayers, NoIncludeInTheSourceTreeCrossesALayer) {
  ASSERT_TRUE(fs::is_directory(fs::path(PUTT_SOURCE_DIR) / "engine"));
  const auto found = layerCrossings(PUTT_SOURCE_DIR);
  EXPECT_TRUE(found.empty()) << joined(found);
}

// A tiny tree with one allowed and one forbidden include of each kind.
class SourceLayersFixture : public ::testing::Test {
 protected:
  SourceLayersFixture() {
    std::string pattern = (fs::temp_directory_path() / "putt-layers-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root = pattern;
  }
  ~SourceLayersFixture() override { fs::remove_all(root); }

  void write(const std::string& file, const std::string& text) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  }

  fs::path root;
};

TEST_F(SourceLayersFixture, EachKindOfCrossingIsNamedWithItsFileAndLine) {
  write("engine/input/pump.cpp", "#include <SDL.h>\n#include \"engine/log/log.h\"\n");
  write("engine/render/gl.cpp", "#include <SDL2/SDL_video.h>\n");
  write("game/ball/ball.cpp", "#include \"engine/core/scene.h\"\n#include \"net/codes.h\"\n");
  write("net/codes.cpp", "#include \"net/codes.h\"\n");
  ASSERT_TRUE(layerCrossings(root).empty()) << joined(layerCrossings(root));

  struct Case {
    const char* file;
    const char* text;
    const char* reported;
  };
  const std::vector<Case> cases = {
      {"game/frontend/url.cpp", "// opens links\n#include <SDL.h>\n", "game/frontend/url.cpp:2: includes SDL.h"},
      {"engine/components/input.cpp", "  #  include \"SDL_events.h\"\n", "engine/components/input.cpp:1: includes SDL_events.h"},
      {"tools/solver/main.cpp", "#include <SDL2/SDL.h>\n", "tools/solver/main.cpp:1: includes SDL2/SDL.h"},
      {"engine/ui/menu.h", "#include \"game/frontend/main_menu.h\"\n", "engine/ui/menu.h:1: includes game/frontend/main_menu.h"},
      {"engine/core/net.cpp", "#include \"net/value.h\"\n", "engine/core/net.cpp:1: includes net/value.h"},
      {"engine/app/ads.cpp", "#include \"ads/ads.h\"\n", "engine/app/ads.cpp:1: includes ads/ads.h"},
      {"net/server/room.cpp", "#include \"game/online/room.h\"\n", "net/server/room.cpp:1: includes game/online/room.h"},
      {"ads/house.cpp", "#include <game/frontend/poli.h>\n", "ads/house.cpp:1: includes game/frontend/poli.h"},
  };
  for (const Case& c : cases) {
    write(c.file, c.text);
    const auto found = layerCrossings(root);
    ASSERT_EQ(found.size(), 1u) << c.file << ": " << joined(found);
    EXPECT_NE(found[0].find(c.reported), std::string::npos) << found[0];
    fs::remove(root / c.file);
  }
}

}  // namespace
}  // namespace engine::test
