// Scene and template files: fields bound by name, references, templates, scene loads with
// objects kept across them, and every kind of content error.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "engine/core/layers.h"
#include "engine/log/api_misuse.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "temp_content.h"

namespace engine::test {
namespace {

using ::testing::HasSubstr;

// Bound by name through the list of pairs in the registration below, so content says "ANGRY" and
// not a number. A word outside that list is a content error that quotes the allowed words in their
// listed order.
enum class Mood { CALM, ANGRY };

// The component the scene and template files here are bound onto. It carries fields of many kinds
// (numbers, text, vector, colour, enum, lists, references, a template path), and a test reads them
// back after a load. A field the content leaves out keeps its initialiser, which is how Cup's bare
// Probe ends with strokes 3 and label "none".
class Probe : public Component {
 public:
  int strokes = 3;  // defaults are the initialisers
  float force = 2.5f;
  bool loud = false;
  std::string label = "none";
  glm::vec3 offset{0.0f};
  Color tint{1.0f};
  Mood mood = Mood::CALM;
  std::vector<int> limits;
  Ref<GameObject> target;
  Ref<Probe> partner;
  std::vector<Ref<GameObject>> points;
  TemplateRef ballTemplate;
  // Not registered with the other fields, so content cannot set it; only awake() writes it.
  bool awokeWithTarget = false;
  // Notes whether the reference was already set at the moment awake ran. Looking at target after
  // the load could not tell an early binding from a late one.
  void awake() override { awokeWithTarget = static_cast<bool>(target); }
};

// The strings are the keys content uses. A key missing from this list is refused as "unknown
// field", as the 'strokez' case shows, so a new Probe member needs its line here before a scene
// may name it.
PUTT_COMPONENT(Probe) {
  type.field("strokes", &Probe::strokes)
      .field("force", &Probe::force)
      .field("loud", &Probe::loud)
      .field("label", &Probe::label)
      .field("offset", &Probe::offset)
      .field("tint", &Probe::tint)
      .field("mood", &Probe::mood, {{"CALM", Mood::CALM}, {"ANGRY", Mood::ANGRY}})
      .field("limits", &Probe::limits)
      .field("target", &Probe::target)
      .field("partner", &Probe::partner)
      .field("points", &Probe::points)
      .field("ballTemplate", &Probe::ballTemplate);
}

// Lives across loads and notes every scene it sees.
class Keeper : public Component {
 public:
  // Static so that a test can read it without holding a Keeper. It is shared by all tests in the
  // process, so SetUp must empty it first.
  static inline std::vector<int> seen;
  void awake() override { scene().keepAcrossLoads(gameObject()); }
  void onSceneLoaded(int index) override { seen.push_back(index); }
};
// Keeper has no fields to bind, but the registration is still needed: a scene can only name
// component types that are registered.
PUTT_COMPONENT(Keeper) {}

// The application's names these files use.
constexpr std::array<std::string_view, 3> SCENE_TAGS = {"Game", "Hole", "Player"};
// Built on the engine's table because a table that changes the engine's own layers is refused.
// Only slot 8 is named here. SCENE_TAGS need not repeat the engine's tags: "Untagged" is still
// known while this table is installed.
constexpr LayerTable SCENE_LAYERS = [] {
  LayerTable table = ENGINE_LAYERS;
  table.layers[8] = "Wall";
  table.tags = SCENE_TAGS;
  return table;
}();

// Manager stands before Course on purpose: its references to "Course/Cup" name an object further
// down the file, so they can only be resolved once the whole tree exists. Cup has a Probe without
// fields to show the defaults, Hidden is inactive to tell the two lookups apart, and Keep is the
// object that survives the next load.
const char* SCENE_A = R"({ "objects": [
  { "name": "Manager", "tag": "Game", "layer": "Wall", "position": [1, 2, 3],
    "components": [ { "type": "Probe", "strokes": 7, "force": 0.5, "loud": true, "label": "hi",
                      "offset": [1, 0, -1], "tint": "#ff8000", "mood": "ANGRY", "limits": [1, 2],
                      "target": "Course/Cup", "partner": "Course/Cup",
                      "points": ["Course", "Course/Cup"], "ballTemplate": "Offline/Ball 1" } ] },
  { "name": "Course", "active": true, "children": [
      { "name": "Cup", "tag": "Hole", "rotation": [0, 90, 0], "components": [ { "type": "Probe" } ] },
      { "name": "Hidden", "active": false } ] },
  { "name": "Keep", "components": [ { "type": "Keeper" } ] }
] })";

