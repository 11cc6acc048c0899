// The shipped main menu scene driven by named-button presses only: the options panel's delete
// question opened, cancelled and answered by keys, and what deleting the saved data shows at
// once on the menu (points, nickname, avatar, the level list locked again).
#include <gtest/gtest.h>

#include <string>

#include "engine/log/log.h"
#include "game/core/saved_data.h"
#include "tests/game/frontend/menu_fixture.h"

namespace game::test {
namespace {

constexpr int MAIN_MENU_SCENE = 1;

class ShippedMenuKeys : public ::testing::Test {
 protected:
  ShippedMenuKeys() : menu(PUTT_CONTENT_DIR) {
    engine::UISystem::install(menu.runtime);
    menu.runtime.loadBuildList();
  }
  void load() {
    menu.input->setScreenSize(800, 480);
    menu.runtime.loadSceneNow(MAIN_MENU_SCENE);
    menu.run(2);
  }
  engine::GameObject& object(const std::string& path) {
    engine::GameObject* found = menu.scene().findByPath(path);
    if (!found) throw std::runtime_error("no object " + path);
    return *found;
  }
  // One press, then time for a panel to slide into place and for the select lock to pass.
  void step(engine::NamedButton button, int times = 1) {
    for (int i = 0; i < times; ++i) {
      menu.press(button, 0.02f);
      menu.run(60, 0.02f);
    }
  }

  MenuScene menu;
};

TEST_F(ShippedMenuKeys, TheKeysOpenTheDeleteQuestionCancelItAndThenDeleteAndTheMenuShowsItAtOnce) {
  SavedData::setPlayerName("Ann");
  SavedData::setAvatar("avatars_4");
  SavedData::setTotalScore(700);
  SavedData::setLevelManager(3);
  load();
  engine::GameObject& confirm = object("Canvas/Options Panel/Delete Confirm");
  auto holeOpen = [&](int hole) {
    return object("Canvas/Levels Panel/Card/Level List/Hole " + std::to_string(hole))
        .getComponent<engine::Button>()
        ->interactable;
  };
  ASSERT_TRUE(holeOpen(3));
  EXPECT_EQ(engine::labelOf(object("Canvas/Main Panel/Profile/Name"))->text, "Ann");
  engine::LogCapture log;

  // Main panel: Play, Play online, Shop, Options, ...
  step(engine::NamedButton::Next, 3);
  step(engine::NamedButton::Select);
  // Options: <, >, Fullscreen, Audio, Music - and +, Effects - and +, Keys, Delete saved data, Back.
  step(engine::NamedButton::Next, 9);
  step(engine::NamedButton::Select);
  ASSERT_TRUE(confirm.activeSelf()) << "the question is open";
  step(engine::NamedButton::Next);  // the dialog's own navigation moves, not the panel's
  step(engine::NamedButton::Prev);
  step(engine::NamedButton::Select);  // on Cancel, the safe first answer
  EXPECT_FALSE(confirm.activeSelf());
  EXPECT_EQ(SavedData::totalScore(), 700);

  step(engine::NamedButton::Select);  // the panel's highlight still rests on "Delete saved data"
  ASSERT_TRUE(confirm.activeSelf());
  step(engine::NamedButton::Next);
  step(engine::NamedButton::Select);
  EXPECT_FALSE(confirm.activeSelf());
  EXPECT_EQ(SavedData::totalScore(), 0);
  EXPECT_FALSE(SavedData::hasPlayerName());
  EXPECT_EQ(log.count("ClickEvent"), 5) << "every pressed button sounds, the dialog's answers too";

  EXPECT_EQ(engine::labelOf(object("Canvas/Points/Score"))->text, "0");
  EXPECT_EQ(engine::labelOf(object("Canvas/Main Panel/Profile/Name"))->text, "");
  EXPECT_EQ(object("Canvas/Main Panel/Profile/Avatar").getComponent<engine::UiImage>()->texture, "Textures/Avatar0");
  EXPECT_EQ(object("Canvas/Nickname Panel/Card/NickName").getComponent<engine::InputField>()->text.rfind("Golfer ", 0), 0u)
      << "the field offers a nickname again";
  EXPECT_TRUE(holeOpen(1));
  EXPECT_FALSE(holeOpen(2));
  EXPECT_FALSE(holeOpen(3));
}

TEST_F(ShippedMenuKeys, TheDeleteQuestionIsOpaque) {
  load();
  const engine::Color card = object("Canvas/Options Panel/Delete Confirm/Card").getComponent<engine::UiImage>()->color;
  EXPECT_EQ(card.a, 1.0f) << "the options must not show through the question";
}

}  // namespace
}  // namespace game::test
