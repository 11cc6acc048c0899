// The main menu's level list: which buttons are usable, and what a button's click loads.
#include "game/frontend/level_list.h"

#include <gtest/gtest.h>

#include "game/core/saved_data.h"
#include "tests/game/frontend/front_end_scene.h"

namespace game::test {
namespace {

// A level list of `buttons` children laid out not clickable, as the scene makes them.
struct List {
  List(FrontEndScene& s, int count) {
    engine::GameObject& panel = s.panel("Levels");
    engine::GameObject& object = s.scene().createObject("Level List", &panel.transform());
    for (int i = 0; i < count; ++i) buttons.push_back(&s.button("Hole " + std::to_string(i + 1), object, false));
    list = &object.addComponent<LevelManager>();
  }
  std::vector<int> usable() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i]->interactable) out.push_back(static_cast<int>(i));
    }
    return out;
  }
  std::vector<engine::Button*> buttons;
  LevelManager* list;
};

TEST(LevelList, TheSavedCountOfUsableButtonsUnlocksThatManyChildren) {
  const struct {
    int sceneCount;
    int saved;  // "LevelManager"; 0: absent
    std::vector<int> usable;
  } cases[] = {
      {25, 0, {0}},              // a fresh install: hole 1 only
      {25, 3, {0, 1, 2}},
      {25, 23, [] { std::vector<int> all; for (int i = 0; i < 23; ++i) all.push_back(i); return all; }()},
      {4, 5, {0, 1}},            // holes 3 and on have no scene in this build
      {2, 1, {}},                // no hole scenes at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sceneCount) + " scenes, LevelManager " + std::to_string(c.saved));
    FrontEndScene s(c.sceneCount, 1);
    if (c.saved > 0) SavedData::setLevelManager(c.saved);
    List list(s, 23);
    s.run(1);
    EXPECT_EQ(list.usable(), c.usable);
  }
}

TEST(LevelList, AButtonStoresTheChosenSceneAndLoadsItInSinglePlayer) {
  FrontEndScene s(25, 1);
  List list(s, 23);
  s.run(1);
  list.list->LevelSelect(2);
  EXPECT_EQ(SavedData::selectedLevel(), 2);
  s.run(1);
  EXPECT_EQ(s.runtime.currentSceneIndex(), 2);
}

TEST(LevelList, InAnOnlineGameTheChoiceIsOnlySaved) {
  FrontEndScene s(25, 1);
  SavedData::setMode(keys::MODE_MULTI_PLAYER);
  List list(s, 23);
  s.run(1);
  list.list->LevelSelect(5);
  s.run(1);
  EXPECT_EQ(SavedData::selectedLevel(), 5);
  EXPECT_EQ(s.runtime.currentSceneIndex(), 1);
}

TEST(LevelList, AHoleWithoutASceneLoadsNothing) {
  FrontEndScene s(4, 1);  // holes 1 and 2 only
  List list(s, 23);
  s.run(1);
  for (int level : {4, 24, 0, 1, -3}) {
    SCOPED_TRACE(level);
    list.list->LevelSelect(level);
    s.run(1);
    EXPECT_EQ(s.runtime.currentSceneIndex(), 1);
  }
}

}  // namespace
}  // namespace game::test
