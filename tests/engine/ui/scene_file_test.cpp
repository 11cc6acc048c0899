// Widgets come from scene files with their fields by name, and their events call the methods
// the scene names, with the scene's argument or the event's own value.
#include <gtest/gtest.h>

#include "engine/components/render_components.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "tests/engine/core/temp_content.h"
#include "ui_fixture.h"

namespace engine {

// A menu component that records what the scene's widgets call on it.
class MenuRecorder : public Component {
 public:
  std::vector<std::string> commands;
  std::vector<int> levels;
  std::vector<bool> sounds;
  int pings = 0;
  void onCommand(const std::string& command) { commands.push_back(command); }
  void selectLevel(int level) { levels.push_back(level); }
  void setSound(bool on) { sounds.push_back(on); }
  void ping() { ++pings; }
};

// ping is registered by hand inside the component's registration, while the next three go through
// PUTT_UI_METHOD. The menu scene calls methods of both sorts with the same syntax, so both ways of
// registering are exercised.
PUTT_COMPONENT(MenuRecorder) { type.method("ping", &MenuRecorder::ping); }
PUTT_UI_METHOD(MenuRecorder, onCommand);
PUTT_UI_METHOD(MenuRecorder, selectLevel);
PUTT_UI_METHOD(MenuRecorder, setSound);

namespace {

using test::UiWorld;

// The four onClick entries of Start differ on purpose: one names the component and gives a string,
// one leaves the component out and gives a number, one has no argument, and one names a method
// that does not exist. The reference resolution equals the 800 by 480 window MenuWorld opens, so
// sizes in the scene are pixels.
constexpr const char* MENU_SCENE = R"({
  "objects": [
    { "name": "Menu", "components": [ { "type": "MenuRecorder" } ] },
    { "name": "Canvas", "components": [ { "type": "Canvas", "referenceResolution": [800, 480] } ],
      "children": [
        { "name": "Start",
          "components": [
            { "type": "UIRect", "anchorMin": [0.5, 0.25], "anchorMax": [0.5, 0.25], "sizeDelta": [220, 60] },
            { "type": "Button", "faceColor": "#2e7d32", "cornerRadius": 14,
              "onClick": [
                { "target": "Menu", "component": "MenuRecorder", "method": "onCommand", "argument": "Start" },
                { "target": "Menu", "method": "selectLevel", "argument": 3 },
                { "target": "Menu", "method": "ping" },
                { "target": "Menu", "method": "noSuchMethod" } ] } ],
          "children": [
            { "name": "Label", "components": [
              { "type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
              { "type": "Text", "text": "Play", "font": "Fonts/Bold", "fontSize": 24, "alignment": "MiddleCenter",
                "color": "#ffffff" } ] } ] },
        { "name": "Sound",
          "components": [
            { "type": "UIRect", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [40, 40] },
            { "type": "Toggle", "isOn": true, "onValueChanged": [ { "target": "Menu", "method": "setSound" } ] } ] },
        { "name": "NickName",
          "components": [
            { "type": "UIRect", "anchorMin": [0.5, 0.75], "anchorMax": [0.5, 0.75], "sizeDelta": [300, 50] },
            { "type": "InputField", "placeholder": "Your name", "characterLimit": 12,
              "onEndEdit": [ { "target": "Menu", "method": "onCommand" } ] } ] }
      ] }
  ]
})";

struct MenuWorld {
  // Declared before the world so that it is destroyed after it: the runtime is gone before its
  // content folder is.
  test::TempContent content;
  std::unique_ptr<UiWorld> world;

