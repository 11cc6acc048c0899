// The sample options and shop panels (menu_panels/: the layout the main menu scene copies),
// loaded from their files: every widget on screen at phone and desktop sizes, no two controls
// on top of each other, the delete confirmation driven by the keys, and buying a ball by taps.
#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "game/frontend/options_menu.h"
#include "game/core/saved_data.h"
#include "tests/game/frontend/menu_fixture.h"

namespace game::test {
namespace {

// Loads two scenes from the tests' own panel folder into a MenuScene with the UI system installed,
// and checks them in three ways: the pixel rectangles of the widgets in draw order, named-button
// presses that pass through the input system frame by frame, and direct clicks on objects found by
// path. The results are read back from SavedData and from the labels. The fixture is built anew
// for each test, and a test that needs points saves them before it loads its scene.
constexpr const char* PANELS_DIR = PUTT_SOURCE_TESTS_DIR "/game/frontend/menu_panels";
// These are positions in the build list of PANELS_DIR, not the shipped game's scene numbers.
constexpr int OPTIONS_SCENE = 0;
constexpr int SHOP_SCENE = 1;

class MenuPanels : public ::testing::Test {
 protected:
  // The input system already exists when the UI system is installed, because MenuScene's
  // constructor adds it. The build list has to be read before load() can ask for a scene by index.
  MenuPanels() : menu(PANELS_DIR) {
    ui = &engine::UISystem::install(menu.runtime);
    menu.runtime.loadBuildList();
  }
  // The screen size is set before the scene loads, so no frame of it is laid out at another size.
  // Two frames then run before a test looks at anything.
  void load(int scene, glm::ivec2 screen = {800, 480}) {
    menu.input->setScreenSize(screen.x, screen.y);
    menu.runtime.loadSceneNow(scene);
    menu.run(2);
  }
  // A wrong path throws, which googletest reports as a failure naming the path, where a null
  // pointer would crash the run.
  engine::GameObject& object(const std::string& path) {
    engine::GameObject* found = menu.scene().findByPath(path);
    if (!found) throw std::runtime_error("no object " + path);
    return *found;
  }

