// What the font resizer needs of a legacy screen text and of a font resource.
//
// A Font is one of the fonts the game ships, by resource name ("Fonts/Regular_bigger").
// ScreenText is the game's view of a legacy screen text: its font and its pixel offset.
// The UI layer's legacy text implements it; the font resizer (Misc::changeFont,
// Misc::resizeGUIText) works through it.
#pragma once

#include <filesystem>
#include <string>

#include <glm/glm.hpp>

namespace game {

struct Font {
  std::string name;             // "Regular_bigger"
  std::string resourcePath;     // "Fonts/Regular_bigger"
  std::filesystem::path file;   // the font file
};

class ScreenText {
 public:
  virtual ~ScreenText() = default;
  // Name of the current font ("" for the default font).
  virtual std::string fontName() const = 0;
  // Takes `font` (and with it the font's material: the text is drawn with that font).
  virtual void setFont(const Font& font) = 0;
  virtual glm::vec2 pixelOffset() const = 0;
  virtual void setPixelOffset(glm::vec2 offset) = 0;

 protected:
  ScreenText() = default;
  ScreenText(const ScreenText&) = default;
  ScreenText& operator=(const ScreenText&) = default;
};

}  // namespace game
