// The player's ball: its modes, the tee, aiming, the power meter and the stroke, rolling and
// stopping, contacts with walls and deflectors, hill areas, falling out and the respawn, the
// win in the cup and the hole results.
//
// Frame passes: update() turns the ball toward its aim object; lateUpdate() runs the input
// step of the current mode (aim, power, fire, roll, fall); onGUI() draws the power bar and, on
// phones and tablets, the fire button. Contacts arrive from the physics step (after it, so
// the rigid body's velocity is already the rebound).
#pragma once

#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/components/physics_components.h"
#include "engine/core/component.h"
#include "engine/core/field_codecs.h"
#include "game/ball/ball_mode.h"

namespace engine {
class Input;
}

namespace game {

class GameScript;
class AimCamera;
class VictoryTrigger;

class BallScript : public engine::Component {
 public:
  // ---- scene-set values (template fields of the same names) ----
  std::string fireButtonTex;  // texture resource paths
  std::string greenTex;
  std::string redTex;
  BallMode m_ballMode = BallMode::INIT;
  float rotateSpeed = 10.0f;     // degrees of aim turn per unit of pointer movement
  float m_currentPower = 0.5f;
  float ballForce = 2200.0f;     // force of a stroke at power 1
  float fallTime = 2.0f;         // seconds in FALL before the respawn
  float minRollTime = 1.2f;
  float maxRollTime = 5.0f;
  float minVelocity = 1.5f;
  float requiredStoppedTime = 0.15f;
  float slowDownDrag = 1.0f;
  float slowDownAngularDrag = 0.5f;
  float powerSpeedChange = 10.0f;
  // The least speed a rolling ball leaves a bumper post at (a faster one keeps its own speed):
  // a bumper sends the ball straight away from its axis and gives it a fresh roll.
  float bumperKick = 2.5f;
  std::string wallHitAC;  // clip references
  // Speed taken out of the ball by a wall or deflector contact at which its sound plays at full
  // volume; softer contacts sound softer, down to MIN_IMPACT_VOLUME. 0 plays every contact full.
  float fullImpactSpeed = 6.0f;
  static constexpr float MIN_IMPACT_VOLUME = 0.06f;
  // Contacts with anything but walls and deflectors sound from this speed into the surface;
  // a bump while the ball stays against a surface sounds once CONTACT_SOUND_GAP has passed.
  static constexpr float CONTACT_SOUND_SPEED = 0.5f;
  static constexpr float CONTACT_SOUND_GAP = 0.12f;
  std::string strokeAC;
  engine::TemplateRef onWallHitGO;
  engine::TemplateRef onWaterHitGO;
  bool aimDisabled = false;

  // ---- operations used by other components ----
  glm::vec3 getPos() const;
  void lookAtHole();
  glm::vec3 getHolePos() const;
  // What the aim turns to: the cup, or where a wall hides it, the furthest point of the hole's
  // route ("Course/Route/Point N") in sight of the ball.
  glm::vec3 aimPoint() const;
  void setMode(BallMode mode);
  BallMode mode() const { return m_ballMode; }
  bool hasWon() const { return m_won; }
  bool isNotAiming() const;
  void enableTrail(bool enabled);
  void stop();
  void updateInputForBall();
  void fireBall(float currentForce);
  // Lowest value of the power meter; it swings between this and 1.
  static constexpr float MIN_POWER = 0.001f;
  void changePower(float dt);
  void showAimPower();
  void stopBall();
  void victory();
  void CallVictoryRPC();
  void fallout();
  void respawn();
  void onHill(bool onHill, const engine::PhysicMaterial& hillMaterial);
  void changeAngle(glm::vec3 normal);
  void kickOffBumper(const engine::GameObject& bumper);
  void AddScore();
  void timeUp();

  GameScript* gameScript() const { return m_gameScript.get(); }
  engine::GameObject* aimObject() const { return m_smoothRotateObject.get(); }
  float currentPower() const { return m_currentPower; }
  float powerDirection() const { return m_powerDir; }
  glm::vec3 fireDirection() const { return m_fireDir; }
  glm::vec3 defaultPosition() const { return m_deafultPos; }
  float rollTime() const { return m_rollTime; }
  float currentMaxRollTime() const { return m_currentMaxRollTime; }
  bool slowingDown() const { return m_slowDown; }
  bool isOnHill() const { return m_onHill; }
  bool fireHeld() const { return m_fireStart; }
  void setFireHeld(bool held) { m_fireStart = held; }

