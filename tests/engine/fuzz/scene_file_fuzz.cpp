// Fuzz target: a scene file's text, parsed and built into a scene. Any input must end in a
// scene or a ContentError; a crash, a hang, a leak or undefined behaviour is a finding.
//
// A small content folder is made once: a build list, and templates the input may instance
// (one that instances another, one that instances itself), so that template paths, nesting and
// references all get reached. One component type has a field of every kind the loader reads.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/core/content_json.h"
#include "engine/core/field_codecs.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/scene_file.h"
#include "engine/log/log.h"

namespace {

enum class Mood { CALM, ANGRY };

class FuzzProbe : public engine::Component {
 public:
  int strokes = 0;
  float force = 0.0f;
  bool loud = false;
  std::string label;
  glm::vec3 offset{0.0f};
  engine::Color tint{1.0f};
  Mood mood = Mood::CALM;
  std::vector<int> limits;
  engine::Ref<engine::GameObject> target;
  std::vector<engine::Ref<engine::GameObject>> points;
  engine::TemplateRef spawn;
};

PUTT_COMPONENT(FuzzProbe) {
  type.field("strokes", &FuzzProbe::strokes)
      .field("force", &FuzzProbe::force)
      .field("loud", &FuzzProbe::loud)
      .field("label", &FuzzProbe::label)
      .field("offset", &FuzzProbe::offset)
      .field("tint", &FuzzProbe::tint)
      .field("mood", &FuzzProbe::mood, {{"CALM", Mood::CALM}, {"ANGRY", Mood::ANGRY}})
      .field("limits", &FuzzProbe::limits)
      .field("target", &FuzzProbe::target)
      .field("points", &FuzzProbe::points)
      .field("spawn", &FuzzProbe::spawn);
}

std::filesystem::path makeContent() {
  char pattern[] = "/tmp/putt-scene-fuzz-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) std::abort();
  const std::filesystem::path root = made;
  auto write = [&](const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << text;
  };
  write("build.json", R"({"scenes": ["scenes/s.json"]})");
  write("scenes/s.json", R"({"objects": []})");
  write("resources/A.json", R"({"name": "A", "children": [{"template": "B"}],
    "components": [{"type": "FuzzProbe", "target": "A/B", "spawn": "B"}]})");
  write("resources/B.json", R"({"name": "B", "position": [1, 2, 3], "children": [{"name": "C"}]})");
  write("resources/Loop.json", R"({"name": "Loop", "children": [{"template": "Loop"}]})");
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path content = makeContent();
  static const bool quiet = [] {
    engine::Log::setConsoleEnabled(false);
    return true;
  }();
  (void)quiet;
  engine::Runtime runtime(content);
  runtime.loadBuildList();
  try {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto document = engine::parseContentJson(text, "fuzz.json");
    engine::SceneFile::load(runtime.scene(), document, "fuzz.json");
    runtime.frame(0.02f);
  } catch (const engine::ContentError&) {
    // The expected answer to a bad file.
  }
  return 0;
}
