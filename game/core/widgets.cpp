// Widget access for game code; see widgets.h.
#include "game/core/widgets.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui.h"

namespace game::widgets {

// A label on the object itself wins over any in its children, so a caption nested deeper is
// reached only when the object has none.
static engine::Text* labelOf(const engine::GameObject* object) {
  if (!object) return nullptr;
  if (auto* own = object->getComponent<engine::Text>()) return own;
  return object->getComponentInChildren<engine::Text>(true);
}

void setText(engine::GameObject* object, const std::string& text) {
  if (engine::Text* label = labelOf(object)) label->text = text;
}

// Works on the current size, so calls compound: factor 0.5 applied twice leaves a quarter.
void scaleFont(engine::GameObject* object, float factor) {
  if (engine::Text* label = labelOf(object)) label->fontSize *= factor;
}

void addClickAction(engine::GameObject* object, std::function<void()> action) {
  if (!object) return;
  if (auto* button = object->getComponent<engine::Button>()) button->onClick.addListener(std::move(action));
}

// Drops listeners added by other code too, including the one ClickEvents puts on each button.
void clearClickActions(engine::GameObject* object) {
  if (!object) return;
  if (auto* button = object->getComponent<engine::Button>()) button->onClick.removeAllListeners();
}

}  // namespace game::widgets