  // Keys and pads in the aim: Left / Right and the left stick turn the aim at this rate; a
  // press of "SelectButton" (Return, pad A) held swings the power meter as the held pointer
  // does, and letting go putts.
  static constexpr float KEY_TURN_DEGREES_PER_SECOND = 75.0f;
  bool keySwing() const { return m_keySwing; }
  // A rolling ball slower than REST_SPEED for REST_SECONDS has stopped (not on a hill); once
  // slowed down, a ball under CRAWL_SPEED off the hills loses CRAWL_BRAKE units/s every second (the lawn's
  // rolling resistance), so it comes to rest rather than creeping on.
  static constexpr float REST_SPEED = 0.03f;
  static constexpr float REST_SECONDS = 0.2f;
  // A ball slower than this in the aim has landed and is held still.
  static constexpr float LANDED_SPEED = 0.05f;
  static constexpr float CRAWL_SPEED = 1.5f;
  static constexpr float CRAWL_BRAKE = 1.4f;
  // After minRollTime a ball slower than this has lost its pace: its roll time is over.
  static constexpr float PACE_LOST_SPEED = 2.5f;
  // Wall and deflector sounds played since the ball was made.
  int contactSoundsPlayed() const { return m_contactSounds; }

  // ---- hooks ----
  void start() override;
  void fixedUpdate() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;
  void lateUpdate() override;
  void onGUI() override;
  void onDestroy() override;
  void onCollisionEnter(const engine::Collision& collision) override;
  void onCollisionStay(const engine::Collision& collision) override;
  void onCollisionExit(const engine::Collision& collision) override;

 private:
  void init();
  void updateBallMode(float dt);
  void handleOnTee(float dt);
  void handleAim(float dt);
  void handleAction(float dt);
  void handleFall(float dt);
  void handleBirdsEye(float dt);
  void handleIOSGui();
  // The held pointer was let go: the last of the hold goes into the power, and the stroke is
  // due in the physics step that holds the moment of the release.
  void noteRelease();
  void scheduleStroke(double scaledTime);
  void startSwing();
  double frameEndOnStepClock() const;
  // Drops a swing in progress (the game was paused under it): no stroke, the meter at 0.
  void cancelSwing();
  void drawPowerBar();
  VictoryTrigger* cupOpening();
  void spawnEffect(const engine::TemplateRef& effect);
  void playOnce(const std::string& clip, float volumeScale = 1.0f);
  // The volume of a contact's sound, from how hard the ball met the surface.
  float impactVolume(const engine::Collision& collision) const;
  // The speed the contact took out of the ball along its normal.
  float impactSpeed(const engine::Collision& collision) const;
  // A contact whose normal lies closer to the horizontal than to the vertical: a wall, not a floor.
  static bool isSideOn(const engine::Collision& collision);
  void playContactSound(const engine::Collision& collision);
  engine::Rigidbody* body() const;
  engine::Collider* ownCollider() const;
  bool onPhoneOrTablet() const;
  // Levels the aim object and turns it by this frame's pointer, finger, keys and stick.
  void turnAim(const engine::Input& input, float dt);
  // This frame's turn of the aim by the arrow keys and the stick, in degrees.
  static float keyTurnDegrees(const engine::Input& input, float dt);
  bool timeRunsNormally() const;

  float m_fallTime = 0.0f;
  engine::Ref<GameScript> m_gameScript;
  float m_rollTime = 0.0f;
  float m_stoppedTime = 0.0f;
  glm::vec3 m_deafultPos{0.0f};
  glm::quat m_deafultRot{1.0f, 0.0f, 0.0f, 0.0f};
  int m_invertedX = 0;
  float m_initalLinearDrag = 0.0f;
  float m_initalAngularDrag = 0.05f;
  float m_currentMaxRollTime = 0.0f;
  engine::Ref<engine::GameObject> m_trail;
  // The aim line as the ball was built, along its length: it grows from this with the power.
  struct AimLine {
    float scale;
    float centre;
    float length;  // of its mesh
  };
  std::optional<AimLine> m_aimLine;
  engine::Ref<engine::GameObject> m_trailNode;
  engine::Ref<engine::GameObject> m_hole;
  engine::PhysicMaterial m_initalMaterial;
  bool m_fireStart = false;
  bool m_keySwing = false;  // the power meter swings for a held SelectButton
  float m_powerDir = 1.0f;
  glm::vec3 m_fireDir{0.0f};
  engine::Ref<engine::GameObject> m_smoothRotateObject;
  bool m_onHill = false;
  bool m_won = false;
  bool m_slowDown = false;
  bool m_timeUpSubscribed = false;
  int m_contactSounds = 0;
  double m_lastContactSound = -1.0;
  float m_restTime = 0.0f;
  engine::Ref<VictoryTrigger> m_cupOpening;
  bool m_pressNotOurs = false;  // the held pointer was pressed outside the aim
  bool m_strokeDue = false;   // a released swing waits for its physics step
  double m_strokeAt = 0.0;    // scaled time of that release
  double m_frameStartTime = 0.0;  // the end of the last frame on the physics steps' clock
  double m_lastStepTime = 0.0;    // the time of the last physics step
};

}  // namespace game
