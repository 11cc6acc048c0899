// The scene's time scale; see time_scale.h.
#include "game/core/time_scale.h"

#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

namespace game {

void TimeScale::awake() { scene().runtime().time().setTimeScale(timeScale); }

PUTT_COMPONENT(TimeScale) { type.field("timeScale", &TimeScale::timeScale); }

}  // namespace game