  explicit MenuWorld(const std::string& scene) {
    content.write("scenes/menu.json", scene);
    // The scene file is written before the world is made over its folder. A ContentError thrown
    // while the scene loads leaves through this constructor, which is what the error cases below
    // wait for.
    world = std::make_unique<UiWorld>(800, 480, DisplayMode::Headless, content.root());
    world->runtime.setBuildList({"scenes/menu.json"});
    world->runtime.loadSceneNow(0);
  }
};

TEST(UiSceneFiles, WidgetFieldsAndEventCallsComeFromTheFile) {
  MenuWorld menu(MENU_SCENE);
  UiWorld& world = *menu.world;
  GameObject* startObject = world.scene().find("Canvas/Start");
  ASSERT_NE(startObject, nullptr);
  Button* start = startObject->getComponent<Button>();
  ASSERT_NE(start, nullptr);
  // Green is the middle pair of #2e7d32: 0x7d is 125, and 125 / 255 is about 0.490. The tolerance
  // is far below one colour step (about 0.0039), so a neighbouring value would fail.
  EXPECT_NEAR(start->faceColor.g, 0x7d / 255.0f, 1e-4f);
  EXPECT_EQ(start->cornerRadius, 14.0f);
  const Text* label = labelOf(*startObject);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "Play");
  EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
  MenuRecorder* recorder = world.scene().findObjectOfType<MenuRecorder>();
  ASSERT_NE(recorder, nullptr);

  // The capture has to exist before the click, since the unknown method is reported while the
  // button's calls run.
  LogCapture log;
  world.frames();
  // The position is taken from the button's own rectangle, so the test need not repeat the anchor
  // arithmetic.
  world.clickAt(UiWorld::centre(start->screenRect()));
  EXPECT_EQ(recorder->commands, (std::vector<std::string>{"Start"}));
  EXPECT_EQ(recorder->levels, (std::vector<int>{3}));
  EXPECT_EQ(recorder->pings, 1);
  // The question mark stands where the component would be named; this entry gives none. The report
  // also names the target and the button the call came from.
  EXPECT_TRUE(log.contains("UI call ?.noSuchMethod on 'Menu' from 'Start': no such method"));

  // Code listeners come after the scene's calls; clearing them leaves the scene's calls.
  int codeClicks = 0;
  start->onClick.addListener([&] { ++codeClicks; });
  // The listener is removed before the click, so codeClicks has to stay 0. The scene's calls still
  // run: commands grows from one entry, left by the pointer click, to two.
  start->onClick.removeAllListeners();
  start->click();
  EXPECT_EQ(codeClicks, 0);
  EXPECT_EQ(recorder->commands.size(), 2u);

  // Events with a value pass it on when the scene gives no argument.
  world.clickAt({400, 240});
  // The point (400, 240) is the middle of the window, where Sound is anchored at [0.5, 0.5]. The
  // toggle starts on, so one click turns it off, and the new value false reaches setSound because
  // the entry has no argument.
  EXPECT_EQ(recorder->sounds, (std::vector<bool>{false}));
  InputScript script;
  std::string error;
  ASSERT_TRUE(InputScript::parse("0 type NickName \"Ann\"\n", "menu.input", script, error)) << error;
  // The script is moved away here, so it must not be read afterwards. Its text ends up in
  // onCommand through onEndEdit, which has no argument either; "Ann" is within the limit of 12
  // characters.
  world.input->setScript(std::move(script));
  world.ui->connect(world.runtime);
  world.frames();
  EXPECT_EQ(recorder->commands.back(), "Ann");
}

// The name becomes the test's suffix, so it has to be unique and made of letters, digits and
// underscores, as GoogleTest requires.
struct BadCase {
  const char* name;
  const char* component;  // the Start button's component entry
  const char* expected;   // part of the error message
};

class UiSceneFileErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(UiSceneFileErrors, NameTheFieldAndTheProblem) {
  // The component text is pasted between two pieces of JSON, so each case must supply one complete
  // object. Menu is present with its recorder, which lets a case aim at a real target and leaves
  // its own mistake as the thing to report.
  const std::string scene = std::string(R"({ "objects": [ { "name": "Menu", "components": [ { "type": "MenuRecorder" } ] },
    { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
      { "name": "Start", "components": [ )") + GetParam().component + R"( ] } ] } ] })";
  try {
    MenuWorld menu(scene);
    // FAIL returns from the test without throwing, so the handler below does not see it.
    FAIL() << "the scene loaded";
  } catch (const ContentError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
    EXPECT_NE(message.find("Start"), std::string::npos) << message;
  }
}