// Shares no object name with scene A, so finding "Other" proves that this scene was loaded.
const char* SCENE_B = R"({ "objects": [ { "name": "Other", "components": [ { "type": "Probe" } ] } ] })";

// The target path starts at the template's own root name. A copy is called "Ball 1(Clone)", so the
// path has to be resolved inside the copy by the template's names and not by a search of the
// scene.
const char* BALL_TEMPLATE = R"({ "name": "Ball 1", "tag": "Player",
  "components": [ { "type": "Probe", "target": "Ball 1/TrailNode" } ],
  "children": [ { "name": "TrailNode", "position": [0, 0.1, 0] } ] })";

class SceneFiles : public ::testing::Test {
 protected:
  // A scene's index is its place in build.json: a.json is 0 and b.json is 1. A template path is
  // taken under resources/ without its extension, so "Offline/Ball 1" is the last file written
  // here.
  void SetUp() override {
    Keeper::seen.clear();
    content.write("build.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"]})");
    content.write("scenes/a.json", SCENE_A);
    content.write("scenes/b.json", SCENE_B);
    content.write("resources/Offline/Ball 1.json", BALL_TEMPLATE);
  }
  // As a member it is in force before SetUp runs and until the fixture is destroyed, which is
  // after a Runtime local to the test body has gone.
  LayerTableScope layers{SCENE_LAYERS};
  TempContent content;
};

TEST_F(SceneFiles, FieldsAreBoundByNameWithInitialisersAsDefaults) {
  Runtime runtime(content.root());
  runtime.loadBuildList();
  runtime.loadSceneNow(0);
  GameObject* manager = runtime.scene().find("Manager");
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->tag(), "Game");
  EXPECT_EQ(manager->layer(), layerIndex("Wall"));
  EXPECT_EQ(manager->transform().position(), glm::vec3(1, 2, 3));
  const Probe& probe = *manager->getComponent<Probe>();
  EXPECT_EQ(probe.strokes, 7);
  EXPECT_FLOAT_EQ(probe.force, 0.5f);
  EXPECT_TRUE(probe.loud);
  EXPECT_EQ(probe.label, "hi");
  EXPECT_EQ(probe.offset, glm::vec3(1, 0, -1));
  // The green byte of "#ff8000" is 0x80, which is 128, so the channel is 128 / 255, about 0.502.
  EXPECT_NEAR(probe.tint.g, 128.0f / 255.0f, 1e-6);
  EXPECT_EQ(probe.mood, Mood::ANGRY);
  EXPECT_EQ(probe.limits, (std::vector<int>{1, 2}));
  EXPECT_EQ(probe.ballTemplate.path, "Offline/Ball 1");

  GameObject* cup = runtime.scene().find("Course/Cup");
  ASSERT_NE(cup, nullptr);
  EXPECT_EQ(probe.target.get(), cup);
  // The same path serves both kinds of reference: target receives the object itself, partner the
  // Probe found on it.
  EXPECT_EQ(probe.partner.get(), cup->getComponent<Probe>());
  ASSERT_EQ(probe.points.size(), 2u);
  EXPECT_EQ(probe.points[1].get(), cup);
  EXPECT_TRUE(probe.awokeWithTarget) << "references are set before any awake";

  const Probe& plain = *cup->getComponent<Probe>();
  EXPECT_EQ(plain.strokes, 3);
  EXPECT_EQ(plain.label, "none");
  // A turn of 90 degrees about y brings forward onto +x, near enough for the rounding of float
  // trigonometry.
  EXPECT_NEAR(cup->transform().forward().x, 1.0f, 1e-5);

  // findByPath also reaches inactive objects, which makes it the way to get at Hidden.
  GameObject* hidden = runtime.scene().findByPath("Course/Hidden");
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->activeSelf());
  EXPECT_EQ(runtime.scene().find("Course/Hidden"), nullptr) << "find returns active objects only";
  EXPECT_EQ(runtime.scene().findWithTag("Hole"), cup);
}

TEST_F(SceneFiles, SceneLoadTakesEffectAfterTheFrameAndKeepsMarkedObjects) {
  Runtime runtime(content.root());
  runtime.loadBuildList();
  runtime.loadSceneNow(0);
  EXPECT_EQ(runtime.currentSceneIndex(), 0);
  // Refs and not plain pointers, because both are tested after the load: a Ref to a destroyed
  // object turns false, where a pointer would dangle.
  Ref<GameObject> manager(runtime.scene().find("Manager"));
  Ref<GameObject> keep(runtime.scene().find("Keep"));

  // Only asks for the scene; the switch happens within the frame() call below.
  runtime.loadScene(1);
  EXPECT_EQ(runtime.currentSceneIndex(), 0) << "not before the frame ends";
  EXPECT_TRUE(manager);
  runtime.frame(0.02f);
  EXPECT_EQ(runtime.currentSceneIndex(), 1);
  EXPECT_FALSE(manager);
  EXPECT_TRUE(keep);
  EXPECT_NE(runtime.scene().find("Other"), nullptr);
  EXPECT_EQ(runtime.sceneCount(), 2);
  // Keeper hears of its own scene, 0, and then of 1, which it can only see by having lived through
  // the switch.
  EXPECT_EQ(Keeper::seen, (std::vector<int>{0, 1}));
}

