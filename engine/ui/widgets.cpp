// Widget behaviour (clicks, toggling, text editing) and registration; drawing is in
// widgets_draw.cpp.
#include "engine/ui/widgets.h"

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// Binds the widgets' fields to their scene-file names and turns clicks and typing into state
// changes and events. A click arrives at onPointerClick, which runs a button's calls, flips a
// toggle or starts editing a field. Focus is held both in the field and in the UISystem, so
// activate and deactivate bring the two into step. Typed text passes from handleTyping to setText,
// which applies the same limit and change test as for text set by code. New state is stored before
// listeners run, so they read the current value.
const std::vector<std::pair<std::string, TextAnchor>> TEXT_ANCHORS = {
    {"UpperLeft", TextAnchor::UpperLeft},     {"UpperCenter", TextAnchor::UpperCenter},
    {"UpperRight", TextAnchor::UpperRight},   {"MiddleLeft", TextAnchor::MiddleLeft},
    {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
    {"LowerLeft", TextAnchor::LowerLeft},     {"LowerCenter", TextAnchor::LowerCenter},
    {"LowerRight", TextAnchor::LowerRight},
};

// Number of UTF-8 code points in `text`.
std::size_t codePoints(std::string_view text) {
  // Continuation bytes have the form 10xxxxxx, so counting the other bytes counts code points: C3
  // A9 counts as one.
  std::size_t count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

// The first `limit` code points of `text`.
std::string firstCodePoints(const std::string& text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Cutting at the start of the first code point past the limit keeps the last kept one whole:
      // "aéb" with limit 2 is cut at byte 3, giving "aé".
      if (count == limit) return text.substr(0, i);
      ++count;
    }
  }
  return text;
}

// Removes the last code point.
void popCodePoint(std::string& text) {
  // Continuation bytes come off first, and the loop stops once the lead byte is gone; an empty
  // string stays empty.
  while (!text.empty()) {
    const auto last = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((last & 0xC0) != 0x80) break;
  }
}

}  // namespace

PUTT_COMPONENT(Text) {
  type.field("text", &Text::text);
  type.field("font", &Text::font);
  type.field("fontSize", &Text::fontSize);
  type.field("color", &Text::color);
  type.field("alignment", &Text::alignment, TEXT_ANCHORS);
  type.field("wrap", &Text::wrap);
  type.field("shadow", &Text::shadow);
  type.field("shrinkToFit", &Text::shrinkToFit);
  type.field("raycastTarget", &Text::raycastTarget);
}

PUTT_COMPONENT_AS(UiImage, "Image") {
  type.field("texture", &UiImage::texture);
  type.field("color", &UiImage::color);
  type.field("cornerRadius", &UiImage::cornerRadius);
  type.field("preserveAspect", &UiImage::preserveAspect);
  type.field("raycastTarget", &UiImage::raycastTarget);
}

PUTT_COMPONENT(Button) {
  type.field("interactable", &Button::interactable);
  type.field("color", &Button::color);
  type.field("faceColor", &Button::faceColor);
  type.field("texture", &Button::texture);
  type.field("cornerRadius", &Button::cornerRadius);
  type.field("onClick", &Button::onClick);
  // A scene-set call to "click" passes the same interactable and active checks as a tap.
  type.method("click", &Button::onPointerClick);
}

PUTT_COMPONENT(Toggle) {
  type.field("interactable", &Toggle::interactable);
  type.field("color", &Toggle::color);
  type.field("isOn", &Toggle::isOn);
  type.field("onColor", &Toggle::onColor);
  type.field("onValueChanged", &Toggle::onValueChanged);
}

PUTT_COMPONENT(InputField) {
  type.field("interactable", &InputField::interactable);
  type.field("color", &InputField::color);
  type.field("text", &InputField::text);
  type.field("placeholder", &InputField::placeholder);
  type.field("characterLimit", &InputField::characterLimit);
  type.field("font", &InputField::font);
  type.field("fontSize", &InputField::fontSize);
  type.field("textColor", &InputField::textColor);
  type.field("onValueChanged", &InputField::onValueChanged);
  type.field("onEndEdit", &InputField::onEndEdit);
}

