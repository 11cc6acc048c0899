// The object kept above the ball; see shadow_follow.h.
#include "game/presentation/shadow_follow.h"

#include "engine/components/render_components.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/math/rotation.h"

namespace game {

// The reference is replaced only when a tagged object is found, so a failed lookup keeps the last
// target. lateUpdate() repeats the lookup each frame, which picks up a ball placed later.
void ShadowFollow::findPlayer() {
  if (engine::GameObject* found = scene().findWithTag("Player"))
    m_playerTransform = engine::Ref<engine::GameObject>(found);
}

engine::Transform* ShadowFollow::player() const {
  engine::GameObject* object = m_playerTransform.get();
  // The kept target may have been destroyed since it was found, so it is checked on each use.
  return object && !object->isDestroyed() ? &object->transform() : nullptr;
}

void ShadowFollow::lateUpdate() {
  findPlayer();
  follow();
}

void ShadowFollow::follow() {
  const engine::Transform* target = player();
  if (auto* blob = getComponent<engine::BlobShadowRenderer>()) {
    // An inactive ball hides the blob but is still followed, because the return below tests only
    // for a missing target.
    const bool show = target && target->gameObject().activeInHierarchy();
    if (blob->enabled() != show) blob->setEnabled(show);
  }
  if (!target) return;
  const glm::vec3 at = target->position();
  transform().setPositionAndRotation(glm::vec3(at.x, at.y + shadowHeight, at.z),
                                     engine::quatFromEuler(glm::vec3(m_initalRotX, 0.0f, 0.0f)));
}

PUTT_COMPONENT(ShadowFollow) {
  type.field("shadowHeight", &ShadowFollow::shadowHeight).field("m_initalRotX", &ShadowFollow::m_initalRotX);
}

}  // namespace game
