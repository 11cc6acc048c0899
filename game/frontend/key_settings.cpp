// The player's own keys for the named buttons; see key_settings.h.
#include "game/frontend/key_settings.h"

#include "engine/components/input_system.h"
#include "game/core/saved_data.h"

namespace game {
namespace {

using engine::Key;
using engine::NamedButton;

// Saved names become input keys once, in the first beginFrame; addKey and reset then change the
// input and SavedData together, so the next start finds the same keys. This list drives the
// loading, the conflict checks and the reset, so a button left out of it would get none of them.
// Key::Unknown stands for no added key throughout.
constexpr NamedButton BUTTONS[] = {NamedButton::Select, NamedButton::Prev, NamedButton::Next, NamedButton::Pause};

// The usual keys of each button as the options show them (Android's Back is left out).
const char* usualKeys(NamedButton button) {
  switch (button) {
    case NamedButton::Select: return "Return";
    case NamedButton::Prev: return "Up, Left";
    case NamedButton::Next: return "Down, Right";
    case NamedButton::Pause: return "Escape, P";
    case NamedButton::Count: break;
  }
  return "";
}

// Checked both when a key is chosen and when saved names are loaded.
bool reserved(Key key) { return key == Key::F11 || key == Key::Tab || key == Key::Space; }

void save(NamedButton button, Key key) {
  SavedData::setAddedKey(engine::namedButtonName(button), key == Key::Unknown ? "" : engine::keyName(key));
}

}  // namespace

void KeySettings::beginFrame(engine::Runtime& runtime) {
  if (m_applied) return;
  m_applied = true;
  if (auto* input = runtime.system<engine::InputSystem>()) apply(input->input());
}

void KeySettings::apply(engine::Input& input) {
  for (const NamedButton button : BUTTONS) {
    const std::string name = SavedData::addedKey(engine::namedButtonName(button));
    const auto key = engine::keyFromName(name);
    // Unusable names and reserved keys both end as Key::Unknown, which also clears whatever the
    // input held for this button.
    input.setAddedKey(button, key && !reserved(*key) ? *key : Key::Unknown);
  }
}

bool KeySettings::addKey(engine::Input& input, NamedButton button, Key key, std::string& why) {
  if (key == Key::Unknown || key == Key::Count) {
    why = "that key has no name here";
    return false;
  }
  // Tested before any refusal: Return pressed for Select succeeds and just drops the extra key.
  if (engine::keyTriggers(key, button)) {
    input.setAddedKey(button, Key::Unknown);
    save(button, Key::Unknown);
    return true;
  }
  if (reserved(key)) {
    why = std::string(engine::keyName(key)) + (key == Key::F11 ? " switches fullscreen" : key == Key::Tab ? " shows the hole from above" : " takes screenshots");
    return false;
  }
  // Every refusal comes before the first change, so a false result leaves the input and the saved
  // keys untouched.
  for (const NamedButton other : BUTTONS) {
    if (other != button && engine::keyTriggers(key, other)) {
      why = std::string(engine::keyName(key)) + " is already " + std::string(engine::namedButtonName(other)) + "'s key";
      return false;
    }
  }
  // A key serves one button at most: if Next had it as its added key and Pause now takes it, Next
  // is cleared and saved first.
  for (const NamedButton other : BUTTONS) {
    if (other != button && input.addedKey(other) == key) {
      input.setAddedKey(other, Key::Unknown);
      save(other, Key::Unknown);
    }
  }
  input.setAddedKey(button, key);
  save(button, key);
  return true;
}

void KeySettings::reset(engine::Input& input) {
  for (const NamedButton button : BUTTONS) {
    input.setAddedKey(button, Key::Unknown);
    save(button, Key::Unknown);
  }
}

std::string KeySettings::describe(const engine::Input& input, NamedButton button) {
  std::string text = usualKeys(button);
  if (const Key added = input.addedKey(button); added != Key::Unknown) text += " + " + std::string(engine::keyName(added));
  return text;
}

}  // namespace game
