// The aiming view: whenever aiming begins it flies the main camera, over rotateTowardsTime
// seconds, to a point fixed relative to the ball and its aim, then keeps it attached to the
// ball's rotation so that the view swings round the ball as the player turns the aim. The
// ball takes aiming input only once the fly-in has ended.
//
// Sits on the main camera's object: the fly-in moves the main camera and turns this object.
//
// Keeping the ball and the cup in view (with `avoidWalls`, on by default): the camera stands
// at `cameraOffset`'s distance from the ball, raised in steps of elevation above the offset's
// own (up to MAX_ELEVATION) to the lowest height from which no wall stands between it and
// the ball and, where some height allows, the cup is in view; the higher it stands, the more
// it looks down at the ball. It rises at once when a wall would hide the ball, and settles
// back at SETTLE_DEGREES_PER_SECOND. Where no height clears the ball it comes in, never
// nearer than CAMERA_MIN_DISTANCE.
#pragma once

#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "game/ball/ball_links.h"

namespace game {

class BallScript;

class AimCamera : public engine::Component, public AimView {
 public:
  glm::vec3 cameraOffset{4.0f, 4.0f, 0.0f};   // camera place in the ball's rotated frame
  glm::vec3 targetOffset{-2.0f, 2.0f, 0.0f};  // look-at point in the ball's rotated frame
  bool m_on = false;
  float rotateTowardsTime = 1.0f;  // seconds of fly-in from afar
  // A fly-in that starts near its end point is shorter: it moves at about FLY_IN_SPEED units a
  // second (it covers the way in the time the way takes), never under MIN_FLY_IN seconds nor
  // over rotateTowardsTime, so the next aim after a short roll comes at once.
  static constexpr float FLY_IN_SPEED = 12.0f;
  static constexpr float MAX_ELEVATION = 70.0f;         // degrees above the ball
  static constexpr float SETTLE_DEGREES_PER_SECOND = 60.0f;
  static constexpr float BALL_LOWER_PART = 0.07f;       // below the ball's centre, also kept in sight
  bool avoidWalls = true;      // scene-set
  float wallClearance = 0.15f; // scene-set
  static constexpr float MIN_FLY_IN = 0.3f;

  void turnOn();
  void onFindBall(BallScript& script);
  void onEnterState(const std::string& stateID);
  void rotateTransCam(float dt);
  void rotateCam(float dt);

  float time() const { return m_time; }
  bool flyInDone() const override { return m_time >= m_flyInTime; }
  float flyInTime() const { return m_flyInTime; }

  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  engine::Transform* mainCamera() const;
  // The camera and look-at points at the current elevation (the offset's own when raise is 0).
  glm::vec3 cameraPoint() const;
  glm::vec3 targetPoint() const;
  // Chooses this frame's elevation above the offset's own.
  void updateRaise(float dt);
  glm::vec3 pointAt(float raiseDegrees) const;
  bool seesCup(glm::vec3 camera, glm::vec3 target) const;
  float baseElevation() const;
  // cameraPoint() kept clear of walls.
  glm::vec3 viewPoint() const;

  float m_time = 0.0f;
  float m_flyInTime = 1.0f;  // this fly-in's length
  float m_raise = 0.0f;      // degrees above the offset's elevation
  glm::vec3 m_cameraPos{0.0f};
  glm::quat m_cameraRot{1.0f, 0.0f, 0.0f, 0.0f};
  engine::Ref<BallScript> m_ballScript;
};

}  // namespace game
