// The course's trigger volumes the ball reacts to: hill areas that give the ball their own
// friction and bounce, water that makes it fall out, and the cup that wins the hole.
#pragma once

#include "engine/components/physics_components.h"
#include "engine/core/component.h"
#include "engine/core/field_codecs.h"

#include <glm/glm.hpp>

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
//
// Besides its trigger volume (a ball that has fallen into the cup), the cup takes a ball
// whose centre rolls over its round opening slowly enough, as a real cup does. What a ball
// crossing the opening does depends on its speed and on how far off the cup's centre its
// line passes (`off`, 0 through the middle, 1 at the rim); with c = sqrt(1 - off^2), the share
// of the opening's width the ball spends over the hole:
//   - at most `captureSpeed` x c: it drops in (a ball at rest over the opening drops too);
//   - at most `lipOutSpeed` x c: it lips out, caught by the far edge: it swings round the rim
//     away from the centre and leaves with `lipOutKeep` of its speed;
//   - faster: it hops over the hole and rolls on.
// Tuned by hand on flat and sloped greens: 1.3 m/s is about the firmest putt a real cup
// keeps when struck dead centre; a little more lips out rather than dropping. Under the cup the
// course floor is open too (a square inside the circle): a ball through the middle can fall
// through it by itself, up to about 2 m/s, and lands in this trigger.
class VictoryTrigger : public engine::Component {
 public:
  static constexpr const char* CUP_LOG_LINE = "Cup: the ball dropped in";
  float openingRadius = 0.25f;  // scene-set, the drawn opening, centred on the parent "Hole"
  float captureSpeed = 1.3f;   // scene-set, units per second through the middle
  float lipOutSpeed = 1.9f;    // scene-set
  float lipOutKeep = 0.55f;    // scene-set, share of the speed a lip-out keeps

  enum class Crossing { Outside, Drops, LipsOut, HopsOver };
  // What the opening does with a ball whose centre is at `ball` moving at `velocity`: from
  // the horizontal offset to the opening's centre and the horizontal speed. A ball more than
  // `ballRadius` above the rim (in the air) is Outside.
  Crossing crossing(glm::vec3 ball, glm::vec3 velocity, float ballRadius) const;
  // The opening's centre at the height of the green.
  glm::vec3 openingCentre() const;

  // The ball's step over the opening (called by the ball while it rolls): drops it into the
  // cup and wins the hole, or sends it round the lip once per crossing.
  void watch(BallScript& ball);

  void onTriggerEnter(engine::Collider& other) override;

 private:
  void take(BallScript& ball);
  bool m_lipped = false;  // the ball now over the opening has lipped out already
};

}  // namespace game
