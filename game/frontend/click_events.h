// Click sounds for a panel's buttons.
//
// ClickEvents (on a panel), before its first frame: every engine::Button on the panel's object
// and its active descendants is collected into m_buttons, and each button's object gets a
// ClickEvent, then an engine::AudioSource playing `ac`, then a Qelt::AudioVolume (so the sound
// follows the options' sound toggle at once).
//
// ClickEvent, on every click delivered to its object (a tap, a scripted click, a key-navigation
// press): logs "ClickEvent" and plays the object's first audio source, if it has one.
// A button whose click hides its own object still sounds once: ClickEvents also listens to the
// button and plays the ClickEvent's sound itself when the hiding made the object skip it (the
// sound then plays on the inactive object and is not cut by the deactivation).
//
// Scene fields: ClickEvents.ac [""]: the click clip reference ("synth:click");
// ClickEvents.includeHidden [false]: also the buttons that are hidden when the panel starts (a
// hole's canvas holds panels and buttons that show up only later, like the score panel's).
// ClickEvent: none.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"

namespace game {

class ClickEvents : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Button>> m_buttons;
  std::string ac;
  bool includeHidden = false;

  void start() override;
};

class ClickEvent : public engine::Component, public engine::PointerClickHandler {
 public:
  void onPointerClick() override;
};

}  // namespace game
