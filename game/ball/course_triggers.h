// The course's trigger volumes the ball reacts to: hill areas that give the ball their own
// friction and bounce, water that makes it fall out, and the cup that wins the hole.
#pragma once

#include "engine/components/physics_components.h"
#include "engine/core/component.h"
#include "engine/core/field_codecs.h"

namespace game {

class BallScript;

class HillTrigger : public engine::Component {
 public:
  bool drawGizmos = true;
  engine::Color color{0.5f, 1.0f, 0.5f, 0.5f};
  engine::PhysicMaterial hillPhysXMat;

  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;
};

class WaterTrigger : public engine::Component {
 public:
  void start() override;
  void onTriggerEnter(engine::Collider& other) override;

 private:
  void findPlayer();
  engine::Ref<engine::GameObject> m_playerObj;
  engine::Ref<BallScript> m_ballScript;
};

// The cup: a player's ball entering it wins the hole (the log gets CUP_LOG_LINE first).
class VictoryTrigger : public engine::Component {
 public:
  static constexpr const char* CUP_LOG_LINE = "Cup: the ball dropped in";
  void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
