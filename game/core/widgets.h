// The few things game code does to the UI widgets of a scene object, in one place: the text
// of a label, the click actions of a button, the font size of a label. Each call finds the
// widget on the object (or, where said, among its children) and skips quietly when there is
// none, as optional references are treated throughout the game.
#pragma once

#include <functional>
#include <string>

namespace engine {
class GameObject;
}

namespace game::widgets {

// The text of the label on `object` (or the first label among its children).
void setText(engine::GameObject* object, const std::string& text);
// Multiplies the font size of the first label on `object` or among its children.
void scaleFont(engine::GameObject* object, float factor);
// Click actions that code adds to the button on `object`.
void addClickAction(engine::GameObject* object, std::function<void()> action);
void clearClickActions(engine::GameObject* object);
// Delivers a click to the button on `object`, as a press by the player would.

}  // namespace game::widgets
