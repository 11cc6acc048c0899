// LevelManager: the main menu's level list, one button per hole, unlocked one at a time.
//
// Its direct children, in order, are the level buttons: child i plays hole i + 1, scene index
// i + 2, and its click calls LevelSelect(i + 2). Before the first frame the first "LevelManager"
// (default 1) children become clickable; the rest stay as the scene made them (not clickable).
// A button whose hole has no scene in the build list (the course is shorter than the list) is
// never made clickable, and LevelSelect with such an index loads nothing.
//
// When every saved value is deleted (the options' "DeleteData") the list follows at once: only
// the first hole stays clickable.
//
// LevelSelect(level) saves "SelectedLevel" = level and, in single player ("Mode" exactly
// "SinglePlayer", the default), loads that scene; in an online game it only saves the choice.
#pragma once

#include "engine/core/component.h"

namespace game {

class LevelManager : public engine::Component {
 public:
  // The scene index child 0 plays.
  static constexpr int FIRST_LEVEL_SCENE = 2;

  void start() override;
  void onEnable() override;
  void onDisable() override;
  void LevelSelect(int level);
  // Makes exactly the first "LevelManager" holes (of those with a scene) clickable.
  void onDataDeleted();

  // Whether `sceneIndex` names a hole scene of the build list.
  bool holeSceneExists(int sceneIndex) const;
};

}  // namespace game
