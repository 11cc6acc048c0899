// The ball synchroniser: one on every networked ball, on every client.
//
// On the owner's client it streams the ball's pose, reports the hole's finish to all once the
// ball is in the cup ("CorrectedTimeAndPosition"), and after every respawn has every client
// put the ball back on a spawn point ("ResetPlayer"). On the other client it plays the owner's
// ball back smoothly (RemoteBallPath), keeps the copy out of the physics (it is drawn, never
// simulated, so it cannot push the local ball), and counts that ball's play time. Its play
// time orders the balls on the end-of-hole panel; its finish fields feed the score rows. Both
// players may play the same ball: the other's copy is tinted, and every ball carries a name tag.
//
// The networked copy is made by the room service's copy maker, which calls bind() with the
// copy's view before the copy's first frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/render/gui.h"
#include "game/ball/ball_links.h"
#include "game/online/level_up.h"
#include "game/online/remote_ball_path.h"

namespace engine {
class Camera;
class Rigidbody;
}  // namespace engine

namespace net {
class Client;
struct RpcCall;
}  // namespace net

namespace game {

class NetworkManager;

class NetworkPlayer : public engine::Component, public BallSync {
 public:
  static constexpr glm::vec4 OTHER_BALL_TINT{1.0f, 0.62f, 0.5f, 1.0f};
  engine::Ref<engine::Rigidbody> rb;
  glm::vec3 correctPlayerPos{0.0f};
  glm::quat correctPlayerRot{0.0f, 0.0f, 0.0f, 0.0f};
  int currentPosition = 5;
  float playTime = 0.0f;
  bool GameFinished = false;
  std::uint32_t m_netView = 0;  // the ball's view id; 0 until bound
  int strokes = 0;
  bool notCompleted = false;
  engine::Ref<NetworkManager> x;

  // Ties this copy to its view: remote calls and the state stream. `ownerId` is the player who
  // made the copy.
  void bind(std::uint32_t viewId, std::uint32_t ownerId);
  std::uint32_t ownerId() const { return m_ownerId; }
  bool isMine() const override;

  // Called by the ball after every respawn, on the owner's client.
  void Respawn() override;
  // Called by the ball in the cup, on the owner's client: "CallVictoryRPC" to every client.
  void announceVictory() override;
  float secondsPlayed() const override { return playTime; }
  void markFinished() override { GameFinished = true; }
  // Handler of the time-out event: tells every client this ball ran out of time.
  void timeUp();
  // Handler of the finish-hole event: the owner's hole also ends at the stroke limit, and is
  // reported like a ball in the cup, so that a hole nobody can finish still moves on.
  void onFinishHole();
  // 1 when this play time is greater, -1 when smaller, 0 when equal.
  int CompareTo(const NetworkPlayer& other) const;

  // The copy of `viewId` in the current scene, or null.
  static NetworkPlayer* forView(std::uint32_t viewId);

  // The receivers of the ball's remote calls.
  void CorrectedTimeAndPosition(float time, int position, int stroke, bool finish);
  void ResetPlayer();
  void timesUp();

  void start() override;
  // A name tag over the ball: whose it is ("you" on this player's own).
  void onGUI() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;
  void onDestroy() override;

 private:
  void followOwner(float dt);
  void sendFinishReport();
  // The owner's result of this hole, agreed through the room (hole_results.h).
  void publishResult(const LevelUp::Progress& result);
  NetworkManager* manager();
  // The point both clients measure the streamed position from: the hole's cup (the scene
  // origin in a scene without one). Found once, on the first state sent or received.
  glm::vec3 streamOrigin();

  // The ball's name tag as drawn this frame: its text and the backing rectangle round it.
  struct Tag {
    std::string text;
    engine::PixelRect back;
  };
  std::optional<Tag> tag(engine::Gui& gui, const engine::Camera& camera) const;
  engine::Ref<NetworkPlayer> m_ownBall;  // on the other's ball: this player's, whose tag it clears

  std::uint32_t m_ownerId = 0;
  int m_hole = 0;  // the hole this copy plays (1 to 23), from its scene
  bool m_resultPublished = false;
  bool m_finishSent = false;
  bool m_timeUpSubscribed = false;
  RemoteBallPath m_path;
  std::optional<glm::vec3> m_origin;
};

}  // namespace game
