// The animation controller of a panel, as the panel switch sees it: something on the panel's
// object that takes boolean parameters ("SlideOut" drives the slide in and out of view).
//
// Any component on the panel's object that also derives from AnimationParameters is the
// panel's controller; the UI layer's animated panels implement it. findAnimationParameters
// returns the first such component (in the object's component order), or null.
#pragma once

#include <string_view>

namespace engine {
class GameObject;
}

namespace game {

class AnimationParameters {
 public:
  virtual ~AnimationParameters() = default;
  // Sets the boolean parameter `name`; a controller without that parameter ignores it.
  virtual void setBool(std::string_view name, bool value) = 0;

 protected:
  AnimationParameters() = default;
  AnimationParameters(const AnimationParameters&) = default;
  AnimationParameters& operator=(const AnimationParameters&) = default;
};

AnimationParameters* findAnimationParameters(const engine::GameObject& object);

}  // namespace game
