// Screen tools a scene may carry: the ring effect on a camera (RadarEffect), the legacy texts
// sized for the screen (FontResizer), a widget filter that lets an inactive object take no
// pointer hits (IgnoreUiRaycastWhenInactive) and a screenshot per press of Space
// (TakeScreenshot).
//
// RadarEffect drives the ring pass (engine::PostEffect::RING_SHADER) of the camera on its own
// object (the main camera when its object has none): while the component is enabled the pass
// runs, and each frame `m_angle` (the ring's radius, "m_startRing", a fraction of the screen
// height) grows by `rotateRate` per second of game time and wraps around past 0.2, so the
// ring sweeps outwards at the same speed at every frame rate. The pass takes "m_startRing",
// "m_width" = ringWidth, "m_ringBorder" = ringBorder and "m_colorBonus" = colorBonus at the
// end of every frame, before it is drawn.
//
// TakeScreenshot writes each capture into the game's data folder (the folder of the saved
// data, `--data-dir`), as "screenshot-<scene index>-<number>.png", starting at `screenNom` and
// skipping numbers whose file is already there, so no earlier capture is overwritten (a new
// run starts again at 0) and scene 3's 12th picture never takes the name of scene 31's 2nd.
// It logs "captureScreenshot:" followed by the path, then asks the renderer for the capture of
// the frame being drawn (the renderer logs the result). When the saved data is kept in memory
// there is no data folder: it logs an error line and captures nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/field_codecs.h"

namespace engine {
class Camera;
class PostEffect;
class Runtime;
}  // namespace engine

namespace game {

class RadarEffect : public engine::Component {
 public:
  static constexpr float RING_END = 0.2f;  // where the ring starts over, in screen heights

  float ringWidth = 0.05f;                         // "m_width"
  float m_angle = 0.0f;                            // "m_startRing", advanced every frame
  float rotateRate = 10.0f;                        // growth of m_angle per second
  engine::Color colorBonus{0.0f, 0.1f, 0.0f, 0.0f};  // "m_colorBonus"
  float ringBorder = 0.2f;                         // "m_ringBorder"

  void onEnable() override;
  void onDisable() override;
  void update() override;
  void lateUpdate() override;

  // The ring pass it drives, or null without a camera.
  engine::PostEffect* effect() const;
  // One frame's advance of the ring: from `angle` by `rate * seconds`, wrapped past RING_END.
  static float advance(float angle, float rate, float seconds);

 private:
  engine::Camera* camera() const;
};

class FontResizer : public engine::Component {
 public:
  // The screen-size factor found at the start of the last scene that carried one.
  inline static glm::vec2 SCALAR{0.0f, 0.0f};

  // Before the first frame: SCALAR = the screen's factor, then resizeGUITexts(SCALAR).
  void start() override;
  // Every legacy screen text in the scene: its pixel offset scaled per axis and its font
  // swapped for the variant that fits `scalar`.
  void resizeGUITexts(glm::vec2 scalar);
};

class IgnoreUiRaycastWhenInactive : public engine::Component {
 public:
  // True exactly when its object is active in the hierarchy; the point and camera are not
  // looked at. (The UI system already skips widgets of inactive objects; this answers the
  // same question for code that asks a widget's filter.)
  bool isRaycastLocationValid(glm::vec2 screenPoint, const engine::Camera* eventCamera) const;
};

class TakeScreenshot : public engine::Component {
 public:
  int screenNom = 0;  // number of the next screenshot

  void update() override;
  // Takes one capture now (what a press of Space does). Returns the file asked for, or none
  // when there is no data folder.
  std::optional<std::filesystem::path> capture();

  // The data folder of the running game: the folder of the saved data's file; none while the
  // saved data is kept in memory.
  static std::optional<std::filesystem::path> dataFolder(const engine::Runtime& runtime);
};

}  // namespace game
