// Every shipped scene and template, checked against what the game registers: each component
// type it names exists, and each call a widget makes from the file ("this button calls
// MainMenu.onCommand") reaches an object in the file with a component that has that method.
// A typo in a file would otherwise only show as one log line when the button is pressed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/registry.h"
#include "engine/ui/ui_calls.h"

namespace game::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const fs::path CONTENT = PUTT_CONTENT_DIR;

// Reads template files from the shipped resources, or from a map for the in-test fixtures.
class TemplateSource {
 public:
  explicit TemplateSource(std::map<std::string, json> fixed = {}) : m_fixed(std::move(fixed)) {}

  const json* find(const std::string& name) {
    if (auto it = m_fixed.find(name); it != m_fixed.end()) return &it->second;
    if (auto it = m_cache.find(name); it != m_cache.end()) return &it->second;
    std::ifstream in(CONTENT / "resources" / (name + ".json"));
    if (!in) return nullptr;
    return &(m_cache[name] = json::parse(in));
  }

 private:
  std::map<std::string, json> m_fixed;
  std::map<std::string, json> m_cache;
};

// Checks one file: its root objects (a scene's "objects", or a template's one object).
class CallChecker {
 public:
  CallChecker(TemplateSource& templates, std::string file) : m_templates(templates), m_file(std::move(file)) {}

  std::vector<std::string> check(const std::vector<const json*>& roots) {
    m_roots = roots;
    for (const json* root : roots) checkObject(*root, nameOf(*root), 0);
    return m_problems;
  }

 private:
  static constexpr int MAX_DEPTH = 32;

  // A list member of an object, by reference (pointers into it are kept); empty when missing.
  static const json& listOf(const json& object, const char* key) {
    static const json EMPTY = json::array();
    const auto it = object.find(key);
    return it != object.end() && it->is_array() ? *it : EMPTY;
  }

  // A template instance's own "name" wins over its template root's.
  std::string nameOf(const json& node) {
    if (node.contains("name")) return node["name"].get<std::string>();
    if (const json* body = templateBody(node)) return nameOf(*body);
    return "";
  }

  const json* templateBody(const json& node) {
    if (!node.contains("template")) return nullptr;
    return m_templates.find(node["template"].get<std::string>());
  }

  // The components and children an object ends up with once a template instance is expanded.
  const json* effective(const json& node, int depth) {
    if (!node.contains("template")) return &node;
    const json* body = templateBody(node);
    if (body == nullptr || depth > MAX_DEPTH) return nullptr;
    return effective(*body, depth + 1);
  }

  void problem(const std::string& where, const std::string& what) { m_problems.push_back(m_file + ": " + where + ": " + what); }

  void checkObject(const json& node, const std::string& path, int depth) {
    if (node.contains("template") && templateBody(node) == nullptr) {
      problem(path, "no template '" + node["template"].get<std::string>() + "'");
      return;
    }
    const json* object = effective(node, depth);
    if (object == nullptr || depth > MAX_DEPTH) return;
    for (const json& component : listOf(*object, "components")) {
      const std::string type = component.value("type", "");
      if (engine::ComponentRegistry::instance().find(type) == nullptr)
        problem(path, "component type '" + type + "' is not registered");
      for (const auto& [field, value] : component.items()) checkCalls(value, path, type + "." + field);
    }
    for (const json& child : listOf(*object, "children"))
      checkObject(child, path + "/" + nameOf(child), depth + 1);
  }

  // Any array of objects with a "method" in a component's field is a list of calls.
  void checkCalls(const json& value, const std::string& ownerPath, const std::string& field) {
    if (!value.is_array()) return;
    for (const json& call : value) {
      if (!call.is_object() || !call.contains("method")) continue;
      const bool ownObject = !call.contains("target") || call["target"].is_null();
      const std::string targetPath = ownObject ? ownerPath : call["target"].get<std::string>();
      const std::string method = call["method"].get<std::string>();
      const std::string component = call.value("component", "");
      const std::string where = ownerPath + " " + field;
      const json* target = findObject(targetPath);
      if (target == nullptr) {
        problem(where, "calls " + method + " on '" + targetPath + "', which is not in the file");
        continue;
      }
      if (!hasMethod(*target, component, method))
        problem(where, "'" + targetPath + "' has no component" + (component.empty() ? "" : " " + component) +
                           " with a method " + method);
    }
  }

  const json* findObject(const std::string& path) {
    const auto slash = path.find('/');
    const std::string head = path.substr(0, slash);
    for (const json* root : m_roots) {
      if (nameOf(*root) != head) continue;
      const json* found = root;
      std::size_t start = slash;
      while (found != nullptr && start != std::string::npos) {
        const auto next = path.find('/', start + 1);
        const std::string name = path.substr(start + 1, next == std::string::npos ? std::string::npos : next - start - 1);
        found = childNamed(*found, name);
        start = next;
      }
      if (found != nullptr) return found;
    }
    return nullptr;
  }

