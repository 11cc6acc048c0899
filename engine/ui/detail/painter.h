// Internal to engine/ui: the drawing helpers widgets use in the GUI pass, over Dear ImGui's
// draw list of the canvas window. Pixel coordinates, origin top left.
#pragma once

#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/render/gui.h"
#include "engine/render/render.h"
#include "engine/ui/widgets.h"

struct ImDrawList;
struct ImFont;

namespace engine {

class RenderSystem;

class UiPainter {
 public:
  UiPainter(RenderSystem& renderer, ImDrawList& list, double unscaledTime);

  double time() const { return m_time; }
  // Drawing between these two is cut to `rect` (intersected with any outer clip).
  void pushClip(const PixelRect& rect);
  void popClip();
  void rect(const PixelRect& rect, Color colour, float rounding = 0.0f);
  void outline(const PixelRect& rect, Color colour, float rounding, float thickness);
  // A soft shadow under a rounded rectangle, `depth` pixels deep.
  void shadow(const PixelRect& rect, float rounding, float depth, float alpha = 0.22f);
  void line(glm::vec2 a, glm::vec2 b, Color colour, float thickness);
  void polyline(const glm::vec2* points, int count, Color colour, float thickness);
  // A texture by resource path, stretched (or fitted, keeping its aspect) into `rect`; false
  // when there is no such texture.
  bool texture(const std::string& resourcePath, const PixelRect& rect, Color tint, bool keepAspect = false);

  // The atlas font of `family` that best renders text of `pixels` height.
  ImFont* fontFor(std::string_view family, float pixels) const;
  // The font loaded under exactly `name`, else the default font.
  ImFont* namedFont(const std::string& name) const;
  // Text laid out in `rect` with an alignment; lines break at '\n' and, with `wrap`, at the
  // rectangle's width.
  void text(const std::string& text, ImFont* font, float pixels, const PixelRect& rect, TextAnchor alignment,
            Color colour, bool wrap, bool shadow);
  glm::vec2 measure(const std::string& text, ImFont* font, float pixels) const;

 private:
  RenderSystem& m_renderer;
  ImDrawList& m_list;
  double m_time;
};

// Multiplies two colours channel by channel.
inline Color tint(Color a, Color b) { return a * b; }

}  // namespace engine
