// The mode cameras; see mode_cameras.h.
//
// [SECTION] Keeping the view clear
// [SECTION] ModeCamera
// [SECTION] InitCamera
// [SECTION] BirdsEyeCamera
// [SECTION] RollCamera
// [SECTION] WaterCamera
// [SECTION] Registration
#include "game/presentation/mode_cameras.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/components/physics_components.h"
#include "engine/components/render_components.h"
#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/math/rotation.h"
#include "game/ball/ball_script.h"
#include "game/ball/game_script.h"
#include "game/core/hubs.h"
#include "game/core/network_manager_hub.h"
#include "game/presentation/hole_framing.h"

namespace game {

namespace {

// Places the camera for the modes other than aiming: an orbit round the hole or ball, a view from
// above, a chase of the rolling ball and an orbit over the water. State events switch m_on, and
// lateUpdate() does the placing while it is set. Desired places pass through clearViewpoint(),
// directly or by guarded(), which asks blockedAt() whether walls stand between the target and the
// camera. The chase moves its own object's transform; the others move the main camera. The ball
// reaches them through onFindBall().
constexpr glm::vec3 WORLD_UP{0.0f, 1.0f, 0.0f};
constexpr float RISE_STEP_DEGREES = 10.0f;
constexpr int MAX_SKIPPED_HITS = 4;  // hits on the ignored object passed before giving up

bool isPartOf(const engine::GameObject* object, const engine::GameObject* tree) {
  return object && tree && object->transform().isChildOf(tree->transform());
}

// Distance from `from` along the line to `to` at which something solid stands, looking
// `margin` beyond `to`; none when the line is clear.
std::optional<float> blockedAt(glm::vec3 from, glm::vec3 to, float margin,
                               const engine::GameObject* ignore) {
  const glm::vec3 line = to - from;
  const float length = glm::length(line);
  // Points that coincide count as clear, and the division below needs a length.
  if (length < 1e-5f) return std::nullopt;
  const glm::vec3 unit = line / length;
  float travelled = 0.0f;
  // Each pass casts one ray, restarting beyond the last hit when that hit belonged to the ignored
  // object, such as the ball the line starts from.
  for (int skipped = 0; skipped <= MAX_SKIPPED_HITS; ++skipped) {
    const float reach = length + margin - travelled;
    if (reach <= 0.0f) return std::nullopt;
    auto hit = engine::Physics::raycast(from + unit * travelled, unit, reach, CAMERA_OBSTACLE_LAYERS);
    if (!hit) return std::nullopt;
    // Measured from `from`, not from the restart point, and up to `margin` longer than the line
    // itself.
    if (!isPartOf(hit->gameObject, ignore)) return travelled + hit->distance;
    // The small step keeps the next ray from meeting the same surface again.
    travelled += hit->distance + 1e-3f;
  }
  // When every ray allowed has met only the ignored object, the line counts as clear.
  return std::nullopt;
}

float clampUnit(float value) { return std::clamp(value, 0.0f, 1.0f); }

}  // namespace

// [SECTION] Keeping the view clear

bool lineBlocked(glm::vec3 from, glm::vec3 to, float clearance, const engine::GameObject* ignore) {
  return blockedAt(from, to, std::max(clearance, 0.0f), ignore).has_value();
}

glm::vec3 clearViewpoint(glm::vec3 target, glm::vec3 desired, float clearance,
                         const engine::GameObject* ignore, bool mayRise, float minDistance) {
  // Candidates are tried in order of preference: the desired point, higher points at the same
  // distance, the desired line pulled in, then a short reach above or round the target. Each
  // except the pulled-in one is tested by blockedAt().
  const float margin = std::max(clearance, 0.0f);
  const auto blocked = blockedAt(target, desired, margin, ignore);
  if (!blocked) return desired;

  const glm::vec3 offset = desired - target;
  const float distance = glm::length(offset);
  glm::vec3 heading(offset.x, 0.0f, offset.z);
  const float horizontal = glm::length(heading);
  // An offset straight up or down has no heading; zero drops the horizontal part of the points
  // below.
  heading = horizontal > 1e-5f ? heading / horizontal : glm::vec3(0.0f);
  const float elevation = glm::degrees(std::atan2(offset.y, horizontal));
  if (mayRise) {
    // From 45 degrees this tries 55, 65, 75 and 85; straight up follows as a separate try.
    for (float degrees = elevation + RISE_STEP_DEGREES; degrees < 90.0f; degrees += RISE_STEP_DEGREES) {
      const float radians = glm::radians(degrees);
      const glm::vec3 raised =
          target + distance * (std::cos(radians) * heading + std::sin(radians) * WORLD_UP);
      if (!blockedAt(target, raised, margin, ignore)) return raised;
    }
    const glm::vec3 above = target + WORLD_UP * distance;
    if (!blockedAt(target, above, margin, ignore)) return above;
  }
  // Stops `margin` short of the wall: a wall 3 units away with a clearance of 0.15 allows 2.85. A
  // wall found just beyond the desired point shortens the distance only slightly.
  const float allowed = std::clamp(*blocked - margin, 0.0f, distance);
  if (allowed >= minDistance || distance < 1e-5f) return target + offset / distance * allowed;
  // Pulled in too close: the same short distance straight above, or turned round the target.
  const float reach = std::min(minDistance, distance);
  const glm::vec3 above = target + WORLD_UP * reach;
  if (!blockedAt(target, above, margin, ignore)) return above;
  const float radians = glm::radians(std::max(elevation, 0.0f));
  // Small turns come first, to either side, so the view changes as little as possible; 180 is the
  // opposite side of the target.
  for (const float turn : {45.0f, -45.0f, 90.0f, -90.0f, 135.0f, -135.0f, 180.0f}) {
    const glm::vec3 turned = glm::angleAxis(glm::radians(turn), WORLD_UP) * heading;
    const glm::vec3 point = target + reach * (std::cos(radians) * turned + std::sin(radians) * WORLD_UP);
    if (!blockedAt(target, point, margin, ignore)) return point;
  }
  // With every other place blocked, the pulled-in point is used even though it is nearer than
  // minDistance.
  return target + offset / distance * allowed;
}

// Turns the camera to the target with world up at the top, and handles the vertical view
// separately, because there world up no longer fixes a rotation about the line of sight. A target
// at the camera's own place leaves the rotation alone.
void lookAtSteady(engine::Transform& camera, glm::vec3 target) {
  const glm::vec3 direction = target - camera.position();
  const float length = glm::length(direction);
  if (length < 1e-6f) return;
  const glm::vec3 forward = direction / length;
  // The cross product's length is the sine of the angle to the vertical, so only views within
  // about 0.06 degrees of it go on to the code below.
  if (glm::length(glm::cross(forward, WORLD_UP)) > 1e-3f) {
    camera.setRotation(engine::lookRotation(forward, WORLD_UP));
    return;
  }
  // Straight up or down: the camera's own horizontal heading becomes the top of the view.
  glm::vec3 hint = camera.forward();
  hint.y = 0.0f;
  // A camera already looking straight down has no horizontal forward, but its up vector points
  // along the top of the picture. Using that keeps the view from spinning between frames.
  if (glm::length(hint) < 1e-3f) {
    hint = camera.up();
    hint.y = 0.0f;
  }
  if (glm::length(hint) < 1e-3f) hint = glm::vec3(0.0f, 0.0f, 1.0f);
  camera.setRotation(engine::lookRotation(forward, glm::normalize(hint)));
}

// [SECTION] ModeCamera

void ModeCamera::onFindBall(BallScript& script) {
  m_ballScript = engine::Ref<BallScript>(script);
  // The ball's place when it is announced is kept as the tee; later rolling does not change it.
  m_tee = script.getPos();
}

engine::Transform* ModeCamera::mainCamera() {
  engine::Camera* camera = engine::Camera::main();
  return camera ? &camera->transform() : nullptr;
}

// Passes the place on unchanged when avoidWalls is off. Without a ball there is nothing to ignore,
// so every obstacle hit counts.
glm::vec3 ModeCamera::guarded(glm::vec3 target, glm::vec3 desired, bool mayRise) const {
  if (!avoidWalls) return desired;
  const BallScript* followed = m_ballScript.get();
  return clearViewpoint(target, desired, wallClearance, followed ? &followed->gameObject() : nullptr,
                        mayRise);
}

namespace {

// One orbit frame: the camera at `centre` + the offset turned by `angle` about world up,
// looking at `centre`.
void placeOnOrbit(engine::Transform& camera, glm::vec3 centre, glm::vec3 position) {
  // The position goes first, since lookAtSteady() measures its direction from it.
  camera.setPosition(position);
  lookAtSteady(camera, centre);
}

glm::vec3 orbitPoint(glm::vec3 centre, float angleDegrees, glm::vec3 offset) {
  // Turning about world up keeps the height and horizontal distance: (4, 4, 0) turned by 90
  // degrees becomes (0, 4, -4).
  return centre + glm::angleAxis(glm::radians(angleDegrees), WORLD_UP) * offset;
}

}  // namespace

// [SECTION] InitCamera

void InitCamera::onEnable() {
  NetworkManagerHub::onFindBall.subscribe(*this, &InitCamera::onFindBall);
  GameManager::onEnterState.subscribe(*this, &InitCamera::onEnterState);
  BaseGameManager::onGameStart.subscribe(*this, &InitCamera::onGameStart);
}

void InitCamera::onDisable() {
  NetworkManagerHub::onFindBall.unsubscribe(*this, &InitCamera::onFindBall);
  GameManager::onEnterState.unsubscribe(*this, &InitCamera::onEnterState);
  BaseGameManager::onGameStart.unsubscribe(*this, &InitCamera::onGameStart);
}

// Orbits before play and while the score is submitted and shown; any other state ends it. Only
// INIT sets m_intro, so the score views circle the ball rather than the whole hole.
void InitCamera::onEnterState(const std::string& stateID) {
  m_on = stateID == stateName(State::INIT) || stateID == stateName(State::SUBMTSCORE) ||
         stateID == stateName(State::SHOWSCORE);
  m_intro = stateID == stateName(State::INIT);
}

// AimCamera turns on at this same event, so the orbit must let go of the main camera without
// waiting for a state change.
void InitCamera::onGameStart() { m_on = false; }

void InitCamera::lateUpdate() {
  if (!m_on) return;
  const BallScript* followed = ball();
  engine::Transform* camera = mainCamera();
  if (followed && camera) {
    glm::vec3 centre = followed->getPos();
    glm::vec3 offset = cameraOffset;
    if (m_intro && showWholeHole) {
      // The whole hole: its middle, from far enough out along the offset's direction.
      const HoleExtent hole = extentOf(holeLandmarks(scene(), {centre}));
      const float length = glm::length(cameraOffset);
      // A zero offset gives no direction to back out along; the orbit then stays centred on the
      // ball.
      if (length > 1e-5f) {
        // The 1.08 leaves a border round the hole. Radius 10 at 60 degrees on a wide screen needs
        // 10.8 / 0.5 = 21.6, which replaces an offset of length 8; a longer offset is kept.
        const float distance = std::max(length, framingDistance(hole.radius * 1.08f, mainFieldOfView(), screenAspect()));
        offset = cameraOffset / length * distance;
        centre = hole.centre;
      }
    }
    placeOnOrbit(*camera, centre, guarded(centre, orbitPoint(centre, m_angle, offset), true));
  }
  // The angle is not reset when the view turns on, so a later orbit continues from where the last
  // one stopped.
  m_angle += spinSpeed * scene().time().deltaTime();
}

// [SECTION] BirdsEyeCamera

void BirdsEyeCamera::onEnable() {
  NetworkManagerHub::onFindBall.subscribe(*this, &BirdsEyeCamera::onFindBall);
  BallManager::onEnterState.subscribe(*this, &BirdsEyeCamera::onEnterState);
}

void BirdsEyeCamera::onDisable() {
  NetworkManagerHub::onFindBall.unsubscribe(*this, &BirdsEyeCamera::onFindBall);
  BallManager::onEnterState.unsubscribe(*this, &BirdsEyeCamera::onEnterState);
}

// Follows the ball's modes rather than the game's states. Each entry restarts the clock, without
// which lateUpdate() would treat the move as already finished.
void BirdsEyeCamera::onEnterState(const std::string& stateID) {
  if (stateID == ballModeName(BallMode::BIRDS_EYE)) {
    m_time = 0.0f;
    m_on = true;
  } else {
    m_on = false;
  }
}

void BirdsEyeCamera::lateUpdate() {
  // Once the time is up the camera is left where it stands and no longer follows the ball. The
  // test also keeps the divisor below positive.
  if (!m_on || !(m_time < rotateTowardsTime)) return;
  const BallScript* followed = ball();
  engine::Transform* camera = mainCamera();
  if (!followed || !camera) return;
  glm::vec3 centre = followed->getPos();
  glm::vec3 destination = centre + cameraOffset;
  if (frameTeeAndCup) {
    // Over the middle of the tee, the ball and the cup, high enough to see the three.
    std::vector<glm::vec3> points{tee(), centre};
    if (const engine::GameObject* cup = scene().findWithTag("Hole")) points.push_back(cup->transform().position());
    const HoleExtent view = extentOf(points);
    // The added 0.5 keeps some height when the points coincide. Radius 10 becomes 11.7, which at
    // 60 degrees on a wide screen needs a height of 23.4.
    const float height = std::max(cameraOffset.y, framingDistance(view.radius * 1.12f + 0.5f, mainFieldOfView(), screenAspect()));
    centre = view.centre;
    destination = centre + glm::vec3(0.0f, height, 0.0f);
  }
  const float fraction = m_time / rotateTowardsTime;
  m_time += scene().time().deltaTime();
  // The mix starts from the camera's present place, not a stored one, so each frame covers a
  // fraction of the way still left: none at first, half of the rest at half time.
  const glm::vec3 position = glm::mix(camera->position(), destination, fraction);
  // On the way up the view turns from the ball to the middle of the three, keeping the ball in it.
  const glm::vec3 look = glm::mix(followed->getPos(), centre, fraction);
  // Rising is not allowed here; a blocked view is first pulled in towards the look point.
  camera->setPosition(guarded(look, position, false));
  lookAtSteady(*camera, look);
}

// [SECTION] RollCamera

void RollCamera::onEnable() {
  NetworkManagerHub::onFindBall.subscribe(*this, &RollCamera::onFindBall);
  GameManager::onEnterState.subscribe(*this, &RollCamera::onEnterState);
}

void RollCamera::onDisable() {
  NetworkManagerHub::onFindBall.unsubscribe(*this, &RollCamera::onFindBall);
  GameManager::onEnterState.unsubscribe(*this, &RollCamera::onEnterState);
  m_resumeChase = false;  // the announcements it would wait for are no longer heard
}

// A pause stops the chase but remembers that it was running. A repeated PAUSE finds m_on already
// false, so the old flag is carried over; any other state clears it.
void RollCamera::onEnterState(const std::string& stateID) {
  if (stateID == stateName(State::PAUSE)) {
    m_resumeChase = resumeAfterPause && (m_on || m_resumeChase);
    m_on = false;
    return;
  }
  m_resumeChase = false;
  m_on = stateID == stateName(State::ROLL);
  if (m_on) m_chasing = false;  // each chase starts from the view it takes over
}

void RollCamera::lateUpdate() {
  // The chase resumes when time runs again, without waiting for a ROLL announcement. m_chasing is
  // untouched by the pause, so the old heading carries on.
  if (!m_on && m_resumeChase && scene().time().timeScale() > 0.0f) {
    m_resumeChase = false;
    m_on = true;
  }
  if (!m_on || !ball()) return;
  updateLookAt(scene().time().deltaTime());
}

// Turns the heading towards the ball's travel, stands behind the ball along it, clears that place
// of walls, glides there, and finally turns the view under a speed limit. m_heading is kept apart
// from the object's rotation because the view also tilts down at the ball.
void RollCamera::updateLookAt(float dt) {
  const BallScript* followed = ball();
  if (!followed) return;
  const glm::vec3 centre = followed->getPos();
  glm::vec3 velocity(0.0f);
  if (const auto* body = followed->getComponent<engine::Rigidbody>()) velocity = body->velocity();
  const float speed = glm::length(velocity);
  // A ball at rest, or one without a Rigidbody, has no direction of travel, so its own position
  // serves.
  const glm::vec3 ahead = speed > 1e-6f ? centre + velocity / speed * LOOK_AHEAD : centre;

  engine::Transform& own = transform();
  if (!m_chasing) {
    glm::vec3 forward = own.forward();
    forward.y = 0.0f;
    // The first heading is the present view flattened to the horizontal; a vertical view cannot be
    // flattened, so its whole rotation is taken.
    m_heading = glm::length(forward) > 1e-4f ? engine::lookRotation(glm::normalize(forward), WORLD_UP) : own.rotation();
    m_chasing = true;
  }
  const glm::vec3 here = own.position();
  const glm::vec3 facing = glm::vec3(ahead.x, here.y, ahead.z) - here;
  // Directly above or below the point there is no horizontal direction, so the camera stays as it
  // is for this frame.
  if (glm::dot(facing, facing) < 1e-10f) return;

  // The heading follows the travel; a long frame turns the whole way but never past the look.
  const glm::quat look = engine::lookRotation(facing, WORLD_UP);
  // With lookSlerp 5, a frame of 0.02 s turns a tenth of the way, and one of 0.5 s would give 2.5
  // and is held at 1.
  m_heading = glm::normalize(glm::slerp(m_heading, look, clampUnit(dt * lookSlerp)));
  const glm::vec3 heading = m_heading * glm::vec3(0.0f, 0.0f, 1.0f);
  const glm::vec3 desired = centre + WORLD_UP * yOffset - heading * zOffset;
  const glm::vec3 wanted = avoidWalls ? clearViewpoint(centre, desired, wallClearance, &followed->gameObject(), true,
                                                       CAMERA_MIN_DISTANCE)
                                      : desired;
  // Glides to its place, unless the way there passes behind a wall from the ball.
  glm::vec3 position = glm::mix(here, wanted, 1.0f - std::exp(-GLIDE_RATE * dt));
  // Both ends of a glide can be clear while the straight way between them cuts behind a corner;
  // the camera then jumps to its place.
  if (avoidWalls && lineBlocked(centre, position, wallClearance, &followed->gameObject())) position = wanted;
  // The glide can also pass too close to the ball, for instance when the ball reverses, and is
  // skipped then too.
  if (glm::distance(position, centre) < CAMERA_MIN_DISTANCE) position = wanted;
  own.setPosition(position);

  // Looks at the ball and a little ahead of it, turning no faster than the limit.
  const glm::vec3 focus = centre + glm::vec3(heading.x, 0.0f, heading.z) * 0.8f;
  const glm::vec3 toFocus = focus - position;
  if (glm::dot(toFocus, toFocus) < 1e-8f) return;
  const glm::quat view = engine::lookRotation(glm::normalize(toFocus), WORLD_UP);
  const glm::quat from = own.rotation();
  // A quaternion and its negative are the same rotation, so abs picks the shorter turn. The clamp
  // keeps rounding above 1 from making acos return NaN. A dot of 0.966 gives about 30 degrees.
  const float angle = glm::degrees(2.0f * std::acos(std::clamp(std::abs(glm::dot(from, view)), 0.0f, 1.0f)));
  const float allowed = CAMERA_MAX_TURN_DEGREES_PER_SECOND * dt;
  // With 30 degrees to go and 3 allowed, the view turns a tenth of the way. Equal rotations take
  // the first branch, so the division never sees a zero angle.
  own.setRotation(angle <= allowed ? view : glm::normalize(glm::slerp(from, view, allowed / angle)));
}

// [SECTION] WaterCamera

void WaterCamera::onEnable() {
  NetworkManagerHub::onFindBall.subscribe(*this, &WaterCamera::onFindBall);
  GameManager::onEnterState.subscribe(*this, &WaterCamera::onEnterState);
}

void WaterCamera::onDisable() {
  NetworkManagerHub::onFindBall.unsubscribe(*this, &WaterCamera::onFindBall);
  GameManager::onEnterState.unsubscribe(*this, &WaterCamera::onEnterState);
}

// Prefers the ball that was announced. Otherwise, if findFallenBall allows it, searches the
// "Player" objects for one in FALL mode and settles for the first that has a BallScript; null when
// there is none.
BallScript* WaterCamera::fallenBall() const {
  if (BallScript* known = ball()) return known;
  if (!findFallenBall) return nullptr;
  BallScript* first = nullptr;
  for (engine::GameObject* object : scene().findObjectsWithTag("Player")) {
    auto* candidate = object->getComponent<BallScript>();
    if (!candidate) continue;
    if (candidate->mode() == BallMode::FALL) return candidate;
    if (!first) first = candidate;
  }
  return first;
}

void WaterCamera::onEnterState(const std::string& stateID) {
  if (stateID != stateName(State::WATER_HAZARD)) {
    m_on = false;
    return;
  }
  if (const BallScript* fallen = fallenBall()) {
    const glm::vec3 at = fallen->getPos();
    // The spot is fixed on entry at height 0, so the orbit stays there even if the ball is moved.
    // With no ball found, the previous spot is used.
    m_waterPos = glm::vec3(at.x, 0.0f, at.z);
  }
  m_on = true;
}

void WaterCamera::lateUpdate() {
  if (!m_on) return;
  if (engine::Transform* camera = mainCamera())
    placeOnOrbit(*camera, m_waterPos,
                 guarded(m_waterPos, orbitPoint(m_waterPos, m_angle, cameraOffset), true));
  // Runs even without a main camera, so the orbit's angle depends only on the time spent on.
  m_angle += spinSpeed * scene().time().deltaTime();
}

// [SECTION] Registration

PUTT_COMPONENT(InitCamera) {
  type.field("spinSpeed", &InitCamera::spinSpeed)
      .field("cameraOffset", &InitCamera::cameraOffset)
      .field("m_on", &InitCamera::m_on)
      .field("showWholeHole", &InitCamera::showWholeHole)
      .field("avoidWalls", &InitCamera::avoidWalls)
      .field("wallClearance", &InitCamera::wallClearance);
}

PUTT_COMPONENT(BirdsEyeCamera) {
  type.field("m_on", &BirdsEyeCamera::m_on)
      .field("rotateTowardsTime", &BirdsEyeCamera::rotateTowardsTime)
      .field("cameraOffset", &BirdsEyeCamera::cameraOffset)
      .field("frameTeeAndCup", &BirdsEyeCamera::frameTeeAndCup)
      .field("avoidWalls", &BirdsEyeCamera::avoidWalls)
      .field("wallClearance", &BirdsEyeCamera::wallClearance);
}

// m_chasing, m_heading and m_resumeChase are not registered: they are working state that the
// events and the first chase frame set.
PUTT_COMPONENT(RollCamera) {
  type.field("m_on", &RollCamera::m_on)
      .field("lookSlerp", &RollCamera::lookSlerp)
      .field("zOffset", &RollCamera::zOffset)
      .field("yOffset", &RollCamera::yOffset)
      .field("resumeAfterPause", &RollCamera::resumeAfterPause)
      .field("avoidWalls", &RollCamera::avoidWalls)
      .field("wallClearance", &RollCamera::wallClearance);
}

PUTT_COMPONENT(WaterCamera) {
  type.field("spinSpeed", &WaterCamera::spinSpeed)
      .field("cameraOffset", &WaterCamera::cameraOffset)
      .field("m_on", &WaterCamera::m_on)
      .field("findFallenBall", &WaterCamera::findFallenBall)
      .field("avoidWalls", &WaterCamera::avoidWalls)
      .field("wallClearance", &WaterCamera::wallClearance);
}

}  // namespace game
