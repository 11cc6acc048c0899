// Which parts of the code may include which. SDL stays behind the engine's platform folders
// (input, render, audio, app), so the game and the tools never see a window or an event queue;
// the engine knows nothing of the game, the room protocol or the ads layer; and the network and
// ads layers know nothing of the game. Inside the game the folders stand in one order, each
// including only those below it: core, ball, presentation, online, frontend (the files at the
// game's root sit below them all). A `detail/` folder of the engine is internal to its folder
// (engine/physics/detail/ is for engine/physics/ alone), and the game reaches the UI layer
// through its one header, engine/ui/ui.h. The check walks the source tree and names every include
// that crosses one of those lines, with its file and line.
//
// The engine also names nothing of the game: no string in its sources is one of the game's
// layer, tag, mesh kind or clip names (taken from the game's own tables), so a hazard, a mesh
// or a sound is added in the game and never by editing the engine.
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "game/assets/course_meshes.h"
#include "game/assets/sounds.h"
#include "game/game_layers.h"

#include <cstddef>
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

// The game's folders, bottom first.
const std::vector<std::string> GAME_ORDER = {"assets", "core", "ball", "presentation", "online", "frontend"};

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The game folder of a path under game/ ("" for a file at the game's root).
std::string gameFolder(const std::string& path) {
  const std::string rest = path.substr(std::string("game/").size());
  const auto slash = rest.find('/');
  return slash == std::string::npos ? "" : rest.substr(0, slash);
}

// Place of a game folder in GAME_ORDER; -1 for the root, GAME_ORDER.size() for a folder the
// order does not know.
int gameRank(const std::string& folder) {
  if (folder.empty()) return -1;
  for (std::size_t i = 0; i < GAME_ORDER.size(); ++i)
    if (GAME_ORDER[i] == folder) return static_cast<int>(i);
  return static_cast<int>(GAME_ORDER.size());
}

// Why a game file may not include a game header; empty when it may.
std::string gameCrossing(const std::string& file, const std::string& header) {
  const std::string from = gameFolder(file);
  const std::string to = gameFolder(header);
  if (gameRank(from) == static_cast<int>(GAME_ORDER.size()))
    return "game/" + from + " is not in the game's folder order; add it to the order";
  if (from == to || gameRank(to) < gameRank(from)) return "";
  const std::string where = from.empty() ? "the game's root" : "game/" + from;
  return where + " sits below game/" + to + ": move what it needs down, or ask through an interface or hub of its own";
}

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
  if (const auto detail = header.find("/detail/"); startsWith(header, "engine/") && detail != std::string::npos) {
    const std::string owner = header.substr(0, detail + 1);
    if (!startsWith(file, owner)) return owner + "detail/ is internal to " + owner;
  }
  if (startsWith(file, "game/") && startsWith(header, "engine/ui/") && header != "engine/ui/ui.h")
    return "the game includes the UI layer through engine/ui/ui.h";
  if (startsWith(file, "engine/")) {
    for (const char* upper : {"game/", "net/", "ads/"})
      if (startsWith(header, upper)) return "the engine does not use the game, the network layer or the ads layer";
  }
  if ((startsWith(file, "net/") || startsWith(file, "ads/")) && startsWith(header, "game/"))
    return "the network and ads layers do not use the game";
  if (startsWith(file, "game/") && startsWith(header, "game/")) return gameCrossing(file, header);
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

// Every name the game gives its layers, tags and meshes, and its clips as content names them
// ("synth:<name>": a clip's bare name, such as "click", is also an ordinary word of the
// engine's), less the engine's own layer and tag names.
std::set<std::string> gameNames() {
  std::set<std::string> names;
  for (int layer = 0; layer < engine::MAX_LAYERS; ++layer)
    if (engine::ENGINE_LAYERS.layerName(layer).empty()) names.emplace(game::GAME_LAYERS.layerName(layer));
  names.erase("");
  for (std::string_view tag : game::GAME_TAGS) names.emplace(tag);
  for (std::string_view kind : game::meshes::COURSE_MESH_KINDS) names.emplace(kind);
  for (const engine::SynthRecipe& recipe : game::soundRecipes()) names.insert("synth:" + recipe.info.name);
  return names;
}

// Each string literal of the engine's sources that is one of `names`, with its file and line.
std::vector<std::string> gameNamesInEngine(const fs::path& root, const std::set<std::string>& names) {
  static const std::regex LITERAL(R"re("((?:[^"\\]|\\.)*)")re");
  std::vector<std::string> found;
  if (!fs::is_directory(root / "engine")) return found;
  for (const auto& entry : fs::recursive_directory_iterator(root / "engine")) {
    if (!entry.is_regular_file() || !isSource(entry.path())) continue;
    const std::string file = fs::relative(entry.path(), root).generic_string();
    std::ifstream in(entry.path());
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      const std::string code = line.substr(0, line.find("//"));
      for (auto it = std::sregex_iterator(code.begin(), code.end(), LITERAL); it != std::sregex_iterator(); ++it) {
        const std::string text = (*it)[1].str();
        if (names.contains(text)) found.push_back(file + ":" + std::to_string(number) + ": names the game's \"" + text + "\"");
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

TEST(SourceLayers, TheEngineNamesNoLayerTagMeshOrClipOfTheGame) {
  const std::set<std::string> names = gameNames();
  for (const char* name : {"Water", "PaperMache", "Respawn", "Hole", "plate", "cup", "synth:stroke", "synth:music_course"})
    EXPECT_TRUE(names.contains(name)) << name;
  for (const char* name : {"Default", "Ignore Raycast", "Untagged", "MainCamera", "box"})
    EXPECT_FALSE(names.contains(name)) << name << " is the engine's own";
  const auto found = gameNamesInEngine(PUTT_SOURCE_DIR, names);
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
  write("game/presentation/camera.cpp",
        "#include \"game/presentation/camera.h\"\n#include \"game/ball/ball_script.h\"\n#include \"game/core/hubs.h\"\n"
        "#include \"game/game_info.h\"\n");
  write("engine/physics/step.cpp", "#include \"engine/physics/detail/world_impl.h\"\n");
  write("engine/physics/detail/world_impl.h", "#include \"engine/physics/detail/edge_pass.h\"\n");
  write("game/frontend/shop.cpp", "#include \"engine/ui/ui.h\"\n");
  write("game/frontend/menu.cpp", "#include \"game/online/room_service.h\"\n#include \"game/core/saved_data.h\"\n");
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
      {"game/core/hole.cpp", "#include \"game/core/hubs.h\"\n#include \"game/ball/ball_script.h\"\n",
       "game/core/hole.cpp:2: includes game/ball/ball_script.h (game/core sits below game/ball"},
      {"game/ball/ball.h", "#include \"game/online/network_player.h\"\n",
       "game/ball/ball.h:1: includes game/online/network_player.h (game/ball sits below game/online"},
      {"game/presentation/screens.cpp", "#include \"game/frontend/misc.h\"\n",
       "game/presentation/screens.cpp:1: includes game/frontend/misc.h (game/presentation sits below"},
      {"game/online/flow.cpp", "#include \"game/presentation/camera.h\"\n#include \"game/frontend/rows.h\"\n",
       "game/online/flow.cpp:2: includes game/frontend/rows.h"},
      {"game/info.cpp", "#include \"game/core/keys.h\"\n", "game/info.cpp:1: includes game/core/keys.h (the game's root"},
      {"engine/components/physics_system.cpp", "#include \"engine/physics/detail/world_impl.h\"\n",
       "engine/components/physics_system.cpp:1: includes engine/physics/detail/world_impl.h (engine/physics/detail/ is internal"},
      {"game/ball/sound.cpp", "#include \"engine/audio/detail/channel_mixer.h\"\n",
       "game/ball/sound.cpp:1: includes engine/audio/detail/channel_mixer.h (engine/audio/detail/ is internal"},
      {"game/frontend/menu.h", "#include \"engine/ui/widgets.h\"\n",
       "game/frontend/menu.h:1: includes engine/ui/widgets.h (the game includes the UI layer through engine/ui/ui.h"},
      {"game/extras/toy.cpp", "#include \"game/core/keys.h\"\n", "game/extras is not in the game's folder order"},
  };
  for (const Case& c : cases) {
    write(c.file, c.text);
    const auto found = layerCrossings(root);
    ASSERT_EQ(found.size(), 1u) << c.file << ": " << joined(found);
    EXPECT_NE(found[0].find(c.reported), std::string::npos) << found[0];
    fs::remove(root / c.file);
  }
}

TEST_F(SourceLayersFixture, AGameNameInAnEngineStringIsNamedWithItsFileAndLine) {
  const std::set<std::string> names = {"Water", "cup", "synth:click"};
  write("engine/core/ok.cpp", "// the ball falls into Water and the cup\nint x = layerIndex(\"Default\");  // \"Water\"\n");
  write("game/ball/ball.cpp", "int w = layerIndex(\"Water\");\n");
  ASSERT_TRUE(gameNamesInEngine(root, names).empty()) << joined(gameNamesInEngine(root, names));
  write("engine/physics/water.cpp", "int a;\nconst char* n = \"x\", *m = \"Water\";\n");
  write("engine/audio/clips.h", "play(\"synth:click\");\n");
  const auto found = gameNamesInEngine(root, names);
  ASSERT_EQ(found.size(), 2u) << joined(found);
  EXPECT_EQ(found[0] + "|" + found[1], "engine/audio/clips.h:1: names the game's \"synth:click\"|"
                                      "engine/physics/water.cpp:2: names the game's \"Water\"");
}

}  // namespace
}  // namespace engine::test
