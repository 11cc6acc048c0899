// Small scene helpers: platform filters that remove an object on phones (DestroyIfMobile) or
// everywhere else (DestroyNonMobile), a scene that forwards to the transition scene
// (TranstionLoader), and the cup's editor guide (GizmoDrawHole).
//
// "Phone" is Misc::isMobilePlatform(): Android or iPhone, as the running game's input platform
// says (`--platform` overrides it).
#pragma once

#include <optional>

#include "engine/core/component.h"
#include "engine/core/field_codecs.h"
#include "game/presentation/spawners.h"

namespace game {

class DestroyIfMobile : public engine::Component {
 public:
  void start() override;  // destroys its own object on a phone
};

class DestroyNonMobile : public engine::Component {
 public:
  void start() override;  // destroys its own object on every other platform
};

// Before its first frame, loads the scene Constants::getLastSceneIndex() names (the main menu
// unless the saved data says otherwise). An index outside the build list is logged by the
// runtime and nothing is loaded.
class TranstionLoader : public engine::Component {
 public:
  void start() override;
};

// Marks where the cup is, for whoever lays out a hole. guide() moves its own object onto the
// object tagged "Hole" when there is one and returns the sphere an editor would draw there:
// radius `size`, `color` when the cup exists, red when it does not; none while `drawGizmo`
// is off. The game draws no guides; nothing calls it during play.
class GizmoDrawHole : public engine::Component {
 public:
  bool drawGizmo = true;
  engine::Color color{0.5f, 0.5f, 1.0f, 0.5f};
  float size = 2.0f;

  std::optional<SceneGuide> guide();
};

}  // namespace game
