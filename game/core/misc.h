// Misc: the platform test and the font resizer's helpers (sized fonts, scaled text offsets).
//
// All operations are class-level; the class is a component (registered as "Misc") only so that
// a scene may carry it.
//
// Sized fonts. Every font of the game is packaged with two variants beside it:
// "Fonts/<name>_bigger" and "Fonts/<name>_smaller". getPostFix picks the variant for a
// screen-size factor (Constants::getScreenScalar): "_bigger" from x = 2, "_smaller" at exactly
// x = 0.5, none otherwise.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {
struct FontFace;
class LegacyText;
}  // namespace engine

namespace game {

// One of the fonts the game ships, by resource name.
struct Font {
  std::string name;            // "Regular_bigger"
  std::string resourcePath;    // "Fonts/Regular_bigger"
  std::filesystem::path file;  // the font file
};

class Misc : public engine::Component {
 public:
  // True when the game runs as on a phone or tablet (Android or iPhone): the current runtime's
  // input platform (which --platform overrides), else the build's platform.
  static bool isMobilePlatform();

  // "_bigger" when vec.x >= 2; otherwise "_smaller" when vec.x == 0.5; otherwise "".
  static std::string getPostFix(glm::vec2 vec);

  // The packaged font "Fonts/" + fontName + getPostFix(vec) among the fonts the game ships
  // (engine::defaultFonts(): "Fonts/Regular", "Fonts/Bold", "Fonts/Mono" and their sized
  // variants), when its file is there and holds a TrueType or OpenType font; none otherwise.
  static std::optional<Font> getFont(std::string_view fontName, glm::vec2 vec);
  static std::optional<Font> getFont(const std::vector<engine::FontFace>& fonts,
                                     std::string_view fontName, glm::vec2 vec);

  // Gives the legacy screen text the sized variant of its current font (the text is then drawn
  // with it); unchanged when there is none, nothing for a null text.
  static void changeFont(engine::LegacyText* text, glm::vec2 vec);

  // Scales `text`'s pixel offset by vec (x by vec.x, y by vec.y); nothing for a null text.
  static void resizeGUIText(engine::LegacyText* text, glm::vec2 vec);
};

}  // namespace game
