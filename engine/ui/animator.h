// The animation controller of a UI panel: named boolean, float and trigger parameters, and the
// horizontal slide that one boolean parameter drives.
//
// The slide. With `slide` on, the parameter named `slideParameter` ("SlideOut") places the
// panel: true brings it into view (to its rest place, where it was when the controller woke),
// false sends it out of view, one parent width to the side `outTo` (-1: left, +1: right). A
// panel told to come in while it is fully out on the other side first jumps (unseen) to the
// `inFrom` side and comes in from there, so panels always come in from the right and leave to
// the left with the defaults. Each move takes `slideSeconds` of UNSCALED time with an ease in
// and out, so panels move while the game is paused (time scale 0); a move that is reversed
// half-way turns back from where it is.
//
// When out, the panel stays active off-screen (its buttons are then outside the screen and get
// neither taps nor scripted clicks); with `deactivateWhenOut` it deactivates itself at the end
// of the move instead. The panel's transform is written only while it moves or is out, never
// at rest, so a panel at rest sits exactly at its rest place (key navigation compares that).
//
// At start, the slide parameter is `startShown` (unless code set it before the controller woke)
// and the panel is put in view or out of view (on the `inFrom` side) without a move.
//
// Registered as "Animator" with fields slide [true], slideParameter ["SlideOut"],
// slideSeconds [0.35], startShown [true], inFrom [1], outTo [-1], deactivateWhenOut [false],
// bools [[]: names of boolean parameters that start true].
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

class Animator : public Component {
 public:
  bool slide = true;
  std::string slideParameter = "SlideOut";
  float slideSeconds = 0.35f;
  bool startShown = true;
  float inFrom = 1.0f;
  float outTo = -1.0f;
  bool deactivateWhenOut = false;
  std::vector<std::string> bools;

  // Parameters. Reading one that was never set gives `fallback`.
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name, bool fallback = false) const;
  bool hasBool(std::string_view name) const;
  void setFloat(std::string_view name, float value);
  float getFloat(std::string_view name, float fallback = 0.0f) const;
  // A trigger is a flag that stays set until something consumes it.
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool consumeTrigger(std::string_view name);

  // Where the slide is: 0 in view, -1 / +1 one parent width to the left / right.
  float slideOffset() const { return m_offset; }
  bool isSliding() const { return m_moving; }
  // Jumps to the end of the current move.
  void finishSlide();

  void awake() override;
  void update() override;

 private:
  void beginMove(float target);
  void applyOffset();

  std::map<std::string, bool, std::less<>> m_bools;
  std::map<std::string, float, std::less<>> m_floats;
  std::map<std::string, bool, std::less<>> m_triggers;
  glm::vec3 m_rest{0.0f};
  bool m_awake = false;
  float m_offset = 0.0f;
  float m_from = 0.0f;
  float m_to = 0.0f;
  float m_elapsed = 0.0f;
  bool m_moving = false;
};

}  // namespace engine
