// Drawing helpers over Dear ImGui's draw list; see painter.h.
#include "engine/ui/detail/painter.h"

#include <algorithm>
#include <cfloat>
#include <vector>

#include <imgui.h>

#include "engine/components/render_system.h"
#include "engine/core/runtime.h"
#include "engine/ui/shown_text.h"

namespace engine {

namespace {

// Turns widgets' drawing requests, in frame pixels, into Dear ImGui draw-list calls, with textures
// going through the renderer's Gui instead. Shapes are painted in call order, so a shadow has to
// be requested before the panel that lies on it. For text, a caller picks a font with fontFor or
// namedFont and passes it to measure or text, which convert the string with shownText and have the
// Gui prepare its characters before measuring the result. Fully transparent or empty rectangles
// and text are skipped early.
ImU32 toU32(Color c) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                               std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f)));
}

ImVec2 v(glm::vec2 p) { return ImVec2(p.x, p.y); }

// Limits a corner radius to half the shorter side, and to no less than 0: a 100 x 20 rectangle
// asked for 30 gets 10.
float clampRounding(const PixelRect& rect, float rounding) {
  return std::max(0.0f, std::min(rounding, 0.5f * std::min(rect.width, rect.height)));
}

// Strips one size suffix, so "Fonts/Regular_bigger" gives "Fonts/Regular". A name that consists of
// the suffix alone is kept whole.
std::string familyOf(std::string_view font) {
  for (std::string_view suffix : {"_smaller", "_bigger"}) {
    if (font.size() > suffix.size() && font.substr(font.size() - suffix.size()) == suffix)
      return std::string(font.substr(0, font.size() - suffix.size()));
  }
  return std::string(font);
}

}  // namespace

// Only references are kept, so the renderer and the draw list must outlive the painter.
UiPainter::UiPainter(RenderSystem& renderer, ImDrawList& list, double unscaledTime)
    : m_renderer(renderer), m_list(list), m_time(unscaledTime) {}

// Needs a matching popClip, or the clip goes on cutting whatever is drawn later on the same list.
void UiPainter::pushClip(const PixelRect& r) {
  m_list.PushClipRect(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), true);
}

void UiPainter::popClip() { m_list.PopClipRect(); }

void UiPainter::rect(const PixelRect& r, Color colour, float rounding) {
  if (colour.a <= 0.0f || r.width <= 0.0f || r.height <= 0.0f) return;
  m_list.AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), toU32(colour), clampRounding(r, rounding));
}

void UiPainter::outline(const PixelRect& r, Color colour, float rounding, float thickness) {
  if (colour.a <= 0.0f || r.width <= 0.0f || r.height <= 0.0f) return;
  // ImGui centres a stroke on its path, so the path is moved in by half the thickness to keep the
  // border inside the rectangle.
  const float half = 0.5f * thickness;
  m_list.AddRect(ImVec2(r.x + half, r.y + half), ImVec2(r.x + r.width - half, r.y + r.height - half), toU32(colour),
                 clampRounding(r, rounding), 0, thickness);
}

void UiPainter::shadow(const PixelRect& r, float rounding, float depth, float alpha) {
  // A few stacked, growing rectangles of falling opacity read as a soft drop shadow.
  const int steps = 4;
  // Runs from the largest layer to the smallest. With depth 8 the first is 8 pixels wider and
  // taller, starts 4 to the left and 2.4 down, and so reaches 10.4 below the rectangle; the last
  // grows by 2 and starts 4.2 down.
  for (int i = steps; i >= 1; --i) {
    const float grow = depth * static_cast<float>(i) / static_cast<float>(steps);
    const PixelRect layer{r.x - grow * 0.5f, r.y + depth * 0.6f - grow * 0.3f, r.width + grow, r.height + grow};
    // Each layer gets a fifth of alpha, 0.044 for 0.22; where all four overlap they blend to about
    // 0.165.
    rect(layer, Color(0.0f, 0.0f, 0.05f, alpha / static_cast<float>(steps + 1)), rounding + grow * 0.5f);
  }
}

