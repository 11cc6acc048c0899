// Facts about the game as a whole that several subsystems share.
#pragma once

namespace engine {
class Runtime;
}

namespace game {

// Scene indices of the build list (content/build.json): the menus, then the holes to its end.
constexpr int SCENE_CONSENT = 0;
constexpr int SCENE_MAIN_MENU = 1;
constexpr int SCENE_FIRST_HOLE = 2;

// The scene index of the last hole: the build list's last scene, so that a hole is added by
// giving it a scene and a line in the build list.
int lastHoleScene(const engine::Runtime& runtime);

// The hole number shown to the player for a hole scene.
constexpr int holeNumber(int sceneIndex) { return sceneIndex - 1; }

}  // namespace game