// The expected text is what the message must contain beside the object's name. "methd" cannot
// match a correctly spelt "method", and BadAlignment looks for MiddleCenter, a valid name that the
// file never mentions, so the message has to offer it.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiSceneFileErrors,
    ::testing::Values(
        BadCase{"MisspeltKey", R"({ "type": "Button", "onClick": [ { "target": "Menu", "methd": "ping" } ] })", "methd"},
        BadCase{"NoMethod", R"({ "type": "Button", "onClick": [ { "target": "Menu" } ] })", "method"},
        BadCase{"MissingTarget", R"({ "type": "Button", "onClick": [ { "target": "Nowhere", "method": "ping" } ] })",
                "Nowhere"},
        BadCase{"BadArgument", R"({ "type": "Button", "onClick": [ { "method": "ping", "argument": [1] } ] })",
                "argument"},
        BadCase{"BadAlignment", R"({ "type": "Text", "alignment": "Centre" })", "MiddleCenter"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });


// A scene's Sky sets the sky and fog it is drawn with, and so does the ambient light set while
// the scene wakes; the next scene without them is drawn with the defaults again.
TEST(SceneLook, SkyAndAmbientSetWhileLoadingHoldForThatSceneOnly) {
  test::TempContent content;
  content.write("scenes/evening.json", R"({ "objects": [
    { "name": "Sky", "components": [
      { "type": "Sky", "zenith": "#203060", "horizon": "#f0a060", "ground": "#404830", "sunGlow": 0.8,
        "fogStart": 12, "fogEnd": 40 } ] } ] })");
  content.write("scenes/plain.json", R"({ "objects": [ { "name": "Nothing" } ] })");
  UiWorld world(320, 200, DisplayMode::Headless, content.root());
  world.runtime.setBuildList({"scenes/evening.json", "scenes/plain.json"});
  // A copy, not a reference, because loading scenes changes the renderer's settings and the values
  // from before the first load are compared at the end.
  const FrameSettings defaults = world.renderer->frameSettings();
  world.runtime.loadSceneNow(0);
  const FrameSettings& evening = world.renderer->frameSettings();
  // Each colour is checked in a different channel, for example 0x60 / 255, about 0.376, for the
  // zenith's blue, so swapped colours or channels would show.
  EXPECT_NEAR(evening.sky.zenith.b, 0x60 / 255.0f, 1e-4f);
  EXPECT_NEAR(evening.sky.horizon.r, 0xf0 / 255.0f, 1e-4f);
  EXPECT_NEAR(evening.sky.ground.g, 0x48 / 255.0f, 1e-4f);
  EXPECT_FLOAT_EQ(evening.sky.sunGlow, 0.8f);
  EXPECT_FLOAT_EQ(evening.fogStart, 12.0f);
  EXPECT_FLOAT_EQ(evening.fogEnd, 40.0f);
  // Green 0.25 serves as a marker: it must read back now and be gone once the next scene has
  // loaded.
  RenderSettings::setAmbientLight(Color(0.5f, 0.25f, 0.125f, 1.0f));
  EXPECT_FLOAT_EQ(RenderSettings::ambientLight().g, 0.25f);

  world.runtime.loadSceneNow(1);
  const FrameSettings& plain = world.renderer->frameSettings();
  EXPECT_EQ(plain.sky.zenith, defaults.sky.zenith);
  EXPECT_EQ(plain.fogEnd, defaults.fogEnd);
  EXPECT_GT(plain.fogEnd, plain.fogStart) << "distant ground still fades by default";
  EXPECT_NE(RenderSettings::ambientLight().g, 0.25f);
}

}  // namespace
}  // namespace engine
