// The options panel: graphics quality, fullscreen, sound on and off, the levels of the music and
// of the other sounds, and deleting every saved value behind a confirmation the player can
// cancel. Every choice is saved at once and kept across starts.
//
// Commands (onCommand(str), called by the panel's buttons with the exact string; tested in this
// order, any other string does nothing):
//   "DeleteData"       delete every saved key; the confirmation closes, the sound text and every
//                      Qelt.AudioVolume are refreshed (the volume is back to full) and
//                      onDataDeleted is raised (the shop locks its balls again)
//   "QualityNext"      quality level + 1 (no change at the highest); graphicsText =
//                      graphicsPrefix + the level's name ("Graphics: High")
//   "QualityPrev"      quality level - 1 (no change at the lowest); graphicsText as above
//   "AudioToggle"      saved "AudioVolume" = 0 when it is not 0, else 1; updateVolume() on every
//                      Qelt.AudioVolume of the scene; updateAudioText()
//   "DeleteDataAsk"    opens the confirmation panel `deleteConfirm` (its "yes" button sends
//                      "DeleteData", its "no" button "DeleteDataCancel") and pauses the key
//                      navigation (the ButtonToggle on this object or its nearest parent) while it is
//                      open; without a confirmation panel nothing is deleted (logged)
//   "DeleteDataCancel" closes the confirmation; nothing is deleted
//   "FullscreenToggle" switches the desktop window between fullscreen and a window (as F11 does)
//                      and saves the choice ("Fullscreen"); fullscreenText follows
//   "MusicUp" / "MusicDown"     the music's level ("MusicVolume") one tenth up / down, within 0
//                               to 1; every volume component of the scene follows at once
//   "EffectsUp" / "EffectsDown" the same for every other sound ("EffectsVolume")
//   "KeysAsk"          opens the keys dialog `keysDialog` (pausing the panel's key navigation
//                      as the delete question does); "KeysClose" closes it
//   "KeySelectButton", "KeyPrevButton", "KeyNextButton", "KeyPauseGame"
//                      waits for the next key the player presses (from the next frame on) and
//                      adds it to that named button by KeySettings::addKey(); Escape keeps the
//                      keys as they were; keysHint says what happened
//   "KeysReset"        clears every added key
// The quality commands need the renderer; without one (a test without a device) they are
// skipped. The level the player chooses is saved ("GraphicsQuality") and applied at the next
// start (DisplaySettings). On creation the sound text and the graphics text (the current level,
// when there is a renderer) are written.
//
// A level is shown as its text ("Music: 70%") and as a bar: the bar's rectangle spans that
// fraction of its parent's width (anchorMax.x = the level).
//
// Scene fields: graphicsText [null: Text], graphicsPrefix ["Graphics: "], audioText [null: Text],
// audioPrefix ["Audio: "], audioOff ["Off"], audioOn ["On"], deleteConfirm [null: the
// confirmation panel, inactive in the scene], fullscreenText [null: Text], fullscreenPrefix
// ["Fullscreen: "], musicText, effectsText [null: Text], musicPrefix ["Music: "], effectsPrefix
// ["Effects: "], musicBar, effectsBar [null: UIRect], keysDialog [null: the keys dialog,
// inactive in the scene], keyTexts [[]: a Text per named button, Select, Prev, Next, Pause, each
// showing "Select: Return + Space"], keysHint [null: Text].
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/core/event.h"

namespace engine {
class GameObject;
class Text;
class UIRect;
}  // namespace engine

namespace game {

class OptionsMenu : public engine::Component {
 public:
  engine::Ref<engine::Text> graphicsText;
  std::string graphicsPrefix = "Graphics: ";
  engine::Ref<engine::Text> audioText;
  std::string audioPrefix = "Audio: ";
  std::string audioOff = "Off";
  std::string audioOn = "On";
  engine::Ref<engine::GameObject> deleteConfirm;
  engine::Ref<engine::Text> fullscreenText;
  std::string fullscreenPrefix = "Fullscreen: ";
  engine::Ref<engine::Text> musicText;
  std::string musicPrefix = "Music: ";
  engine::Ref<engine::UIRect> musicBar;
  engine::Ref<engine::Text> effectsText;
  std::string effectsPrefix = "Effects: ";
  engine::Ref<engine::UIRect> effectsBar;
  engine::Ref<engine::GameObject> keysDialog;
  std::vector<engine::Ref<engine::Text>> keyTexts;
  engine::Ref<engine::Text> keysHint;

  // Raised after "DeleteData" has removed every saved key (main thread, from onCommand).
  inline static Event<> onDataDeleted;

  void awake() override;
  // Keeps the fullscreen text right when F11 switched it while the panel is open.
  void update() override;
  void onCommand(const std::string& str);
  // audioText = audioPrefix + (audioOn when saved "AudioVolume" is not 0, else audioOff).
  void updateAudioText();

 private:
  void stepQuality(int step);
  void updateGraphicsText();
  void updateFullscreenText();
  void updateLevels();
  void toggleFullscreen();
  void updateKeyTexts();
  void captureKey();
  void setPanelNavigation(bool enabled);

  int m_capturing = -1;        // the named button waiting for its key, -1 none
  std::int64_t m_captureFrom = 0;  // the first frame whose key counts
  void closeConfirmation();
};

}  // namespace game
