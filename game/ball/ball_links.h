// What the ball and the hole controller ask of the folders above them, as small interfaces
// those folders implement: the aim camera and the score panel (presentation), the match flow
// and a ball's network synchroniser (online). A component implements one beside
// engine::Component; getComponent and findObjectOfType look through such interfaces, so the
// ball finds its camera or synchroniser without knowing the class behind it.
#pragma once

namespace engine {
class GameObject;
}

namespace game {

// The camera that flies in to the ball before each aim (AimCamera).
class AimView {
 public:
  virtual ~AimView() = default;
  // True once the fly-in is over and the player aims.
  virtual bool flyInDone() const = 0;
};

// The hole's end-of-hole score panel (ScoreState).
class HoleScorePanel {
 public:
  virtual ~HoleScorePanel() = default;
  // The panel's next-hole button, or null when the scene sets none.
  virtual engine::GameObject* startButton() const = 0;
};

// Whatever moves the game on to the next hole (the match flow manager, NetworkManager).
class NextHole {
 public:
  virtual ~NextHole() = default;
  virtual void LoadNextLevel() = 0;
};

// The online side of one ball: its network synchroniser (NetworkPlayer), on networked balls only.
class BallSync {
 public:
  virtual ~BallSync() = default;
  // True on the client that owns the ball.
  virtual bool isMine() const = 0;
  // After every respawn, on the owner's client: every client puts the ball back on its spawn.
  virtual void Respawn() = 0;
  // The owner's ball is in the cup: every client's hole controller hears the victory.
  virtual void announceVictory() = 0;
  // The ball's play time of this hole, in seconds.
  virtual float secondsPlayed() const = 0;
  // The ball dropped into the cup: its finish is reported to the score rows.
  virtual void markFinished() = 0;
};

}  // namespace game
