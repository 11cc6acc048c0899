// The pause flag and its time scale; registers GameConfig and BallManager so scenes may carry them.
#include "game/core/game_config.h"

#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "game/core/hubs.h"

namespace game {

void GameConfig::setPaused(bool paused) {
  m_paused = paused ? 1 : 0;
  if (engine::Runtime* runtime = engine::Runtime::current()) {
    runtime->time().setTimeScale(m_paused == 1 && !m_matchRunsOn ? 0.0f : 1.0f);
  }
}

void GameConfig::setMatchRunsOn(bool runsOn) {
  m_matchRunsOn = runsOn;
  setPaused(getPaused());
}

}  // namespace game

using game::BallManager;
using game::GameConfig;

PUTT_COMPONENT(GameConfig) {}
PUTT_COMPONENT(BallManager) {}
