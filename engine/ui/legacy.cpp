// Legacy screen texts and textures; see legacy.h.
#include "engine/ui/legacy.h"

#include <imgui.h>

#include "engine/components/render_system.h"
#include "engine/core/registry.h"
#include "engine/ui/detail/painter.h"

namespace engine {

namespace {

// Places texts and textures directly in frame pixels and passes them to UiPainter. For a text,
// screenRect() and draw() both measure through measureLegacy(), so the rectangle and the drawn
// glyphs use the same font and size. A texture needs no measuring, since its size comes from its
// own fields.
const std::vector<std::pair<std::string, TextAnchor>> ANCHORS = {
    {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
    {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
    {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
    {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
    {"LowerRight", TextAnchor::LowerRight},
};

constexpr std::string_view FONT_FOLDER = "Fonts/";

}  // namespace

PUTT_COMPONENT(LegacyText) {
  type.field("text", &LegacyText::text);
  type.field("font", &LegacyText::font);
  type.field("fontSize", &LegacyText::fontSize);
  type.field("position", &LegacyText::position);
  type.field("pixelOffset", &LegacyText::pixelOffset);
  type.field("color", &LegacyText::color);
  type.field("anchor", &LegacyText::anchor, ANCHORS);
  type.field("shadow", &LegacyText::shadow);
}

PUTT_COMPONENT(LegacyTexture) {
  type.field("texture", &LegacyTexture::texture);
  type.field("color", &LegacyTexture::color);
  type.field("position", &LegacyTexture::position);
  type.field("pixelInset", &LegacyTexture::pixelInset);
}

// Undoes the prefix that setFont() adds: "Fonts/Regular_bigger" becomes "Regular_bigger", and a
// name without the folder comes back unchanged.
std::string LegacyText::fontName() const {
  if (font.starts_with(FONT_FOLDER)) return font.substr(FONT_FOLDER.size());
  return font;
}

void LegacyText::setFont(const std::string& fontResource) {
  font = fontResource.starts_with(FONT_FOLDER) ? fontResource : std::string(FONT_FOLDER) + fontResource;
}

namespace {

// The text's size in pixels with the font it draws with; (0, 0) without a renderer.
glm::vec2 measureLegacy(const LegacyText& text, ImFont*& fontOut, float& pixelsOut) {
  // Cleared first so that every early return leaves a null font, which draw() takes as nothing to
  // draw.
  fontOut = nullptr;
  pixelsOut = 0.0f;
  RenderSystem* renderer = currentRenderer();
  if (renderer == nullptr) return glm::vec2(0.0f);
  Gui& gui = renderer->gui();
  ImFont* face = gui.font(text.font);
  if (face == nullptr) face = gui.defaultFont();
  if (face == nullptr) return glm::vec2(0.0f);
  // A size of zero or below selects the loaded font's own size.
  const float pixels = text.fontSize > 0.0f ? text.fontSize : face->FontSize;
  fontOut = face;
  pixelsOut = pixels;
  // The huge width limit and zero wrap width mean that only line breaks in the text start a new
  // line. Passing the end pointer measures the string's full length.
  const ImVec2 size = face->CalcTextSizeA(pixels, 1e9f, 0.0f, text.text.data(), text.text.data() + text.text.size());
  return {size.x, size.y};
}

}  // namespace

PixelRect LegacyText::screenRect(glm::vec2 screen) const {
  ImFont* face = nullptr;
  float pixels = 0.0f;
  const glm::vec2 size = measureLegacy(*this, face, pixels);
  const glm::vec2 at = position * screen + pixelOffset;
  // This needs the TextAnchor values to run row by row from UpperLeft = 0. MiddleRight is then 5,
  // column 2 and row 1, so a 100 x 20 text at (400, 240) starts at (300, 230).
  const int column = static_cast<int>(anchor) % 3;
  const int row = static_cast<int>(anchor) / 3;
  const glm::vec2 topLeft = at - size * glm::vec2(0.5f * static_cast<float>(column), 0.5f * static_cast<float>(row));
  return {topLeft.x, topLeft.y, size.x, size.y};
}

void LegacyText::draw(UiPainter& painter, glm::vec2 screen) const {
  ImFont* face = nullptr;
  float pixels = 0.0f;
  measureLegacy(*this, face, pixels);
  if (face == nullptr) return;
  const PixelRect r = screenRect(screen);
  // The rectangle already includes the anchor shift, so the text starts at its upper left corner.
  // Wrapping is off to match how it was measured.
  painter.text(text, face, pixels, r, TextAnchor::UpperLeft, color, false, shadow);
}

PixelRect LegacyTexture::screenRect(glm::vec2 screen) const {
  const glm::vec2 at = position * screen;
  // The inset's first two numbers move the corner and the last two are the size: on an 800-wide
  // screen, position x 1 with inset (-74, 10, 64, 64) spans x 726 to 790.
  return {at.x + pixelInset.x, at.y + pixelInset.y, pixelInset.z, pixelInset.w};
}

void LegacyTexture::draw(UiPainter& painter, glm::vec2 screen) const {
  // The texture is stretched to the rectangle, and the false returned for an unknown texture is
  // ignored, so that element simply does not appear.
  painter.texture(texture, screenRect(screen), color);
}

}  // namespace engine