void UiPainter::line(glm::vec2 a, glm::vec2 b, Color colour, float thickness) {
  m_list.AddLine(v(a), v(b), toU32(colour), thickness);
}

// The line is left open, its last point not joined to the first. points must hold count entries
// and count must not be negative, since it is cast to an unsigned size for the reserve.
void UiPainter::polyline(const glm::vec2* points, int count, Color colour, float thickness) {
  std::vector<ImVec2> converted;
  converted.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) converted.push_back(v(points[i]));
  m_list.AddPolyline(converted.data(), count, toU32(colour), 0, thickness);
}

bool UiPainter::texture(const std::string& resourcePath, const PixelRect& r, Color tintColour, bool keepAspect) {
  Runtime* runtime = Runtime::current();
  // The content folder comes from the running Runtime, so without one no texture can be looked up.
  if (runtime == nullptr || resourcePath.empty()) return false;
  const TextureHandle handle = m_renderer.textureFor(resourcePath, runtime->resources().contentDir());
  if (!handle.isSet()) return false;
  PixelRect target = r;
  if (keepAspect) {
    const glm::ivec2 size = m_renderer.device().textureSize(handle);
    // If the texture's size is unknown or the rectangle is empty, the aspect is ignored and the
    // target stays the full rectangle.
    if (size.x > 0 && size.y > 0 && r.width > 0.0f && r.height > 0.0f) {
      const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
      // A 200 x 100 texture has aspect 2. In a 300 x 100 box (3) it becomes 200 wide and moves 50
      // right; in a 100 x 100 box (1) it becomes 50 high and moves 25 down.
      if (r.width / r.height > aspect) {
        target.width = r.height * aspect;
        target.x = r.x + 0.5f * (r.width - target.width);
      } else {
        target.height = r.width / aspect;
        target.y = r.y + 0.5f * (r.height - target.height);
      }
    }
  }
  m_renderer.gui().drawTexture(handle, target, tintColour);
  return true;
}

ImFont* UiPainter::fontFor(std::string_view family, float pixels) const {
  Gui& gui = m_renderer.gui();
  const std::string base = familyOf(family);
  ImFont* best = nullptr;
  // The smallest variant at least as tall as the text (scaling down stays crisp), else the
  // tallest there is.
  for (const char* suffix : {"_smaller", "", "_bigger"}) {
    ImFont* font = gui.font(base + suffix);
    if (font == nullptr) continue;
    if (best == nullptr) {
      best = font;
      continue;
    }
    // The half pixel of tolerance lets a 20 pixel font serve text of 20.4. With variants of 14, 20
    // and 28, text of 18 picks 20, and text of 40 picks 28 because none is tall enough.
    const bool bestFits = best->FontSize >= pixels - 0.5f;
    const bool fits = font->FontSize >= pixels - 0.5f;
    if (!bestFits && font->FontSize > best->FontSize) best = font;
    else if (bestFits && fits && font->FontSize < best->FontSize) best = font;
  }
  return best != nullptr ? best : gui.defaultFont();
}

ImFont* UiPainter::namedFont(const std::string& name) const {
  ImFont* font = m_renderer.gui().font(name);
  return font != nullptr ? font : m_renderer.gui().defaultFont();
}

glm::vec2 UiPainter::measure(const std::string& text, ImFont* font, float pixels) const {
  if (font == nullptr) return glm::vec2(0.0f);
  // The converted string is measured, not the raw one, because joined letters can differ in width
  // from separate ones.
  const std::string shown = shownText(text);
  m_renderer.gui().prepareText(shown);
  const ImVec2 size = font->CalcTextSizeA(pixels, FLT_MAX, 0.0f, shown.data(), shown.data() + shown.size());
  return {size.x, size.y};
}