  MenuScene menu;
  engine::UISystem* ui = nullptr;
};

// The comparisons are strict, so rectangles that only share an edge do not overlap: with a from x
// 0 to 100 and b starting at x 100, 100 < 100 is false.
bool overlaps(const engine::PixelRect& a, const engine::PixelRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_F(MenuPanels, EveryWidgetIsOnScreenAndNoTwoControlsOverlap) {
  for (int scene : {OPTIONS_SCENE, SHOP_SCENE}) {
    for (glm::ivec2 screen : {glm::ivec2(800, 480), glm::ivec2(1920, 1080), glm::ivec2(480, 320)}) {
      SCOPED_TRACE("scene " + std::to_string(scene) + " at " + std::to_string(screen.x) + "x" + std::to_string(screen.y));
      load(scene, screen);
      std::vector<std::pair<std::string, engine::PixelRect>> controls;
      int widgets = 0;
      for (const auto& entry : ui->widgetsInDrawOrder(menu.scene(), glm::vec2(screen))) {
        ++widgets;
        const engine::PixelRect r = entry.space.pixelRect();
        const std::string& name = entry.widget->gameObject().name();
        // Half a pixel is allowed for rounding on each side: at a height of 480 a bottom edge at
        // 480.4 passes and one at 480.6 fails.
        EXPECT_GE(r.x, -0.5f) << name;
        EXPECT_GE(r.y, -0.5f) << name;
        EXPECT_LE(r.x + r.width, static_cast<float>(screen.x) + 0.5f) << name;
        EXPECT_LE(r.y + r.height, static_cast<float>(screen.y) + 0.5f) << name;
        if (dynamic_cast<engine::Selectable*>(entry.widget)) controls.emplace_back(name, r);
      }
      // Without this a nearly empty scene would pass, since the loops would have nothing to
      // compare.
      EXPECT_GT(widgets, 10);
      for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
          EXPECT_FALSE(overlaps(controls[i].second, controls[j].second))
              << controls[i].first << " and " << controls[j].first;
    }
  }
}

TEST_F(MenuPanels, TheKeysOpenTheQuestionCancelItAndThenDelete) {
  SavedData::setTotalScore(700);
  SavedData::setPlayerName("Ann");
  load(OPTIONS_SCENE);
  engine::GameObject& confirm = object("Canvas/Options/Confirm");
  engine::LogCapture log;
  // The press takes one frame and the 20 frames after it add 0.2 seconds at the default 0.01, so a
  // following Select is not swallowed.
  auto step = [&](engine::NamedButton button) {
    menu.press(button);
    menu.run(20);  // past the select lock
  };
  // Buttons: <, >, Audio, Delete, Back. Three steps reach "Delete saved data".
  for (int i = 0; i < 3; ++i) step(engine::NamedButton::Next);
  step(engine::NamedButton::Select);
  ASSERT_TRUE(confirm.activeSelf());
  step(engine::NamedButton::Select);  // the question starts on "Cancel"
  EXPECT_FALSE(confirm.activeSelf());
  EXPECT_EQ(SavedData::totalScore(), 700);

  step(engine::NamedButton::Select);  // the panel's highlight is still on "Delete saved data"
  ASSERT_TRUE(confirm.activeSelf());
  step(engine::NamedButton::Next);
  step(engine::NamedButton::Select);
  EXPECT_FALSE(confirm.activeSelf());
  EXPECT_EQ(SavedData::totalScore(), 0);
  EXPECT_FALSE(SavedData::hasPlayerName());
  // The four are the Select presses: open, cancel, open again, delete. The moves with Next add
  // none.
  EXPECT_EQ(log.count("ClickEvent"), 4) << "every pressed button sounds, the dialog's answers too";
}

TEST_F(MenuPanels, TapsBuyABallWithThePointsAndSelectIt) {
  // 250 lies between the two prices: Ball 2 costs 200 and leaves 50, while Ball 3 at 500 is out of
  // reach.
  SavedData::setTotalScore(250);
  load(SHOP_SCENE);
  EXPECT_EQ(engine::labelOf(object("Canvas/Shop/PlayerScore"))->text, "250");
  engine::GameObject& ball2 = object("Canvas/Shop/Ball 2");
  engine::GameObject& buy2 = object("Canvas/Shop/Ball 2/Lock/Buy Ball 2");
  engine::GameObject& buy3 = object("Canvas/Shop/Ball 3/Lock/Buy Ball 3");
  EXPECT_EQ(engine::labelOf(object("Canvas/Shop/Ball 3/Price"))->text, "500");
  engine::UISystem::click(ball2);  // locked: nothing
  EXPECT_EQ(SavedData::selectedPlayer(), "Ball 1");
  engine::UISystem::click(buy3);  // 500 > 250: nothing
  EXPECT_FALSE(SavedData::isBallUnlocked("Ball 3"));
  engine::UISystem::click(buy2);
  EXPECT_TRUE(SavedData::isBallUnlocked("Ball 2"));
  EXPECT_EQ(SavedData::totalScore(), 50);
  EXPECT_FALSE(buy2.activeInHierarchy()) << "the buy button goes with the padlock";
  EXPECT_EQ(engine::labelOf(object("Canvas/Shop/PlayerScore"))->text, "50") << "the main menu's points label follows";
  // The same click did nothing while the ball was locked; the purchase is what lets it through
  // now.
  engine::UISystem::click(ball2);
  EXPECT_EQ(SavedData::selectedPlayer(), "Ball 2");
  EXPECT_TRUE(ball2.getComponent<engine::Toggle>()->isOn);
  EXPECT_FALSE(object("Canvas/Shop/Ball 1").getComponent<engine::Toggle>()->isOn);
}

}  // namespace
}  // namespace game::test
