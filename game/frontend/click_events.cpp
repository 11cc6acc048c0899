// Click sounds for a panel's buttons; see click_events.h.
#include "game/frontend/click_events.h"

#include "engine/components/audio_components.h"
#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "game/frontend/audio_volume.h"

namespace game {

void ClickEvents::start() {
  m_buttons.clear();
  for (engine::Button* button : gameObject().getComponentsInChildren<engine::Button>(includeHidden))
    m_buttons.emplace_back(button);
  for (const auto& ref : m_buttons) {
    engine::Button* button = ref.get();
    if (!button) continue;
    engine::GameObject& object = button->gameObject();
    auto& event = object.addComponent<ClickEvent>();
    object.addComponent<engine::AudioSource>().setClip(ac);
    object.addComponent<Qelt::AudioVolume>();
    // A button whose own click hides it (a dialog's answer, a buy button that goes with the
    // padlock) is no longer live when the click reaches its ClickEvent, which is then skipped:
    // the button's listener plays the sound instead, after the hiding, so it is not cut.
    button->onClick.addListener([ref = engine::Ref<ClickEvent>(event)] {
      ClickEvent* skipped = ref.get();
      if (skipped && !skipped->isActiveAndEnabled()) skipped->onPointerClick();
    });
  }
}

void ClickEvent::onPointerClick() {
  engine::Log::info("ClickEvent");
  if (auto* source = getComponent<engine::AudioSource>()) source->play();
}

PUTT_COMPONENT(ClickEvents) {
  type.field("ac", &ClickEvents::ac).field("includeHidden", &ClickEvents::includeHidden);
}

PUTT_COMPONENT(ClickEvent) {}

}  // namespace game
