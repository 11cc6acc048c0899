// The cameras that follow each phase of play besides aiming: the start and score orbit
// (InitCamera), the view from above (BirdsEyeCamera), the chase of a rolling ball
// (RollCamera) and the orbit of the point where the ball met the water (WaterCamera).
//
// Hand-over. No controller knows another. Each does nothing until an event turns it on,
// then moves the main camera every frame until an event turns it off:
//   InitCamera      on: hole state INIT, SHOWSCORE, SUBMTSCORE   off: any other hole state,
//                   and the game-start event
//   BirdsEyeCamera  on: ball mode BIRDS_EYE                      off: any other ball mode
//   RollCamera      on: hole state ROLL                          off: any other hole state
//   WaterCamera     on: hole state WATER_HAZARD                  off: any other hole state
// (the aiming view, AimCamera, is on from the game start and ball mode AIM until any other
// mode). Hole states come from GameManager, ball modes from BallManager, the player's ball
// from the find-ball event; all compared as exact enumerator names. Handlers are subscribed
// in onEnable and unsubscribed in onDisable.
//
// Frame pass. The controllers move the camera in lateUpdate, after the ball's update and
// after the drawn poses of moving bodies were interpolated, so the view shows the ball where
// it is drawn in the same frame. Where two controllers are on in one frame (a hole-state one
// and a ball-mode one), each moves the camera in component order and the last one wins.
//
// Keeping the view clear. With `avoidWalls` (scene-set, on by default) a controller never
// leaves the camera inside or behind solid scene geometry as seen from what it looks at:
// the orbits rise over whatever stands between the camera and its centre, the chase and the
// rise pull in along the line of sight, and `wallClearance` units are kept from the surface
// found. The followed ball itself, other balls, triggers and water never block. Off, walls
// change nothing. Two safeguards always apply: the chase's turn never overshoots its look in
// a long frame, and a view straight down keeps the heading it had instead of spinning.
#pragma once

#include <cstdint>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "game/game_layers.h"

namespace engine {
class GameObject;
}

namespace game {

class BallScript;

// The layers whose colliders block a camera: everything but balls, triggers, water, UI,
// "Ignore Raycast" and transparent effects.
inline constexpr std::uint32_t CAMERA_OBSTACLE_LAYERS =
    ~(engine::layerBit(layers::BALL) | engine::layerBit(layers::TRIGGER) | engine::layerBit(layers::WATER) |
      engine::layerBit(layers::UI) | engine::layerBit(layers::IGNORE_RAYCAST) | engine::layerBit(layers::TRANSPARENT_FX));

// Where a camera meant to stand at `desired` and look at `target` can stand with a clear line
// of sight: `desired` itself when nothing solid (of CAMERA_OBSTACLE_LAYERS, other than the
// object tree of `ignore`) lies between `target` and `clearance` beyond `desired`. Otherwise,
// with `mayRise`, the first of the points at the same distance from `target`, raised in 10°
// steps of elevation up to straight above, whose line is clear; failing that (or without
// `mayRise`) the point on the original line `clearance` short of the first surface. That
// point is never nearer than `minDistance` to `target`: a line so short gives way to the same
// distance straight above the target, or turned round it, whichever is clear first.
// Without a physics world every line is clear.
glm::vec3 clearViewpoint(glm::vec3 target, glm::vec3 desired, float clearance,
                         const engine::GameObject* ignore, bool mayRise, float minDistance = 0.0f);

// Whether something solid (as for clearViewpoint) stands between `from` and `clearance` beyond
// `to`.
bool lineBlocked(glm::vec3 from, glm::vec3 to, float clearance, const engine::GameObject* ignore);

// The view's nearest approach to the ball, and the fastest it turns while chasing it.
inline constexpr float CAMERA_MIN_DISTANCE = 0.8f;
inline constexpr float CAMERA_MAX_TURN_DEGREES_PER_SECOND = 240.0f;

// Turns `camera` to look at `target` with world up; when the view is (nearly) straight up or
// down, keeps the camera's current heading instead of the arbitrary one a vertical look
// would give, so a view from above does not spin. Does nothing when `target` is where the
// camera is.
void lookAtSteady(engine::Transform& camera, glm::vec3 target);

// What every mode camera shares: the on flag, the player's ball from the find-ball event, and
// the wall avoidance settings.
class ModeCamera : public engine::Component {
 public:
  bool m_on = false;           // scene-set: whether this controller drives the view
  bool avoidWalls = true;      // scene-set: keep the camera out of walls (see the top)
  float wallClearance = 0.15f; // scene-set, units kept between the camera and a surface

  void onFindBall(BallScript& script);

  bool on() const { return m_on; }
  BallScript* ball() const { return m_ballScript.get(); }
  // Where the ball was when it was announced: the tee.
  glm::vec3 tee() const { return m_tee; }

 protected:
  static engine::Transform* mainCamera();
  // `desired` made clear of walls when avoidWalls is on.
  glm::vec3 guarded(glm::vec3 target, glm::vec3 desired, bool mayRise) const;