PixelRect Widget::screenRect() const {
  const UISystem* ui = currentUi();
  return screenRectOf(gameObject(), ui ? ui->screenSize() : glm::vec2(800.0f, 480.0f));
}

Color Selectable::stateColor(Color face) const {
  Color c = face * color;
  if (!interactable) {
    // The weights add up to 1, so a colour that is already grey keeps its brightness here; the
    // line below then lifts black to 0.05 and leaves white at 1.
    const float grey = 0.3f * c.r + 0.55f * c.g + 0.15f * c.b;
    return Color(glm::mix(glm::vec3(c), glm::vec3(grey), 0.65f) * 0.95f + 0.05f, c.a * 0.6f);
  }
  // Tested before hover, so a control that is both pressed and hovered darkens.
  if (m_pressed) return Color(glm::vec3(c) * 0.82f, c.a);
  if (m_hovered) return Color(glm::mix(glm::vec3(c), glm::vec3(1.0f), 0.12f), c.a);
  return c;
}

bool Button::click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  onClick.invoke(gameObject());
  return true;
}

void Toggle::setIsOn(bool on, bool notify) {
  // Setting the current value again stops here, so a listener that writes back the value it was
  // given does not set off another round.
  if (isOn == on) return;
  isOn = on;
  if (notify) onValueChanged.invoke(gameObject(), on);
}

void Toggle::onPointerClick() {
  if (!interactable || !isActiveAndEnabled()) return;
  setIsOn(!isOn);
}

void InputField::setText(std::string value) {
  // The cut comes before the comparison: with limit 3 and text "abc", setting "abcd" changes
  // nothing and raises no event.
  if (characterLimit > 0) value = firstCodePoints(value, static_cast<std::size_t>(characterLimit));
  if (value == text) return;
  text = std::move(value);
  onValueChanged.invoke(gameObject(), text);
}

void InputField::activate() {
  if (m_focused || !interactable || !isActiveAndEnabled()) return;
  // Set before setFocus, so a nested activate on this field returns at once.
  m_focused = true;
  // The system ends the edit of any other field.
  if (UISystem* ui = currentUi(); ui && ui->focusedField() != this) ui->setFocus(this);
}

void InputField::deactivate() {
  if (!m_focused) return;
  // Cleared before the system and the listeners are called, so a nested deactivate returns early
  // and onEndEdit runs once per edit.
  m_focused = false;
  if (UISystem* ui = currentUi(); ui && ui->focusedField() == this) ui->setFocus(nullptr);
  onEndEdit.invoke(gameObject(), text);
}

void InputField::onPointerClick() { activate(); }

// Disabling a field during an edit still raises onEndEdit with the text so far.
void InputField::onDisable() { deactivate(); }

void InputField::handleTyping(const Input& input) {
  if (!m_focused) return;
  std::string edited = text;
  // Backspace acts on the text from before this frame's characters: "ab" with Backspace and "c"
  // typed together becomes "ac".
  if (input.keyWentDown(Key::Backspace)) popCodePoint(edited);
  for (const char c : input.textThisFrame()) {
    // The cast matters where char is signed: bytes of multi-byte characters would compare as
    // negative and be dropped.
    if (static_cast<unsigned char>(c) < 0x20) continue;  // no control characters in a field
    edited.push_back(c);
  }
  if (characterLimit > 0 && codePoints(edited) > static_cast<std::size_t>(characterLimit))
    edited = firstCodePoints(edited, static_cast<std::size_t>(characterLimit));
  // Called even when nothing was typed; setText then finds the text equal and raises no event.
  setText(std::move(edited));
  // Comes after setText, so onEndEdit hears the characters typed in the same frame as the closing
  // key.
  if (input.keyWentDown(Key::Return) || input.keyWentDown(Key::Escape)) deactivate();
}

Text* labelOf(const GameObject& object) { return object.getComponentInChildren<Text>(); }

}  // namespace engine
