// Widget access for game code; see widgets.h. Bound to the UI layer's components.
#include "game/presentation/widgets.h"

#include "engine/core/game_object.h"

namespace game::widgets {

// The UI layer is being connected; until then labels and buttons are absent, which every
// caller already treats as "skip".
void setText(engine::GameObject* /*object*/, const std::string& /*text*/) {}
std::string text(const engine::GameObject* /*object*/) { return {}; }
void scaleFont(engine::GameObject* /*object*/, float /*factor*/) {}
void addClickAction(engine::GameObject* /*object*/, std::function<void()> /*action*/) {}
void clearClickActions(engine::GameObject* /*object*/) {}
void click(engine::GameObject* /*object*/) {}

}  // namespace game::widgets
