// Legacy screen elements: a text and a texture placed in frame pixels, outside any canvas,
// for the GUI pass era of the game (clocks, counters, the font resizer's texts).
//
// Both sit at `position` (a fraction of the screen, origin top left: 0.5, 0.5 is the centre)
// moved by a pixel amount, and are drawn by the UI system over the canvas widgets while their
// component is enabled on an active object. Pixel amounts do not scale with the screen: the
// game's font resizer scales the offsets and swaps the fonts instead.
//
// Registered names and fields (defaults in brackets):
//   LegacyText     text [""], font ["Fonts/Regular": a font resource name, with its "_smaller" /
//                  "_bigger" variant suffix], fontSize [0: the font's own size, in pixels],
//                  position [0, 0], pixelOffset [0, 0], color [white], anchor [UpperLeft: which
//                  point of the text sits at the position], shadow [true]
//   LegacyTexture  texture [""], color [white], position [0, 0], pixelInset [0, 0, 64, 64:
//                  left, top, width, height in pixels from the position]
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/field_codecs.h"
#include "engine/render/gui.h"
#include "engine/ui/widgets.h"

namespace engine {

class UiPainter;

class LegacyText : public Component {
 public:
  std::string text;
  std::string font = "Fonts/Regular";
  float fontSize = 0.0f;
  glm::vec2 position{0.0f};
  glm::vec2 pixelOffset{0.0f};
  Color color{1.0f};
  TextAnchor anchor = TextAnchor::UpperLeft;
  bool shadow = true;

  // The font's name without the resource folder ("Regular_bigger"), as the font resizer uses it.
  std::string fontName() const;
  // Takes a font by resource name ("Fonts/Regular_bigger"); a bare name gets "Fonts/" in front.
  void setFont(const std::string& fontResource);

  // Where the text lands on a screen of `screen` pixels (measured with the loaded fonts; the
  // size is 0 when no renderer is running).
  PixelRect screenRect(glm::vec2 screen) const;
  void draw(UiPainter& painter, glm::vec2 screen) const;
};

class LegacyTexture : public Component {
 public:
  std::string texture;
  Color color{1.0f};
  glm::vec2 position{0.0f};
  glm::vec4 pixelInset{0.0f, 0.0f, 64.0f, 64.0f};

  PixelRect screenRect(glm::vec2 screen) const;
  void draw(UiPainter& painter, glm::vec2 screen) const;
};

}  // namespace engine
