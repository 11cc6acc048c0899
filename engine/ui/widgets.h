// The retained widgets of a canvas: text labels, images, buttons, toggles and input fields.
//
// Every widget is a component drawn each frame by the UI system (ui_system.h) in the rectangle
// its object's layout gives (layout.h), in hierarchy order: a parent before its children, earlier
// siblings before later ones, so later siblings draw on top and take clicks first. The GUI
// pass's own drawing (onGUI) lands over all widgets. Sizes (font sizes, corner radii) are in
// canvas units, so a layout keeps its look at every screen size; text is drawn from the loaded
// font variant closest above the size it needs.
//
// Clicks. A press and a release of the pointer or of one finger, both over the same widget,
// make one click. The click goes to the front-most widget under the pointer that is a raycast
// target (images, buttons, toggles and fields are; texts are not unless asked), and from there
// to the first object, going up from it, that has a PointerClickHandler (a button, a toggle, an
// input field, or a game component that wants to hear clicks). A non-interactable button still
// takes the press, so nothing behind it is clicked, but does nothing with it.
//
// Registered names and fields (defaults in brackets):
//   Text        text [""], font ["Fonts/Regular"], fontSize [18], color [0.2 grey], alignment
//               [MiddleCenter], wrap [true], shadow [false], raycastTarget [false]
//   Image       (the class UiImage: engine::Image is a picture in memory) texture [""], color
//               [white], cornerRadius [0], preserveAspect [false], raycastTarget [true]
//   Button      interactable [true], color [white: the tint of the face], faceColor [blue],
//               texture [""], cornerRadius [10], onClick [calls]
//   Toggle      interactable, color, isOn [false], onColor [blue], onValueChanged [calls(bool)]
//   InputField  interactable, color, text [""], placeholder [""], characterLimit [0: none],
//               font, fontSize [18], textColor, onValueChanged [calls(string)],
//               onEndEdit [calls(string)]
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/field_codecs.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_calls.h"

namespace engine {

class UiPainter;
class Input;

// Anything that wants the clicks of its object (as a tap would deliver them, or UISystem::click).
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void onPointerClick() = 0;

 protected:
  PointerClickHandler() = default;
  PointerClickHandler(const PointerClickHandler&) = default;
  PointerClickHandler& operator=(const PointerClickHandler&) = default;
};

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

class Widget : public Component {
 public:
  bool raycastTarget = true;

  // The widget's rectangle in frame pixels on the current screen.
  PixelRect screenRect() const;
  // Draws the widget; called by the UI system in the GUI pass.
  virtual void draw(UiPainter& painter, const UiSpace& space) = 0;
};

class Text : public Widget {
 public:
  Text() { raycastTarget = false; }

  std::string text;
  std::string font = "Fonts/Regular";  // family: "Fonts/Regular", "Fonts/Bold", "Fonts/Mono"
  float fontSize = 18.0f;               // canvas units
  Color color{0.2f, 0.2f, 0.2f, 1.0f};
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;    // break lines at the rectangle's width
  bool shadow = false; // a soft dark shadow under the letters (text over the 3D scene)
  // One line that always fits: a text wider than the rectangle is drawn smaller (down to
  // MIN_FIT_SCALE of fontSize, clipped beyond) instead of breaking onto more lines. For texts
  // the player chooses, such as a nickname in a card of fixed size.
  bool shrinkToFit = false;
  static constexpr float MIN_FIT_SCALE = 0.5f;

  // The size in pixels the text is drawn at, for a rectangle `boxWidth` pixels wide in which
  // the text at `pixels` measures `textWidth`.
  float fittedPixels(float pixels, float textWidth, float boxWidth) const;

  void draw(UiPainter& painter, const UiSpace& space) override;
};

class UiImage : public Widget {
 public:
  std::string texture;  // resource path of a PNG under resources/, "" for a plain colour
  Color color{1.0f};    // the plain colour, or the tint of the texture
  float cornerRadius = 0.0f;
  bool preserveAspect = false;

  void draw(UiPainter& painter, const UiSpace& space) override;
};

// The part shared by buttons, toggles and fields: the interactable flag, the image colour, and
// the hover / pressed state the UI system keeps up to date.
class Selectable : public Widget {
 public:
  bool interactable = true;
  Color color{1.0f};  // image colour: multiplies the face (highlights and key navigation set it)

  bool hovered() const { return m_hovered; }
  bool pressed() const { return m_pressed; }
  // The control the keys and pad buttons act on (key navigation sets it): drawn a little larger
  // with a dark ring and an amber ring around it, which reads at a glance on every face colour.
  bool keyFocus() const { return m_keyFocus; }
  void setKeyFocus(bool focused) { m_keyFocus = focused; }

 protected:
  // The face colour after the tint and the current state (hover lightens, press darkens,
  // not interactable greys out).
  Color stateColor(Color face) const;

 private:
  friend class UISystem;
  bool m_hovered = false;
  bool m_pressed = false;
  bool m_keyFocus = false;
};

class Button : public Selectable, public PointerClickHandler {
 public:
  Color faceColor{0.23f, 0.51f, 0.96f, 1.0f};
  std::string texture;  // a picture for the face instead of the rounded colour
  float cornerRadius = 10.0f;
  UiEvent<> onClick;

  // A click by code (key navigation): calls the listeners when the button is interactable and
  // live; returns whether it did.
  bool click();
  void onPointerClick() override { click(); }
  void draw(UiPainter& painter, const UiSpace& space) override;
};

class Toggle : public Selectable, public PointerClickHandler {
 public:
  bool isOn = false;
  Color onColor{0.23f, 0.51f, 0.96f, 1.0f};
  UiEvent<bool> onValueChanged;

  // Sets the state; listeners hear a change (only a change) when `notify`.
  void setIsOn(bool on, bool notify = true);
  void onPointerClick() override;
  void draw(UiPainter& painter, const UiSpace& space) override;
};

class InputField : public Selectable, public PointerClickHandler {
 public:
  std::string text;
  std::string placeholder;
  int characterLimit = 0;  // in characters (UTF-8 code points); 0: no limit
  std::string font = "Fonts/Regular";
  float fontSize = 18.0f;
  Color textColor{0.13f, 0.15f, 0.2f, 1.0f};
  UiEvent<std::string> onValueChanged;
  UiEvent<std::string> onEndEdit;

  // Replaces the text (cut to the limit); listeners of onValueChanged hear a change.
  void setText(std::string value);
  bool isFocused() const { return m_focused; }
  // Editing starts on a click and ends with Return, Escape or a press elsewhere; the end calls
  // onEndEdit with the text.
  void activate();
  void deactivate();
  void onPointerClick() override;
  void onDisable() override;
  // Applies this frame's typed text and editing keys (the UI system calls it while focused).
  void handleTyping(const Input& input);
  void draw(UiPainter& painter, const UiSpace& space) override;

 private:
  bool m_focused = false;
};

// The first Text on `object` or among its descendants (a button's label), or null.
Text* labelOf(const GameObject& object);

}  // namespace engine