TEST_F(SceneFiles, TemplatesAreCopiedAtAPoseWithTheirOwnReferences) {
  Runtime runtime(content.root());
  // No scene has been loaded: a template can be instantiated into the runtime's empty scene.
  GameObject* ball = runtime.instantiate("Offline/Ball 1", {4, 0, 2}, quatFromEuler({0, 180, 0}));
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->name(), "Ball 1(Clone)");
  EXPECT_EQ(ball->tag(), "Player");
  EXPECT_EQ(ball->transform().position(), glm::vec3(4, 0, 2));
  Transform* trail = ball->transform().find("TrailNode");
  ASSERT_NE(trail, nullptr);
  // The ball stands at y 0 and its child at local y 0.1. The half turn about y leaves heights
  // alone, so the world height stays 0.1.
  EXPECT_NEAR(trail->position().y, 0.1f, 1e-6);
  EXPECT_EQ(ball->getComponent<Probe>()->target.get(), &trail->gameObject());

  // The rotation {1, 0, 0, 0} is the identity, since glm's quaternion constructor takes w first.
  GameObject* second = runtime.instantiate("Offline/Ball 1", {0, 0, 0}, {1, 0, 0, 0});
  EXPECT_EQ(second->getComponent<Probe>()->target.get(),
            &second->transform().find("TrailNode")->gameObject())
      << "each copy refers to its own children";

  // Copies a live object instead of a file. The suffix is added to the source's current name,
  // hence the second "(Clone)".
  GameObject* copy = runtime.instantiate(*ball, {1, 1, 1}, {1, 0, 0, 0});
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Ball 1(Clone)(Clone)");
  EXPECT_NE(copy->transform().find("TrailNode"), nullptr);

  // A template that cannot be had gives null, unlike a bad scene, which throws.
  EXPECT_EQ(runtime.instantiate("Offline/Missing", {}, {1, 0, 0, 0}), nullptr);
  EXPECT_EQ(runtime.instantiate("../escape", {}, {1, 0, 0, 0}), nullptr);
}

// One broken scene and the pieces its error message must contain. `what` is also the test's name,
// and where `scene` is null it tells deepScene which text to build.
struct BadContent {
  const char* what;
  const char* scene;
  std::vector<const char*> messageParts;
};

class ContentErrors : public ::testing::TestWithParam<BadContent> {
  LayerTableScope layers{SCENE_LAYERS};
};

// Scenes too deep to write out: 30,000 nested arrays in a position, or 100 objects each the
// only child of the one before.
std::string deepScene(const std::string& what) {
  // The text must match the suite's entry exactly; whatever else comes with a null scene gets the
  // nested objects.
  if (what == "arrays nested without end")
    return R"({ "objects": [ { "name": "A", "position": )" + std::string(30000, '[') +
           std::string(30000, ']') + " } ] }";
  std::string scene = R"({ "objects": [ )";
  // Each pass opens an object and its child list, and the next loop closes as many, so the text is
  // valid JSON and only its depth, 100 against a limit of 64, is at fault.
  for (int i = 0; i < 100; ++i) scene += R"({ "name": "N", "children": [ )";
  for (int i = 0; i < 100; ++i) scene += "] }";
  return scene + " ] }";
}

TEST_P(ContentErrors, NameTheFileTheObjectAndTheField) {
  TempContent content;
  content.write("build.json", R"({"scenes": ["scenes/bad.json"]})");
  content.write("scenes/bad.json", GetParam().scene ? std::string(GetParam().scene) : deepScene(GetParam().what));
  Runtime runtime(content.root());
  runtime.loadBuildList();
  // Caught by hand because the message itself is examined, which EXPECT_THROW does not offer.
  try {
    runtime.loadSceneNow(0);
    // FAIL returns from the test, so the object count below is only checked after an error was
    // thrown.
    FAIL() << "expected a content error for " << GetParam().what;
  } catch (const ContentError& error) {
    const std::string message = error.what();
    EXPECT_THAT(message, HasSubstr("scenes/bad.json"));
    for (const char* part : GetParam().messageParts) EXPECT_THAT(message, HasSubstr(part));
  }
  // This runtime held no scene before, so zero means the failed load left no object of its own.
  EXPECT_EQ(runtime.scene().objectCount(), 0) << "nothing half-built is left alive";
}

