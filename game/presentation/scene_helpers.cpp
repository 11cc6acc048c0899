// Platform filters, the transition loader and the cup's guide; see scene_helpers.h.
#include "game/presentation/scene_helpers.h"

#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "game/core/constants.h"
#include "game/core/misc.h"

namespace game {

// Both platform filters ask Misc::isMobilePlatform() once, in start(), with opposite answers, so
// on a given platform exactly one of the two kinds removes its object.
void DestroyIfMobile::start() {
  if (Misc::isMobilePlatform()) scene().destroy(gameObject());
}

void DestroyNonMobile::start() {
  if (!Misc::isMobilePlatform()) scene().destroy(gameObject());
}

void TranstionLoader::start() { scene().runtime().loadScene(Constants::getLastSceneIndex()); }

std::optional<SceneGuide> GizmoDrawHole::guide() {
  engine::GameObject* cup = scene().findWithTag("Hole");
  // The move comes before the drawGizmo test, so the object follows the cup even when no guide is
  // returned. Without a cup it stays where it was.
  if (cup) transform().setPosition(cup->transform().position());
  if (!drawGizmo) return std::nullopt;
  return SceneGuide{transform().position(), size, cup ? color : engine::Color(1.0f, 0.0f, 0.0f, 1.0f)};
}

PUTT_COMPONENT(DestroyIfMobile) {}
PUTT_COMPONENT(DestroyNonMobile) {}
PUTT_COMPONENT(TranstionLoader) {}
PUTT_COMPONENT(GizmoDrawHole) {
  type.field("drawGizmo", &GizmoDrawHole::drawGizmo)
      .field("color", &GizmoDrawHole::color)
      .field("size", &GizmoDrawHole::size);
}

}  // namespace game
