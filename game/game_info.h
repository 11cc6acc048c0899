// Facts about the game as a whole that several subsystems share.
#pragma once

namespace game {

// Scene indices of the build list.
constexpr int SCENE_CONSENT = 0;
constexpr int SCENE_MAIN_MENU = 1;
constexpr int SCENE_FIRST_HOLE = 2;
constexpr int SCENE_LAST_HOLE = 24;

// The hole number shown to the player for a hole scene.
constexpr int holeNumber(int sceneIndex) { return sceneIndex - 1; }

}  // namespace game