// Works in two phases: the raw text is split into lines first, then each line is converted and
// drawn. Converting before the split would let a wrapped right-to-left sentence start on the wrong
// line.
void UiPainter::text(const std::string& text, ImFont* font, float pixels, const PixelRect& r, TextAnchor alignment,
                     Color colour, bool wrap, bool shadow) {
  if (font == nullptr || text.empty() || pixels <= 0.0f || colour.a <= 0.0f) return;
  struct Line {
    const char* begin;
    const char* end;
  };
  std::vector<Line> lines;
  // Word wrapping takes a factor relative to the font's own size: 30 pixels on a 20 pixel font is
  // 1.5.
  const float scale = pixels / font->FontSize;
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  for (;;) {
    const char* lineEnd = std::find(at, end, '\n');
    const char* cursor = at;
    // The body runs at least once for each '\n' segment, so empty lines keep their height:
    // "a\n\nb" makes three lines.
    do {
      const char* cut = lineEnd;
      if (wrap && r.width > 0.0f) {
        cut = font->CalcWordWrapPositionA(scale, cursor, lineEnd, r.width);
        if (cut == cursor && cursor < lineEnd) ++cut;  // one glyph wider than the box: keep going
      }
      // Trailing spaces and the '\r' of a CRLF would otherwise count in the width and shift
      // centred or right-aligned lines.
      const char* trimmed = cut;
      while (trimmed > cursor && (trimmed[-1] == ' ' || trimmed[-1] == '\r')) --trimmed;
      lines.push_back({cursor, trimmed});
      cursor = cut;
      while (cursor < lineEnd && *cursor == ' ') ++cursor;
    } while (cursor < lineEnd);
    if (lineEnd == end) break;
    at = lineEnd + 1;
  }

  // Relies on TextAnchor being numbered row by row, three to a row: value 5 gives column 2 and row
  // 1, right and middle.
  const int column = static_cast<int>(alignment) % 3;  // 0 left, 1 centre, 2 right
  const int row = static_cast<int>(alignment) / 3;     // 0 top, 1 middle, 2 bottom
  const float lineHeight = pixels;
  // Three lines of 20 pixels make 60, so in a box 100 high the middle row starts 20 down. A block
  // taller than its box spills out, as nothing is clipped here.
  const float blockHeight = lineHeight * static_cast<float>(lines.size());
  float y = r.y;
  if (row == 1) y = r.y + 0.5f * (r.height - blockHeight);
  if (row == 2) y = r.y + r.height - blockHeight;
  const float shadowOffset = std::max(1.0f, pixels * 0.06f);
  for (const Line& line : lines) {
    // Right-to-left names and words are drawn in the order they are read, Arabic joined; the
    // atlas grows with the characters drawn.
    const std::string shown = shownText(std::string_view(line.begin, static_cast<std::size_t>(line.end - line.begin)));
    m_renderer.gui().prepareText(shown);
    const char* first = shown.data();
    const char* last = shown.data() + shown.size();
    const float width = font->CalcTextSizeA(pixels, FLT_MAX, 0.0f, first, last).x;
    float x = r.x;
    if (column == 1) x = r.x + 0.5f * (r.width - width);
    if (column == 2) x = r.x + r.width - width;
    x = static_cast<float>(static_cast<int>(x + 0.5f));  // whole pixels keep glyphs sharp
    // Only the drawn position is rounded; y keeps its fraction so errors do not add up. From 0
    // with 18.4 pixel lines, the rows land at 0, 18 and 37.
    const float lineY = static_cast<float>(static_cast<int>(y + 0.5f));
    // The shadow goes first so that the text covers it, and its opacity follows the text's. Colour
    // glyphs have to be switched back on before the main AddText.
    if (shadow) {
      m_renderer.gui().showColourGlyphs(false);
      m_list.AddText(font, pixels, ImVec2(x + shadowOffset, lineY + shadowOffset),
                     toU32(Color(0.0f, 0.0f, 0.0f, 0.55f * colour.a)), first, last);
      m_renderer.gui().showColourGlyphs(true);
    }
    m_list.AddText(font, pixels, ImVec2(x, lineY), toU32(colour), first, last);
    y += lineHeight;
  }
}

}  // namespace engine
