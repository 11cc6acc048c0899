// Components that move or limit the objects of a hole: turning obstacles (Rotate,
// Qelt::Rotator), a speed limit (MaxVelocity), a position clamp (Constraint) and the world's
// gravity (SetGravity).
//
// Turning obstacles and the ball. An obstacle that should push the ball carries a kinematic
// Rigidbody (isKinematic true, with its colliders on the same object or its children) on the
// object that turns. Then the turn is made in fixedUpdate, one physics step at a time, through
// Rigidbody::moveRotation: the physics layer moves the body over the step and gives it the
// matching surface speed, so a ball in the way is swept along instead of being overlapped and
// squeezed out. An object without a Rigidbody (decoration, a flag, a windmill's sails with no
// collider) turns its transform every frame by the frame's game time. Both follow the time
// scale: nothing turns while game time stands still. An obstacle with static colliders and no
// body would only be teleported from step to step and would not push the ball; give it the
// kinematic body.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class Rigidbody;
}

namespace game {

// Turns `rotationObject` about its own x axis at `speed` degrees per second.
class Rotate : public engine::Component {
 public:
  engine::Ref<engine::GameObject> rotationObject;  // scene-set; nothing turns while unset
  int speed = 0;                                   // scene-set, degrees per second

  void fixedUpdate() override;
  void update() override;
};

namespace Qelt {

// Turns its own object about its own axes by the Euler angle rates
// upVec * rotationSpeed * direction degrees per second (55 degrees per second about the up
// axis with the initial values).
class Rotator : public engine::Component {
 public:
  float rotationSpeed = 55.0f;      // scene-set, rate factor
  float direction = 1.0f;           // scene-set, sign or scale of the turn
  glm::vec3 upVec{0.0f, 1.0f, 0.0f};  // scene-set, rates about the own x, y and z axes

  void fixedUpdate() override;
  void update() override;
};

}  // namespace Qelt

// Caps the speed of the Rigidbody on its object at `maxSpeed`, keeping the direction: before
// every physics step (so no step runs faster) and again every frame after the step's contacts
// (so what the frame reads is capped too). A body at or below the limit is left alone.
//
// The ball is copied into a hole from its template when the hole starts, so a hole scene
// cannot put a component on it; a hole that needs a speed limit on the ball carries a
// MaxVelocity with `limitPlayers` set on any object of its own: it then also caps the bodies of
// every object tagged "Player" while it is live.
class MaxVelocity : public engine::Component {
 public:
  float maxSpeed = 9.5f;      // scene-set, units per second
  bool limitPlayers = false;  // scene-set: also cap the balls (objects tagged "Player")

  void fixedUpdate() override;
  void update() override;

 private:
  void limit();
};

// After every frame, clamps each enabled coordinate of its own world position into
// [min, max] of its range.
class Constraint : public engine::Component {
 public:
  bool constraintX = false;
  bool constraintY = false;
  bool constraintZ = false;
  glm::vec2 xAxis{-10.0f, 10.0f};
  glm::vec2 yAxis{0.0f, 40.0f};
  glm::vec2 zAxis{0.0f, 40.0f};

  void lateUpdate() override;
};

// Before its first frame, sets the world's gravity.
class SetGravity : public engine::Component {
 public:
  glm::vec3 gravity{0.0f, -79.0f, 0.0f};  // scene-set, units per second squared

  void start() override;
};

// Turns `target` by `degrees` (Euler angles about its own axes): a kinematic body on it moves
// there over the next physics step (call from fixedUpdate), any other object turns at once.
void turnByOwnAxes(engine::GameObject& target, glm::vec3 degrees);
// The kinematic Rigidbody on `target` itself, or null.
engine::Rigidbody* kinematicBody(engine::GameObject& target);

}  // namespace game
