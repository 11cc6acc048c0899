// Components that copy templates into a hole before its first frame: decoration (Creator),
// a per-platform piece (CreatorEx) and the cup's flag (FlagCreator).
//
// Templates are resource paths ("Decor/Tree" is content/resources/Decor/Tree.json). A template
// that does not exist is logged by the runtime and nothing is copied.
//
// Creator. Before its first frame it picks the template (one of `objectsToSpawn` at random
// when that list is not empty, else `objectToSpawn`), places the copy at its own position, or
// with spawnType SPHERE at a random point of the sphere of radius "its local scale's x" around
// it, zeroes the coordinates whose zero flag is set, gives the copy the template's own rotation
// and puts it under the creator's parent (keeping its world pose). With `useCreatorScale` the
// copy takes the creator's local scale, whether or not the creator has a parent. Then the
// creator destroys its own object, whatever happened. The random picks are drawn from a
// generator seeded by the scene index, the creator's name and its position, so a hole is
// dressed the same way every time it is played (replays of a hole stay exact).
//
// guide() is what an editor would draw for it: a sphere in `gizmoColor` of radius "local scale
// x" at its position; the game itself draws no guides.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/field_codecs.h"

namespace game {

enum class SpawnType : int {
  POINT = 0,   // at the creator's position
  SPHERE = 1,  // at a random point of a sphere around it
};

// A solid sphere an editor would draw as a scene guide.
struct SceneGuide {
  glm::vec3 center{0.0f};
  float radius = 0.0f;
  engine::Color color{1.0f};
};

class Creator : public engine::Component {
 public:
  // ---- scene-set values ----
  engine::Color gizmoColor{0.0f, 1.0f, 0.0f, 1.0f};
  engine::TemplateRef objectToSpawn;
  std::vector<engine::TemplateRef> objectsToSpawn;
  SpawnType spawnType = SpawnType::POINT;
  bool zeroXPos = false;
  bool zeroYPos = false;
  bool zeroZPos = false;
  bool useCreatorScale = false;

  void start() override;

  SceneGuide guide() const;

 private:
  std::uint32_t seed() const;
};

class CreatorEx : public engine::Component {
 public:
  engine::TemplateRef prefabDroid;  // the template on Android
  engine::TemplateRef prefabIOS;    // on iPhone
  engine::TemplateRef prefab;       // on every other platform

  // On creation: copies the platform's template (no fallback to another platform's) at its
  // own position with no rotation.
  void awake() override;
};

class FlagCreator : public engine::Component {
 public:
  engine::TemplateRef flagPrefab;

  // Before the first frame: copies `flagPrefab` onto the cup (the object tagged "Hole") with
  // no rotation; nothing without a cup or a template.
  void start() override;
};

}  // namespace game
