// Two components that follow a target without any events (the mode cameras follow events).
//
// SimpleCamera keeps its starting offset to a target: before its first frame it records its
// own position (the offset, `m_initalPos`) and takes the scene object tagged `playerTag` as the
// target (none: it waits until setTransform gives one). Every frame with a target it works out
// the point it wants, the target's position with the axes marked zero*Offset set to 0, plus the
// offset, and moves towards it by frame time x `lerpSpeed` of the way.
//
// FollowPlayer copies a target's position: before its first frame it looks up the scene object
// NAMED `playerTag` (by name, not by tag; the log gets "Startfound" when there is one). After
// every frame with a target, each axis marked use*Offset takes the target's coordinate and
// every other axis is set to 0 (not kept); with `useYaw` it also takes the target's heading,
// keeping its own pitch and roll.
//
// Scene fields: SimpleCamera playerTag ["Player"], zeroXOffset, zeroYOffset, zeroZOffset
// [false], lerpSpeed [5]; FollowPlayer useXOffset, useYOffset, useZOffset [true], playerTag
// ["Player"], useYaw [false].
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace game {

class SimpleCamera : public engine::Component {
 public:
  std::string playerTag = "Player";
  bool zeroXOffset = false;
  bool zeroYOffset = false;
  bool zeroZOffset = false;
  float lerpSpeed = 5.0f;

  glm::vec3 m_initalPos{0.0f};
  glm::vec3 m_targetPos{0.0f};

  void setTransform(engine::GameObject* target);
  void updateOffset();
  engine::GameObject* target() const { return m_target.get(); }

  void start() override;
  void update() override;

 private:
  engine::Ref<engine::GameObject> m_target;
};

class FollowPlayer : public engine::Component {
 public:
  bool useXOffset = true;
  bool useYOffset = true;
  bool useZOffset = true;
  std::string playerTag = "Player";
  bool useYaw = false;

  void setTarget(engine::GameObject* target);
  void handleFollowPlayer(float dt);
  engine::GameObject* target() const { return m_targetTransform.get(); }

  void start() override;
  void lateUpdate() override;

 private:
  engine::Ref<engine::GameObject> m_targetTransform;
};

}  // namespace game