// The number cases sit at different limits. 1e999 is beyond a double (about 1.8e308), 1e300 fits a
// double but not a float (about 3.4e38), and 1e39 is just past a float. 18446744073709551615 is
// 2^64 - 1, which only an unsigned 64-bit integer can hold.
INSTANTIATE_TEST_SUITE_P(
    EachKind, ContentErrors,
    ::testing::Values(
        BadContent{"invalid JSON", R"({ "objects": [ { "name": "A", } ] })", {"not valid JSON"}},
        BadContent{"unknown component",
                   R"({ "objects": [ { "name": "A", "components": [ { "type": "Nope" } ] } ] })",
                   {"object 'A'", "unknown component type 'Nope'"}},
        BadContent{"unknown field",
                   R"({ "objects": [ { "name": "A", "children": [ { "name": "B",
                       "components": [ { "type": "Probe", "strokez": 1 } ] } ] } ] })",
                   {"object 'A/B'", "component 'Probe'", "field 'strokez'", "unknown field"}},
        BadContent{"wrong type",
                   R"({ "objects": [ { "name": "A", "components": [ { "type": "Probe", "strokes": "many" } ] } ] })",
                   {"object 'A'", "field 'strokes'", "expected a number"}},
        BadContent{"missing reference",
                   R"({ "objects": [ { "name": "A", "components": [ { "type": "Probe", "target": "Nowhere/Cup" } ] } ] })",
                   {"object 'A'", "field 'target'", "no object 'Nowhere/Cup'"}},
        BadContent{"unknown layer", R"({ "objects": [ { "name": "A", "layer": "Lava" } ] })",
                   {"object 'A'", "field 'layer'", "unknown layer 'Lava'"}},
        BadContent{"unknown tag", R"({ "objects": [ { "name": "A", "tag": "Respawn" } ] })",
                   {"object 'A'", "field 'tag'", "unknown tag 'Respawn'"}},
        BadContent{"bad enum",
                   R"({ "objects": [ { "name": "A", "components": [ { "type": "Probe", "mood": "SAD" } ] } ] })",
                   {"field 'mood'", "expected one of: CALM, ANGRY"}},
        BadContent{"number too large for a double",
                   R"({ "objects": [ { "name": "A", "children": [ { "name": "B", "position": [0, 1e999, 0] } ] } ] })",
                   {"object 'A/B'", "field 'position'", "the number 1e999 is too large"}},
        BadContent{"number too large for a double in a component",
                   R"({ "objects": [ { "name": "A", "components": [ { "type": "Probe", "force": -1e400 } ] } ] })",
                   {"object 'A'", "component 'Probe'", "field 'force'", "too large"}},
        BadContent{"number too large for a float",
                   R"({ "objects": [ { "name": "A", "components": [ { "type": "Probe", "force": 1e300 } ] } ] })",
                   {"object 'A'", "field 'force'", "number out of range"}},
        BadContent{"vector element too large for a float",
                   R"({ "objects": [ { "name": "A", "scale": [1, 1e39, 1] } ] })",
                   {"object 'A'", "field 'scale'", "number out of range"}},
        BadContent{"uniform scale too large for a float", R"({ "objects": [ { "name": "A", "scale": 1e39 } ] })",
                   {"object 'A'", "field 'scale'", "number out of range"}},
        BadContent{"whole number beyond 64 bits",
                   R"({ "objects": [ { "name": "A", "components": [ { "type": "Probe", "strokes": 18446744073709551615 } ] } ] })",
                   {"field 'strokes'", "number out of range"}},
        BadContent{"arrays nested without end", nullptr, {"nested deeper than 256 levels"}},
        BadContent{"objects nested without end", nullptr, {"objects nested deeper than 64 levels"}}),
    [](const auto& testInfo) {
      // GoogleTest accepts only letters, digits and underscores in these names and needs them
      // unique. Spaces are replaced, "bad enum" becoming "bad_enum", so a `what` must not contain
      // other punctuation or repeat.
      std::string name = testInfo.param.what;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

TEST(LayerTables, TheInstalledTableNamesTheLayersAndATableThatMovesTheEngineOnesIsRefused) {
  // Counts on the engine's own table being in force when the test starts, so a scope left open
  // elsewhere would break it.
  EXPECT_EQ(layerIndex("Wall"), -1) << "the engine names none of an application's layers";
  EXPECT_EQ(layerIndex("Ignore Raycast"), IGNORE_RAYCAST_LAYER);
  EXPECT_TRUE(isKnownTag("MainCamera"));
  EXPECT_FALSE(isKnownTag("Player"));
  {
    LayerTableScope scope(SCENE_LAYERS);
    EXPECT_EQ(layerIndex("Wall"), 8);
    EXPECT_EQ(layerName(8), "Wall");
    EXPECT_TRUE(isKnownTag("Player"));
    EXPECT_TRUE(isKnownTag("Untagged"));
  }
  EXPECT_EQ(layerIndex("Wall"), -1) << "the scope puts the engine's table back";

  LayerTable moved = SCENE_LAYERS;
  // Slot 2 is one of the engine's layers; this one change is what makes the table unacceptable.
  moved.layers[2] = "Glass";
  std::vector<std::string> reported;
  // The refusal is reported as API misuse and not thrown, so the reports are collected here. The
  // callback writes to `reported`, which is declared first and therefore outlives the scope.
  ApiMisuseScope misuse([&](const std::string& message) { reported.push_back(message); });
  installLayerTable(moved);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_THAT(reported[0], HasSubstr("installLayerTable"));
  EXPECT_EQ(layerIndex("Glass"), -1) << "the table was not installed";
}

// Self names itself directly, while A reaches itself through B and the plain object C. The message
// gives only the templates of the chain, so Top and C do not appear in "A -> B -> A".
TEST(ContentErrorsOnLoad, TemplatesThatContainThemselvesAreRefusedNamingTheChain) {
  TempContent content;
  content.write("build.json", R"({"scenes": ["scenes/self.json", "scenes/loop.json"]})");
  content.write("scenes/self.json", R"({ "objects": [ { "template": "Self" } ] })");
  content.write("scenes/loop.json", R"({ "objects": [ { "name": "Top", "children": [ { "template": "A" } ] } ] })");
  content.write("resources/Self.json", R"({ "name": "Self", "children": [ { "template": "Self" } ] })");
  content.write("resources/A.json", R"({ "name": "A", "children": [ { "template": "B" } ] })");
  content.write("resources/B.json", R"({ "name": "B", "children": [ { "name": "C", "children": [ { "template": "A" } ] } ] })");
  const struct {
    int scene;
    const char* message;
  } cases[] = {{0, "template 'Self' contains itself (Self -> Self)"},
               {1, "template 'A' contains itself (A -> B -> A)"}};
  for (const auto& c : cases) {
    // A new runtime for each case, so that the count of zero below speaks for this load alone.
    Runtime runtime(content.root());
    runtime.loadBuildList();
    try {
      runtime.loadSceneNow(c.scene);
      // Unlike FAIL this does not return, so the other case still runs.
      ADD_FAILURE() << "expected a content error for scene " << c.scene;
    } catch (const ContentError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
      EXPECT_THAT(error.what(), HasSubstr("field 'template'"));
    }
    EXPECT_EQ(runtime.scene().objectCount(), 0);
  }
  // The same template twice side by side is no loop.
  content.write("scenes/self.json", R"({ "objects": [ { "template": "B" }, { "template": "B", "name": "B2" } ] })");
  // B no longer leads back to A, which leaves two plain uses of one template. The new Runtime
  // below loads the rewritten files.
  content.write("resources/B.json", R"({ "name": "B", "children": [ { "name": "C" } ] })");
  Runtime runtime(content.root());
  runtime.loadBuildList();
  runtime.loadSceneNow(0);
  // The name given beside "template" replaces the template's own, so the second copy is found as
  // "B2".
  EXPECT_NE(runtime.scene().find("B2"), nullptr);
}

TEST(ContentErrorsOnLoad, ABadSceneLeavesTheOldSceneStanding) {
  TempContent content;
  content.write("build.json", R"({"scenes": ["scenes/ok.json", "scenes/bad.json"]})");
  content.write("scenes/ok.json", R"({ "objects": [ { "name": "Still" } ] })");
  content.write("scenes/bad.json", "{ nope");
  Runtime runtime(content.root());
  runtime.loadBuildList();
  runtime.loadSceneNow(0);
  // Asking for the bad scene does not throw; its error comes out of the frame that tries to
  // switch, so callers of frame() must expect a ContentError.
  runtime.loadScene(1);
  EXPECT_THROW(runtime.frame(0.02f), ContentError);
  // The old scene may only be taken down once the new one has proved loadable; otherwise a broken
  // file would leave the runtime with nothing.
  EXPECT_NE(runtime.scene().find("Still"), nullptr);
}

}  // namespace
}  // namespace engine::test
