// The game's one pause flag, coupled to the engine's time scale.
//
// setPaused(true) stops game time (time scale 0: physics, scaled time, waits and delayed calls
// stand still while frames, input and the GUI go on); setPaused(false) restores time scale 1.
// The time scale is set on the current runtime (engine::Runtime::current()); with no runtime
// only the flag changes. Other code that writes the time scale (the round-end presentation, the
// options) is not watched, so the flag and the time scale can disagree after such a write.
//
// In a match against another player the game cannot stop: with setMatchRunsOn(true) the flag
// still stops this player's input (the pause menu is over the hole) but time goes on, so the
// other player, the shared counts and this player's rolling ball carry on as before.
//
// The flags are class-level: they live for the whole process, across scene loads. GameConfig is
// a component so that a scene may carry it; an instance has no state or behaviour of its own.
#pragma once

#include <cstdint>

#include "engine/core/component.h"

namespace game {

class GameConfig : public engine::Component {
 public:
  // True while the game is paused.
  static bool getPaused() { return m_paused == 1; }
  static void setPaused(bool paused);
  // Set by the match flow at the start of every hole: true online, false in single player.
  static void setMatchRunsOn(bool runsOn);
  static bool matchRunsOn() { return m_matchRunsOn; }

 private:
  inline static std::int32_t m_paused = 0;  // 0 or 1
  inline static bool m_matchRunsOn = false;
};

}  // namespace game
