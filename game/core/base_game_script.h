// The round-end presentation of a hole: game time held still until the game starts, a grey
// view of the scene before the start and after the end, the legacy screen texts hidden at the
// end, and a victory or defeat clip with the scene's light set to a victory or defeat level.
//
// It works only through the game-start and game-over events of BaseGameManager; nothing calls
// it directly. Its handlers are virtual so that a derived round-end component's overrides are
// what the hub calls.
//
// Time scale. On creation it sets the target frame rate to `framerate` and the time scale to
// 0; the game-start event sets it back to 1. The hole controller also sets the time scale (to
// 1) on its own creation, so with both in one scene the one created later decides the time
// scale until the game starts. When the component goes away (its scene is left, or it is
// destroyed) before the game started while the time scale is still the 0 it set, it puts the
// time scale back to 1: a scene left from its intro must not take stopped time along.
//
// The grey view is the grayscale pass (engine::PostEffect::GRAYSCALE_SHADER) of a camera: the
// first camera of the scene that has one, else a new pass on the main camera, switched on.
// With no camera at all there is no grey view and the steps that use it are skipped.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class Camera;
class PostEffect;
}  // namespace engine

namespace game {

class BaseGameScript : public engine::Component {
 public:
  // ---- scene-set values ----
  float deafeatLightIntensity = 1.0f;  // light intensity after a defeat
  float victoryLightIntensity = 1.0f;  // light intensity after a victory
  std::string onDefeatAC;              // clip reference of a defeat ("synth:failed_hole")
  std::string onVictoryAC;             // clip reference of a victory ("synth:win")
  bool m_gameover = false;
  bool m_victory = false;
  int framerate = 60;                  // target frame rate, frames per second
  bool m_started = false;
  bool wantToDisableGrayScaleOnStart = true;

  void awake() override;
  void start() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // Hook for derived components, called before the first frame once the grey view is set up.
  virtual void myStart() {}
  virtual void onGameStart();
  virtual void onGameOver(bool vic);
  // The first light of the scene gets `intensity`; nothing when there is none.
  virtual void setLightIntensity(float intensity);
  // Plays the clip once on this object's audio source; nothing without a source or a clip.
  void playAudioClip(const std::string& ac);

  // The grey view, or null when the scene has no camera (or the camera is gone).
  engine::PostEffect* grayScale() const;

 private:
  engine::Ref<engine::Camera> m_grayScale;  // the camera whose grayscale pass is the grey view
};

}  // namespace game
