// The options panel; see options_menu.h.
#include "game/frontend/options_menu.h"

#include "engine/components/render_system.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/ui/ui.h"
#include "game/frontend/audio_volume.h"
#include "game/frontend/button_toggle.h"
#include "game/core/qelt_constants.h"
#include "game/core/saved_data.h"

namespace game {

// Turns the panel's button strings into changes of saved settings and then rewrites the labels
// from the current state. Sound goes through the saved volume, and quality goes through the
// renderer's device, which is asked again for its level and name after a step. Labels, panel and
// renderer may each be absent, and the step that needs one is then skipped.
void OptionsMenu::awake() {
  updateAudioText();
  updateGraphicsText();
}

void OptionsMenu::onCommand(const std::string& str) {
  if (str == "DeleteData") {
    SavedData::deleteAll();
    engine::Log::info("OptionsMenu: every saved value deleted");
    closeConfirmation();
    // Comes after deleteAll so that the volumes and the label pick up the emptied store; the event
    // goes last, when this panel is already up to date.
    Qelt::AudioVolume::updateAll();
    updateAudioText();
    onDataDeleted.raise();
  } else if (str == "QualityNext") {
    stepQuality(+1);
  } else if (str == "QualityPrev") {
    stepQuality(-1);
  } else if (str == "AudioToggle") {
    // Any non-zero volume counts as on: 0.5 becomes 0, and the next press gives 1, not 0.5.
    Qelt::Constants::setAudioVolume(Qelt::Constants::getAudioVolume() != 0.0f ? 0.0f : 1.0f);
    Qelt::AudioVolume::updateAll();
    updateAudioText();
  } else if (str == "DeleteDataAsk") {
    engine::GameObject* confirm = deleteConfirm.get();
    if (!confirm) {
      engine::Log::info("OptionsMenu: no confirmation panel, saved data kept");
      // Leaves before navigation is disabled, as there would be no open panel whose buttons could
      // enable it again.
      return;
    }
    confirm->setActive(true);
    if (auto* navigation = gameObject().getComponentInParent<ButtonToggle>()) navigation->setEnabled(false);
  } else if (str == "DeleteDataCancel") {
    closeConfirmation();
  }
}

void OptionsMenu::updateAudioText() {
  if (engine::Text* label = audioText.get())
    label->text = audioPrefix + (Qelt::Constants::getAudioVolume() != 0.0f ? audioOn : audioOff);
}

void OptionsMenu::stepQuality(int step) {
  engine::RenderSystem* renderer = engine::currentRenderer();
  if (!renderer) return;
  engine::GraphicsDevice& device = renderer->device();
  const int highest = static_cast<int>(engine::qualityLevels().size()) - 1;
  const int level = device.qualityLevel() + step;
  // A step past either end is dropped, not wrapped: with three levels highest is 2, so +1 from 2
  // gives 3 and neither the device nor the saved value changes.
  if (level >= 0 && level <= highest) {
    device.setQualityLevel(level);
    SavedData::setGraphicsQuality(device.qualityLevel());
  }
  updateGraphicsText();
}

void OptionsMenu::updateGraphicsText() {
  engine::RenderSystem* renderer = engine::currentRenderer();
  engine::Text* label = graphicsText.get();
  if (renderer && label) label->text = graphicsPrefix + renderer->device().qualityName();
}

void OptionsMenu::closeConfirmation() {
  if (engine::GameObject* confirm = deleteConfirm.get()) confirm->setActive(false);
  // Runs for both the confirmed and the cancelled delete, undoing the pause made by DeleteDataAsk.
  if (auto* navigation = gameObject().getComponentInParent<ButtonToggle>()) navigation->setEnabled(true);
}

PUTT_COMPONENT(OptionsMenu) {
  type.field("graphicsText", &OptionsMenu::graphicsText)
      .field("graphicsPrefix", &OptionsMenu::graphicsPrefix)
      .field("audioText", &OptionsMenu::audioText)
      .field("audioPrefix", &OptionsMenu::audioPrefix)
      .field("audioOff", &OptionsMenu::audioOff)
      .field("audioOn", &OptionsMenu::audioOn)
      .field("deleteConfirm", &OptionsMenu::deleteConfirm);
  type.method("updateAudioText", &OptionsMenu::updateAudioText);
}
PUTT_UI_METHOD(OptionsMenu, onCommand);

}  // namespace game
