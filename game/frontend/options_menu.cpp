// The options panel; see options_menu.h.
#include "game/frontend/options_menu.h"

#include <algorithm>
#include <cmath>

#include "engine/components/render_system.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/ui/ui.h"
#include "game/frontend/audio_volume.h"
#include "engine/components/input_system.h"
#include "game/frontend/button_toggle.h"
#include "game/frontend/key_settings.h"
#include "game/core/qelt_constants.h"
#include "game/core/saved_data.h"

namespace game {

namespace {

// `level` moved by `tenths` tenths, on the tenths, within 0 to 1.
float stepLevel(float level, int tenths) {
  // Rounding puts an off-step level back on the tenths: 0.74 up gives round(8.4) / 10 = 0.8. At
  // 1.0 a step up gives 1.1, which the clamp returns to 1.0.
  return std::clamp(std::round(level * 10.0f + static_cast<float>(tenths)) / 10.0f, 0.0f, 1.0f);
}

// Label and bar are independent, and either may be null. The percentage is rounded, not cut, so a
// product a hair under 70 still reads 70%.
void showLevel(engine::Text* label, const std::string& prefix, engine::UIRect* bar, float level) {
  if (label) label->text = prefix + std::to_string(static_cast<int>(std::lround(level * 100.0f))) + "%";
  if (bar) {
    bar->anchorMin = {0.0f, 0.0f};
    bar->anchorMax = {level, 1.0f};
    // The anchors alone set the bar's size: at level 0.7 it covers the left 70% of its parent,
    // with nothing added.
    bar->sizeDelta = {0.0f, 0.0f};
  }
}

}  // namespace

// The key rows are not written here; they get their text when the keys dialog opens.
void OptionsMenu::awake() {
  updateAudioText();
  updateGraphicsText();
  updateFullscreenText();
  updateLevels();
}

void OptionsMenu::update() {
  updateFullscreenText();
  captureKey();
}

namespace {

// The position in this array is the row number that m_capturing, keyTexts and KEY_ROW_NAMES share,
// so a change of order must be made in all of them.
constexpr engine::NamedButton KEY_ROWS[] = {engine::NamedButton::Select, engine::NamedButton::Prev,
                                            engine::NamedButton::Next, engine::NamedButton::Pause};
constexpr const char* KEY_ROW_NAMES[] = {"Select", "Previous", "Next", "Back / Pause"};
constexpr const char* KEYS_HINT = "Choose a button, then press the key to add to it.";

void setHint(engine::Text* hint, const std::string& text) {
  if (hint) hint->text = text;
}

}  // namespace

// Acts on the panel's own navigation, found from this object upwards. The keys dialog has a
// separate ButtonToggle, which is switched while a key is awaited.
void OptionsMenu::setPanelNavigation(bool enabled) {
  if (auto* navigation = gameObject().getComponentInParent<ButtonToggle>()) navigation->setEnabled(enabled);
}

// Stops at the shorter of keyTexts and KEY_ROWS, so a scene may wire fewer labels or leave some
// null.
void OptionsMenu::updateKeyTexts() {
  engine::Input* input = engine::currentInput();
  for (std::size_t row = 0; row < keyTexts.size() && row < std::size(KEY_ROWS); ++row) {
    engine::Text* label = keyTexts[row].get();
    if (!label) continue;
    const bool waiting = m_capturing == static_cast<int>(row);
    // The waiting row shows the prompt in place of its keys. Without an input the text ends after
    // the colon.
    label->text = std::string(KEY_ROW_NAMES[row]) + ": " +
                  (waiting ? std::string("press a key") : input ? KeySettings::describe(*input, KEY_ROWS[row]) : "");
  }
}

// Polled from update(), and idle until a "Key..." command sets m_capturing. It handles one key and
// then ends the wait; if two keys go down in the same frame, the one with the lower number counts.
void OptionsMenu::captureKey() {
  if (m_capturing < 0) return;
  engine::Input* input = engine::currentInput();
  // With the button pressed in frame 100, m_captureFrom is 101, so keys of frame 100 are passed
  // over.
  if (!input || scene().time().frameCount() < m_captureFrom) return;
  for (std::size_t k = 1; k < engine::KEY_COUNT; ++k) {
    const auto key = static_cast<engine::Key>(k);
    if (!input->keyWentDown(key)) continue;
    const engine::NamedButton button = KEY_ROWS[m_capturing];
    // Tested before addKey(), so Escape cancels and can't be added to a button here.
    if (key == engine::Key::Escape) {
      setHint(keysHint.get(), "Kept as it was.");
    } else {
      std::string why;
      if (KeySettings::addKey(*input, button, key, why))
        setHint(keysHint.get(), std::string(engine::keyName(key)) + " saved for " + KEY_ROW_NAMES[m_capturing] + ".");
      else
        setHint(keysHint.get(), why + ": choose another key.");
    }
    // The key chose; it presses nothing else in this frame.
    for (const engine::NamedButton each : KEY_ROWS) input->consume(each);
    // Cleared before updateKeyTexts(), which would otherwise still write "press a key" in this
    // row.
    m_capturing = -1;
    if (engine::GameObject* dialog = keysDialog.get())
      if (auto* navigation = dialog->getComponent<ButtonToggle>()) navigation->setEnabled(true);
    updateKeyTexts();
    return;
  }
}

void OptionsMenu::onCommand(const std::string& str) {
  if (str == "DeleteData") {
    // Deleting comes first, because the refreshes below read the saved values again and must find
    // them gone.
    SavedData::deleteAll();
    engine::Log::info("OptionsMenu: every saved value deleted");
    closeConfirmation();
    Qelt::AudioVolume::updateAll();
    updateAudioText();
    updateFullscreenText();
    updateLevels();
    if (engine::Input* input = engine::currentInput()) KeySettings::apply(*input);
    // Raised after the deletion because listeners may save anew: the shop stores "Ball 1" again,
    // and that must survive.
    onDataDeleted.raise();
  } else if (str == "QualityNext") {
    stepQuality(+1);
  } else if (str == "QualityPrev") {
    stepQuality(-1);
  } else if (str == "AudioToggle") {
    // Any level other than 0 counts as on: 0.4 goes to 0, and the next toggle gives 1, not 0.4
    // again.
    Qelt::Constants::setAudioVolume(Qelt::Constants::getAudioVolume() != 0.0f ? 0.0f : 1.0f);
    Qelt::AudioVolume::updateAll();
    updateAudioText();
  } else if (str == "DeleteDataAsk") {
    engine::GameObject* confirm = deleteConfirm.get();
    // Leaves before the navigation is paused, since without a panel there would be no answer to
    // turn it on again.
    if (!confirm) {
      engine::Log::info("OptionsMenu: no confirmation panel, saved data kept");
      return;
    }
    confirm->setActive(true);
    if (auto* navigation = gameObject().getComponentInParent<ButtonToggle>()) navigation->setEnabled(false);
  } else if (str == "DeleteDataCancel") {
    closeConfirmation();
  } else if (str == "KeysAsk") {
    engine::GameObject* dialog = keysDialog.get();
    if (!dialog) return;
    dialog->setActive(true);
    setPanelNavigation(false);
    setHint(keysHint.get(), KEYS_HINT);
    updateKeyTexts();
  } else if (str == "KeysClose") {
    // Ends a pending wait too; otherwise update() would go on listening and add the next key
    // pressed after the dialog closed.
    m_capturing = -1;
    if (engine::GameObject* dialog = keysDialog.get()) dialog->setActive(false);
    setPanelNavigation(true);
  } else if (str == "KeysReset") {
    if (engine::Input* input = engine::currentInput()) KeySettings::reset(*input);
    setHint(keysHint.get(), "Every button has its usual keys only.");
    updateKeyTexts();
  } else if (str.starts_with("Key") && engine::namedButtonFromName(str.substr(3))) {
    // Drops the "Key" prefix, so "KeySelectButton" is looked up as "SelectButton". The condition
    // has already found the name, so the dereference holds a value.
    const engine::NamedButton button = *engine::namedButtonFromName(str.substr(3));
    // m_capturing holds a row number, not a NamedButton value, hence the search: Next is row 2.
    for (std::size_t row = 0; row < std::size(KEY_ROWS); ++row)
      if (KEY_ROWS[row] == button) m_capturing = static_cast<int>(row);
    m_captureFrom = scene().time().frameCount() + 1;  // not the key that pressed this button
    // The dialog's own navigation pauses so that it doesn't act on the awaited key; captureKey()
    // turns it on again.
    if (engine::GameObject* dialog = keysDialog.get())
      if (auto* navigation = dialog->getComponent<ButtonToggle>()) navigation->setEnabled(false);
    setHint(keysHint.get(), "Press the key to add (Escape keeps the keys as they are).");
    updateKeyTexts();
  } else if (str == "FullscreenToggle") {
    toggleFullscreen();
  } else if (str == "MusicUp" || str == "MusicDown") {
    // The level is saved before updateAll() and updateLevels(), so that the bar and text, read
    // back from SavedData, show the new step.
    SavedData::setMusicVolume(stepLevel(SavedData::musicVolume(), str == "MusicUp" ? 1 : -1));
    Qelt::AudioVolume::updateAll();
    updateLevels();
  } else if (str == "EffectsUp" || str == "EffectsDown") {
    SavedData::setEffectsVolume(stepLevel(SavedData::effectsVolume(), str == "EffectsUp" ? 1 : -1));
    Qelt::AudioVolume::updateAll();
    updateLevels();
  }
}

// Flips the saved choice, not a state read from the device. Without a renderer the choice is still
// saved and shown.
void OptionsMenu::toggleFullscreen() {
  const bool on = !SavedData::fullscreen();
  if (engine::RenderSystem* renderer = engine::currentRenderer()) renderer->device().setFullscreen(on);
  SavedData::setFullscreen(on);
  updateFullscreenText();
}

void OptionsMenu::updateFullscreenText() {
  if (engine::Text* label = fullscreenText.get()) {
    // Built on every frame by update(), but assigned only when it differs, so an unchanged label
    // is left alone.
    const std::string text = fullscreenPrefix + (SavedData::fullscreen() ? audioOn : audioOff);
    if (label->text != text) label->text = text;
  }
}

void OptionsMenu::updateLevels() {
  showLevel(musicText.get(), musicPrefix, musicBar.get(), SavedData::musicVolume());
  showLevel(effectsText.get(), effectsPrefix, effectsBar.get(), SavedData::effectsVolume());
}

void OptionsMenu::updateAudioText() {
  if (engine::Text* label = audioText.get())
    label->text = audioPrefix + (Qelt::Constants::getAudioVolume() != 0.0f ? audioOn : audioOff);
}

void OptionsMenu::stepQuality(int step) {
  engine::RenderSystem* renderer = engine::currentRenderer();
  if (!renderer) return;
  engine::GraphicsDevice& device = renderer->device();
  // Levels count from 0: with three of them the highest is 2, and a step up from 2 gives 3, which
  // the range test drops.
  const int highest = static_cast<int>(engine::qualityLevels().size()) - 1;
  const int level = device.qualityLevel() + step;
  if (level >= 0 && level <= highest) {
    device.setQualityLevel(level);
    // Saves the level the device reports after the change, not the one asked for.
    SavedData::setGraphicsQuality(device.qualityLevel());
  }
  updateGraphicsText();
}

// Needs both renderer and label; if either is absent, the label keeps the text it had.
void OptionsMenu::updateGraphicsText() {
  engine::RenderSystem* renderer = engine::currentRenderer();
  engine::Text* label = graphicsText.get();
  if (renderer && label) label->text = graphicsPrefix + renderer->device().qualityName();
}

// Shared by "DeleteData" and "DeleteDataCancel", so either answer gives the panel its key
// navigation back, even when no confirmation panel is set.
void OptionsMenu::closeConfirmation() {
  if (engine::GameObject* confirm = deleteConfirm.get()) confirm->setActive(false);
  if (auto* navigation = gameObject().getComponentInParent<ButtonToggle>()) navigation->setEnabled(true);
}

// Scenes refer to the fields by these strings, so renaming one means changing the scene data with
// it.
PUTT_COMPONENT(OptionsMenu) {
  type.field("graphicsText", &OptionsMenu::graphicsText)
      .field("graphicsPrefix", &OptionsMenu::graphicsPrefix)
      .field("audioText", &OptionsMenu::audioText)
      .field("audioPrefix", &OptionsMenu::audioPrefix)
      .field("audioOff", &OptionsMenu::audioOff)
      .field("audioOn", &OptionsMenu::audioOn)
      .field("deleteConfirm", &OptionsMenu::deleteConfirm)
      .field("fullscreenText", &OptionsMenu::fullscreenText)
      .field("fullscreenPrefix", &OptionsMenu::fullscreenPrefix)
      .field("musicText", &OptionsMenu::musicText)
      .field("musicPrefix", &OptionsMenu::musicPrefix)
      .field("musicBar", &OptionsMenu::musicBar)
      .field("effectsText", &OptionsMenu::effectsText)
      .field("effectsPrefix", &OptionsMenu::effectsPrefix)
      .field("effectsBar", &OptionsMenu::effectsBar)
      .field("keysDialog", &OptionsMenu::keysDialog)
      .field("keyTexts", &OptionsMenu::keyTexts)
      .field("keysHint", &OptionsMenu::keysHint);
  type.method("updateAudioText", &OptionsMenu::updateAudioText);
}
PUTT_UI_METHOD(OptionsMenu, onCommand);

}  // namespace game
