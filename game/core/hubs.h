// The game's event hubs: class-level subscription lists through which the components of a hole
// talk without holding one another's internals, and one raise operation per event.
//
// Every list lives from process start to process end, across scene loads, and no hub ever
// clears one (see event.h for the contract of subscribe, unsubscribe and raise). Components
// subscribe their handlers in onEnable and unsubscribe them in onDisable; components kept
// across scene loads stay subscribed.
//
// Handler contract. Handlers run on the main thread, synchronously inside the raise, in
// subscription order. They may subscribe and unsubscribe (that changes later raises only),
// raise other events, and create, activate, deactivate or destroy objects. An exception from a
// handler ends the raise and goes to the raiser; the handlers after it are not called.
//
// State and mode names travel as the enumerator's name and are compared exactly and
// case-sensitively. The hole-state list (GameManager) and the ball-mode list (BallManager) are
// separate lists of distinct event types: "INIT" announced on one never reaches the other.
//
// The find-ball list lives in game/core/network_manager_hub.h; the pause flag in
// game/core/game_config.h.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "game/core/event.h"

namespace game {

// Game-wide events: game start, game over (won or lost), time-out.
class BaseGameManager {
 public:
  BaseGameManager() = delete;

  class OnGameStart : public Event<> {};
  class OnGameOver : public Event<bool> {};  // argument: victory
  class OnTimeOut : public Event<> {};

  inline static OnGameStart onGameStart;
  inline static OnGameOver onGameOver;
  inline static OnTimeOut onTimeout;

  static void startGame() { onGameStart.raise(); }
  static void gameover(bool victory) { onGameOver.raise(victory); }
  static void timeout() { onTimeout.raise(); }
};

// The hole controller's state changes, announced by the name of the State value
// ("INIT", "PLAY", "PAUSE", "SHOWSCORE", "WATER_HAZARD", "ROLL").
class GameManager {
 public:
  GameManager() = delete;

  class EnterState : public Event<const std::string&> {};  // argument: stateID

  inline static EnterState onEnterState;

  static void enterState(const std::string& stateID) { onEnterState.raise(stateID); }
};

// The ball's mode changes, announced by the name of the BallMode value ("INIT", "ON_TEE",
// "AIM", "ACTION", "FALL", "NULL", "WIN", "BIRDS_EYE"). A component so that a scene may carry
// it; an instance has no state or behaviour of its own.
class BallManager : public engine::Component {
 public:
  class EnterState : public Event<const std::string&> {};  // argument: stateID

  inline static EnterState onEnterState;

  static void enterState(const std::string& stateID) { onEnterState.raise(stateID); }
};

// Hole events that online play relays: a hole started; the local player finished the hole.
class GolfManager {
 public:
  GolfManager() = delete;

  class OnStartHole : public Event<> {};
  class OnFinishHole : public Event<> {};

  inline static OnStartHole onStartHole;
  inline static OnFinishHole onFinishHole;

  static void startHole() { onStartHole.raise(); }
  static void finishHole() { onFinishHole.raise(); }
};

// Leaving a hole for the menu (the back-to-menu buttons of the hole and its pause panel). The
// online layer listens to close its connection to the room; single player has no listener.
class MatchManager {
 public:
  MatchManager() = delete;

  class OnLeaveMatch : public Event<> {};

  inline static OnLeaveMatch onLeaveMatch;

  static void leaveMatch() { onLeaveMatch.raise(); }
};

}  // namespace game