  const json* childNamed(const json& node, const std::string& name) {
    const json* object = effective(node, 0);
    if (object == nullptr) return nullptr;
    for (const json& child : listOf(*object, "children"))
      if (nameOf(child) == name) return &child;
    return nullptr;
  }

  bool hasMethod(const json& node, const std::string& componentName, const std::string& method) {
    const json* object = effective(node, 0);
    if (object == nullptr) return false;
    for (const json& component : listOf(*object, "components")) {
      const std::string typeName = component.value("type", "");
      if (!componentName.empty() && typeName != componentName) continue;
      const engine::ComponentType* type = engine::ComponentRegistry::instance().find(typeName);
      if (type == nullptr) continue;
      if (type->findMethod(method) != nullptr || engine::UiMethods::instance().find(type->type, method) != nullptr)
        return true;
    }
    return false;
  }

  TemplateSource& m_templates;
  std::string m_file;
  std::vector<const json*> m_roots;
  std::vector<std::string> m_problems;
};

json readFile(const fs::path& path) {
  std::ifstream in(path);
  return json::parse(in);
}

std::vector<std::string> checkScene(const json& scene, const std::string& file, TemplateSource& templates) {
  std::vector<const json*> roots;
  for (const json& object : scene.at("objects")) roots.push_back(&object);
  return CallChecker(templates, file).check(roots);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(ShippedSceneCalls, EveryComponentTypeAndEveryCallInTheShippedScenesResolves) {
  TemplateSource templates;
  std::vector<std::string> problems;
  int scenes = 0;
  for (const auto& entry : fs::directory_iterator(CONTENT / "scenes")) {
    if (entry.path().extension() != ".json") continue;
    ++scenes;
    const auto found = checkScene(readFile(entry.path()), entry.path().filename().string(), templates);
    problems.insert(problems.end(), found.begin(), found.end());
  }
  EXPECT_GE(scenes, 25);
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST(ShippedSceneCalls, EveryComponentTypeAndEveryCallInTheShippedTemplatesResolves) {
  TemplateSource templates;
  std::vector<std::string> problems;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(CONTENT / "resources")) {
    if (entry.path().extension() != ".json") continue;
    const json node = readFile(entry.path());
    // Templates are objects; other resources (ad placements, say) are plain data.
    if (!node.is_object() || !(node.contains("components") || node.contains("children"))) continue;
    ++files;
    const auto found = CallChecker(templates, entry.path().filename().string()).check({&node});
    problems.insert(problems.end(), found.begin(), found.end());
  }
  EXPECT_GE(files, 5);
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

// Every component type that some shipped scene or template names, nested children and template
// bodies included.
void collectTypes(const json& node, std::set<std::string>& types) {
  if (node.is_object()) {
    if (const auto it = node.find("components"); it != node.end() && it->is_array())
      for (const json& component : *it)
        if (component.is_object() && component.contains("type")) types.insert(component["type"].get<std::string>());
    for (const auto& [key, value] : node.items()) collectTypes(value, types);
  } else if (node.is_array()) {
    for (const json& value : node) collectTypes(value, types);
  }
}

std::set<std::string> typesInShippedContent() {
  std::set<std::string> types;
  for (const auto& entry : fs::recursive_directory_iterator(CONTENT))
    if (entry.path().extension() == ".json") collectTypes(readFile(entry.path()), types);
  return types;
}

// The registered component types that no shipped scene or template names, each with what keeps
// it. CONTRIBUTING.md ("Components no shipped file names") gives the same list by kind.
const std::map<std::string, std::string> NOT_IN_SHIPPED_CONTENT = {
    // Put on objects by the game's own code.
    {"ClickEvent", "ClickEvents gives one to every button it collects"},
    {"AudioVolume", "the volume of the player that a Music component makes"},
    // Class-level services: the code calls them; the component form lets a scene carry them.
    {"GameConfig", "the pause flag"},
    {"BallManager", "the ball-mode hub"},
    {"Misc", "the platform test and sized fonts"},
    {"Qelt.Constants", "saved volume, unlocked level, panel switch"},
    // For scene content: the shipped scenes do this another way, or no shipped scene needs it yet.
    {"Music", "the shipped scenes use Qelt.Music"},
    {"ConnectManager", "the shipped scenes meet in the lobby and play through the match flow"},
    {"NetworkCreate", "switches a ConnectManager on"},
    {"LevelSelect", "the main menu uses the level list (LevelManager)"},
    {"LevelButton", "the button LevelSelect copies"},
    {"LevelUnlocker", "the shipped holes unlock through the hole controller"},
    {"DisableIfNoNextLevel", "for a next-hole button on the last hole"},
    {"BaseGameScript", "a round-end presentation a hole may carry"},
    {"TimeScale", "for a hole that runs slower or faster than real time"},
    {"SetGravity", "for a hole with its own gravity"},
    {"SimpleCamera", "the shipped holes use the mode cameras"},
    {"FollowPlayer", "the shipped holes use the mode cameras"},
    {"ShadowFollow", "the ball template draws its own blob shadow"},
    {"RadarEffect", "a camera's ring effect"},
    {"FontResizer", "sizes legacy screen texts"},
    {"LegacyText", "pixel-placed screen text"},
    {"LegacyTexture", "pixel-placed screen picture"},
    {"IgnoreUiRaycastWhenInactive", "a widget filter"},
    {"ShowingAds", "ad calls a scene's buttons may make; no shipped button makes one"},
    {"TranstionLoader", "a scene that forwards to the transition scene"},
    {"TrailRenderer", "the ball's aim line as a ribbon; the shipped balls draw it with a mesh"},
};

// A type that no shipped file names is either dead or kept for a reason; the list above says
// which reason, so a new component that nothing uses, or a listed one that content starts to
// use, shows here instead of going unnoticed.
TEST(ShippedContentComponents, EveryRegisteredTypeIsInShippedContentOrListedWithWhatKeepsIt) {
  const std::set<std::string> used = typesInShippedContent();
  ASSERT_GE(used.size(), 30u);
  std::vector<std::string> problems;
  std::set<std::string> registered;
  for (const std::string& name : engine::ComponentRegistry::instance().names()) {
    registered.insert(name);
    if (!used.contains(name) && !NOT_IN_SHIPPED_CONTENT.contains(name))
      problems.push_back(name + ": registered, in no shipped scene or template, and not listed with what keeps it");
  }
  for (const auto& [name, why] : NOT_IN_SHIPPED_CONTENT) {
    if (!registered.contains(name)) problems.push_back(name + ": listed, but not registered");
    if (used.contains(name)) problems.push_back(name + ": listed (" + why + "), but shipped content uses it now");
  }
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

// The shipped scenes really do make calls from the file, so the checks above have work to do.
TEST(ShippedSceneCalls, TheMainMenuMakesManyCallsFromTheFile) {
  const std::string text = readFile(CONTENT / "scenes" / "01_main_menu.json").dump();
  std::size_t calls = 0;
  for (std::size_t at = text.find("\"method\""); at != std::string::npos; at = text.find("\"method\"", at + 1)) ++calls;
  EXPECT_GE(calls, 20u);
}

// A tiny scene with a button whose call and components are written right, then each kind of
// typo: the checker must name every one.
TEST(ShippedSceneCalls, TyposInAFileAreEachReported) {
  const json button = json::parse(R"({
    "name": "Canvas",
    "components": [{"type": "Canvas"}, {"type": "MainMenu"}],
    "children": [{"name": "Start", "components": [{"type": "UIRect"}, {"type": "Button",
      "onClick": [{"target": "Canvas", "component": "MainMenu", "method": "onCommand", "argument": "Start"}]}]},
      {"template": "Fixture/Panel", "name": "Shop"}]
  })");
  TemplateSource templates({{"Fixture/Panel", json::parse(R"({"name": "Panel", "components": [{"type": "UIRect"}]})")}});
  ASSERT_TRUE(checkScene(json{{"objects", json::array({button})}}, "good.json", templates).empty());

  struct Case {
    const char* what;
    json::json_pointer pointer;
    json value;
    const char* reported;
  };
  const std::vector<Case> cases = {
      {"method", json::json_pointer("/children/0/components/1/onClick/0/method"), "onComand", "with a method onComand"},
      {"component", json::json_pointer("/children/0/components/1/onClick/0/component"), "MainMnu", "no component MainMnu"},
      {"target", json::json_pointer("/children/0/components/1/onClick/0/target"), "Canvs", "'Canvs', which is not in the file"},
      {"type", json::json_pointer("/components/1/type"), "MainMenuu", "type 'MainMenuu' is not registered"},
      {"template", json::json_pointer("/children/1/template"), "Fixture/Panell", "no template 'Fixture/Panell'"},
  };
  for (const Case& c : cases) {
    json broken = button;
    broken[c.pointer] = c.value;
    const auto problems = checkScene(json{{"objects", json::array({broken})}}, "typo.json", templates);
    ASSERT_FALSE(problems.empty()) << c.what;
    EXPECT_NE(joined(problems).find(c.reported), std::string::npos) << c.what << ": " << joined(problems);
  }

  // A call into a template instance's inside reaches the template's components.
  json intoTemplate = button;
  intoTemplate[json::json_pointer("/children/0/components/1/onClick/0")] =
      json{{"target", "Canvas/Shop"}, {"component", "UIRect"}, {"method", "noSuchMethod"}};
  EXPECT_NE(joined(checkScene(json{{"objects", json::array({intoTemplate})}}, "t.json", templates)).find("no component UIRect with a method noSuchMethod"),
            std::string::npos);
}

}  // namespace
}  // namespace game::test
