// Keeps a downward-looking object above the ball: every frame it looks up the scene object
// tagged "Player" (the first one found; the previous target stays when there is none) and
// stands `shadowHeight` above it, pitched down by `m_initalRotX` degrees with no heading and
// no roll. It needs no events, so it works before the ball is announced and in any scene.
//
// The ball's blob shadow itself is drawn by the BlobShadowRenderer on the ball's own object
// (the ball template carries one): the renderer casts its ray straight down from the object
// it sits on, so a blob on this object, `shadowHeight` above the ball, would land on the ball
// itself. What this component adds for a blob: when its object carries a BlobShadowRenderer,
// that renderer is enabled only while there is a ball to follow, so no stray blob shows
// where the object waited before the ball was placed or after it was gone. Put a blob here
// only with a `shadowHeight` below the ball's radius (0 puts it at the ball's centre).
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace game {

class ShadowFollow : public engine::Component {
 public:
  float shadowHeight = 10.0f;  // scene-set, units above the ball
  float m_initalRotX = 88.0f;  // scene-set, degrees of downward pitch

  // Takes the transform of the scene object tagged "Player", if there is one.
  void findPlayer();
  engine::Transform* player() const;

  // After the ball's own frame work (lateUpdate), so the object sits above the ball as drawn.
  void lateUpdate() override;

 private:
  void follow();

  engine::Ref<engine::GameObject> m_playerTransform;  // the ball's object
};

}  // namespace game
