// The player's own keys for the named buttons (the options' key remap), kept across starts.
//
// Each named button (SelectButton, PrevButton, NextButton, PauseGame) may get one key more,
// beside its usual ones, which stay so that the menus can always be reached: "Key <button>"
// holds the key's name ("Space"). KeySettings, a system of the game's runtime (apps/putt adds
// it), gives the saved keys to the input in its first frame. addKey() is the rule the options
// follow when the player presses a key for a button:
//   - one of the button's usual keys: the added key is cleared (nothing needs adding);
//   - a usual key of another named button, F11 (fullscreen), Tab (the view from above) or Space
//     (screenshots): refused, with the reason; nothing changes;
//   - any other key: it becomes the button's added key (and is taken from a button that had it).
#pragma once

#include <string>

#include "engine/core/runtime.h"
#include "engine/input/input.h"

namespace game {

class KeySettings final : public engine::System {
 public:
  void beginFrame(engine::Runtime& runtime) override;

  // The saved added keys, given to `input`; a saved name that is no key is dropped.
  static void apply(engine::Input& input);
  // Adds `key` to `button` by the rule above: saved and given to `input`. False with the
  // reason in `why` when the key is refused.
  static bool addKey(engine::Input& input, engine::NamedButton button, engine::Key key, std::string& why);
  // Clears every added key.
  static void reset(engine::Input& input);
  // "Return + Space": the button's usual keys (as the keyboard names them) and its added one.
  static std::string describe(const engine::Input& input, engine::NamedButton button);

 private:
  bool m_applied = false;
};

}  // namespace game
