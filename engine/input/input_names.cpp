// Names of keys, named buttons and touch phases, and the named-button mapping (the table in
// engine/input/input.h).
#include <algorithm>
#include <cctype>
#include <string>

#include "engine/input/input.h"

namespace engine {
namespace {

// Indexed by Key; "" for Unknown and Count.
constexpr std::array<std::string_view, KEY_COUNT> KEY_NAMES = {
    "",          "Tab",       "Space",    "Escape",   "Return",   "Backspace", "Delete",
    "Home",      "End",       "Up",       "Down",     "Left",     "Right",     "LeftShift",
    "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt", "Back",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};

// Indexed by PadButton and PadAxis.
constexpr std::array<std::string_view, PAD_BUTTON_COUNT> PAD_BUTTON_NAMES = {
    "A", "B", "X", "Y", "Back", "Guide", "Start", "LeftStick", "RightStick", "LeftShoulder",
    "RightShoulder", "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};
// Order must follow PadAxis, because the position of a match is cast straight to the enum:
// "RightX" sits at 2 and comes back as the axis with value 2.
constexpr std::array<std::string_view, PAD_AXIS_COUNT> PAD_AXIS_NAMES = {"LeftX", "LeftY", "RightX", "RightY"};

// Ordered like NamedButton, since the index is cast in both directions; swapping two names here
// would silently swap the buttons that scripts refer to.
constexpr std::array<std::string_view, NAMED_BUTTON_COUNT> NAMED_BUTTON_NAMES = {
    "SelectButton", "PrevButton", "NextButton", "PauseGame"};

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  // The size test comes first because std::equal is given no end for b: a shorter b would be read
  // past its end.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for negative values other than EOF, and a plain char can be
           // negative for bytes above 127, hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// A value past the end of the table gives an empty view instead of an out-of-range read.
std::string_view keyName(Key key) {
  const auto index = static_cast<std::size_t>(key);
  return index < KEY_COUNT ? KEY_NAMES[index] : std::string_view{};
}

// Case is ignored, so "leftshift" and "LeftShift" both stop at index 13. The scan starts at 1
// because slot 0 holds the empty name of Unknown.
std::optional<Key> keyFromName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (std::size_t i = 1; i < KEY_COUNT; ++i) {
    if (equalsIgnoreCase(name, KEY_NAMES[i])) return static_cast<Key>(i);
  }
  // These aliases have no table entry, so the trip is not symmetric: "esc" finds Key::Escape, and
  // keyName turns that back into "Escape".
  if (equalsIgnoreCase(name, "Enter")) return Key::Return;
  if (equalsIgnoreCase(name, "Esc")) return Key::Escape;
  return std::nullopt;
}

std::string_view padButtonName(PadButton pad) {
  const auto index = static_cast<std::size_t>(pad);
  return index < PAD_BUTTON_COUNT ? PAD_BUTTON_NAMES[index] : std::string_view{};
}

// Scans from 0, since the first slot is a real button here; "dpadup" matches at index 11.
std::optional<PadButton> padButtonFromName(std::string_view name) {
  for (std::size_t i = 0; i < PAD_BUTTON_COUNT; ++i)
    if (equalsIgnoreCase(name, PAD_BUTTON_NAMES[i])) return static_cast<PadButton>(i);
  return std::nullopt;
}

std::optional<PadAxis> padAxisFromName(std::string_view name) {
  for (std::size_t i = 0; i < PAD_AXIS_COUNT; ++i)
    if (equalsIgnoreCase(name, PAD_AXIS_NAMES[i])) return static_cast<PadAxis>(i);
  return std::nullopt;
}

std::string_view namedButtonName(NamedButton button) {
  const auto index = static_cast<std::size_t>(button);
  return index < NAMED_BUTTON_COUNT ? NAMED_BUTTON_NAMES[index] : std::string_view{};
}

// Unlike the key and pad lookups, this one is case-sensitive: "PauseGame" is found, "pausegame" is
// not.
std::optional<NamedButton> namedButtonFromName(std::string_view name) {
  for (std::size_t i = 0; i < NAMED_BUTTON_COUNT; ++i) {
    if (name == NAMED_BUTTON_NAMES[i]) return static_cast<NamedButton>(i);
  }
  return std::nullopt;
}

// Several keys can drive one named button, but no key listed here drives two. Count and values
// outside the enum leave the switch and give false.
bool keyTriggers(Key key, NamedButton button) {
  switch (button) {
    case NamedButton::Select: return key == Key::Return;
    case NamedButton::Prev: return key == Key::Up || key == Key::Left;
    case NamedButton::Next: return key == Key::Down || key == Key::Right;
    case NamedButton::Pause: return key == Key::Escape || key == Key::P || key == Key::Back;
    case NamedButton::Count: break;
  }
  return false;
}

// Same shape as keyTriggers with its own choices: B pauses, while PadButton::Back triggers
// nothing, although Key::Back pauses.
bool padButtonTriggers(PadButton pad, NamedButton button) {
  switch (button) {
    case NamedButton::Select: return pad == PadButton::A;
    case NamedButton::Prev:
      return pad == PadButton::DpadUp || pad == PadButton::DpadLeft || pad == PadButton::LeftShoulder;
    case NamedButton::Next:
      return pad == PadButton::DpadDown || pad == PadButton::DpadRight ||
             pad == PadButton::RightShoulder;
    case NamedButton::Pause: return pad == PadButton::Start || pad == PadButton::B;
    case NamedButton::Count: break;
  }
  return false;
}

std::string_view touchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began: return "Began";
    case TouchPhase::Moved: return "Moved";
    case TouchPhase::Stationary: return "Stationary";
    case TouchPhase::Ended: return "Ended";
    case TouchPhase::Canceled: return "Canceled";
  }
  return "";
}

}  // namespace engine