  engine::Ref<BallScript> m_ballScript;
  glm::vec3 m_tee{0.0f};
};

// Circles the ball at `cameraOffset`, turned about the world up axis by an angle that grows
// at `spinSpeed` degrees per second while on, looking at the ball. On at the hole's start
// and while the score is shown. With `showWholeHole` (on by default) the start orbit circles
// the whole hole instead: the middle of the tee, the route and the cup, from as far out (in
// the direction of `cameraOffset`) as it takes to see all of them.
class InitCamera : public ModeCamera {
 public:
  float spinSpeed = 10.0f;                    // scene-set, degrees per second
  glm::vec3 cameraOffset{30.0f, 30.0f, 30.0f};  // scene-set, from the ball before the turn
  bool showWholeHole = true;                  // scene-set

  void onEnterState(const std::string& stateID);  // hole state
  void onGameStart();

  // Degrees; never reset or wrapped, so the orbit resumes where it stopped.
  float angle() const { return m_angle; }

  void onEnable() override;
  void onDisable() override;
  void lateUpdate() override;

 private:
  float m_angle = 0.0f;
  bool m_intro = false;  // the hole's start, not the score
};

// Rises over `rotateTowardsTime` seconds towards `cameraOffset` above the ball (world axes),
// looking down at it; each frame covers the fraction m_time / rotateTowardsTime of what is
// left, so it stops short of the point when the time is up and then stays still. With
// `frameTeeAndCup` (on by default) it rises instead over the middle of the tee, the ball and
// the cup, as high as it takes to see all three (at least `cameraOffset`'s height).
class BirdsEyeCamera : public ModeCamera {
 public:
  float rotateTowardsTime = 1.0f;          // scene-set, seconds of rise
  glm::vec3 cameraOffset{0.0f, 45.0f, 0.0f};  // scene-set, destination from the ball
  bool frameTeeAndCup = true;                 // scene-set

  void onEnterState(const std::string& stateID);  // ball mode

  float time() const { return m_time; }

  void onEnable() override;
  void onDisable() override;
  void lateUpdate() override;

 private:
  float m_time = 0.0f;
};

// Chases the rolling ball: turns its heading towards a point 5 units ahead of the ball along
// its velocity, at `lookSlerp` per second, and stands `zOffset` behind the ball along that
// heading and `yOffset` above it, looking at the ball and a little ahead. The camera glides
// to that place rather than jumping, never stands where a wall hides the ball (it rises over
// the wall, or comes in, never nearer than CAMERA_MIN_DISTANCE), and its view never turns
// faster than CAMERA_MAX_TURN_DEGREES_PER_SECOND, so a rebound does not whip it round.
//
// A pause turns the chase off, and resuming announces no hole state. With `resumeAfterPause`
// (on by default) a chase that a pause interrupted comes back on once game time runs again,
// unless another hole state was announced meanwhile; off, it stays off until the next one.
class RollCamera : public ModeCamera {
 public:
  float lookSlerp = 5.0f;  // scene-set, turning rate factor per second
  float zOffset = 5.0f;    // scene-set, units behind the ball
  float yOffset = 2.0f;    // scene-set, units above the ball
  bool resumeAfterPause = true;  // scene-set

  static constexpr float LOOK_AHEAD = 5.0f;  // units ahead of the ball along its travel
  static constexpr float GLIDE_RATE = 8.0f;  // per second: how fast the camera closes on its place

  void onEnterState(const std::string& stateID);  // hole state
  // One chase step with frame time `dt`.
  void updateLookAt(float dt);

  void onEnable() override;
  void onDisable() override;
  void lateUpdate() override;

 private:
  bool m_resumeChase = false;  // a pause interrupted the chase
  bool m_chasing = false;      // the chase has a heading of its own (false: take the view's)
  glm::quat m_heading{1.0f, 0.0f, 0.0f, 0.0f};
};

// Circles the water point (the ball's x and z when the hole entered WATER_HAZARD, y = 0) like
// the start orbit. With `findFallenBall` (on by default), when no ball was announced to it,
// it takes the point from the scene's ball tagged "Player" that is falling (or the first
// one); with none at all it keeps its previous point (initially the world origin).
class WaterCamera : public ModeCamera {
 public:
  float spinSpeed = 10.0f;                    // scene-set, degrees per second
  glm::vec3 cameraOffset{30.0f, 30.0f, 30.0f};  // scene-set, from the water point before the turn
  bool findFallenBall = true;                 // scene-set

  void onEnterState(const std::string& stateID);  // hole state

  float angle() const { return m_angle; }
  glm::vec3 waterPos() const { return m_waterPos; }

  void onEnable() override;
  void onDisable() override;
  void lateUpdate() override;

 private:
  BallScript* fallenBall() const;

  float m_angle = 0.0f;
  glm::vec3 m_waterPos{0.0f};
};

}  // namespace game
