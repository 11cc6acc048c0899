// How each widget looks: rounded faces with a soft shadow, crisp text in the atlas font that
// fits the size, states that answer the pointer. Sizes are canvas units times the widget's
// pixels per unit, so the look is the same at every screen size.
#include <algorithm>
#include <cmath>

#include "engine/ui/detail/painter.h"
#include "engine/ui/widgets.h"

namespace engine {

namespace {

const Color BORDER{0.74f, 0.77f, 0.84f, 1.0f};
const Color PLACEHOLDER{0.56f, 0.59f, 0.66f, 1.0f};
const Color FOCUS{0.23f, 0.51f, 0.96f, 1.0f};

PixelRect inset(const PixelRect& r, float by) { return {r.x + by, r.y + by, r.width - 2.0f * by, r.height - 2.0f * by}; }

const Color FOCUS_DARK{0.06f, 0.07f, 0.1f, 0.95f};
const Color FOCUS_RING{1.0f, 0.78f, 0.12f, 1.0f};

// How much larger a control with the key focus is drawn.
constexpr float FOCUS_GROWTH = 1.06f;

PixelRect grown(const PixelRect& r, float factor) {
  const float dx = 0.5f * r.width * (factor - 1.0f);
  const float dy = 0.5f * r.height * (factor - 1.0f);
  return {r.x - dx, r.y - dy, r.width + 2.0f * dx, r.height + 2.0f * dy};
}

// The key focus: a dark ring hugging the control and a wide amber ring outside it, so the
// focus stands out on light cards (the dark ring), on the sky, the lawn and dark cards (the
// amber one) and on every face colour.
void focusRing(UiPainter& painter, const PixelRect& r, float radius, float unit) {
  const float dark = std::max(2.0f, 2.5f * unit);
  const float bright = std::max(3.0f, 4.0f * unit);
  painter.outline(inset(r, -0.5f * dark), FOCUS_DARK, radius + 0.5f * dark, dark);
  painter.outline(inset(r, -(dark + 0.5f * bright)), FOCUS_RING, radius + dark + 0.5f * bright, bright);
}

}  // namespace

float Text::fittedPixels(float pixels, float textWidth, float boxWidth) const {
  if (!shrinkToFit || textWidth <= boxWidth || textWidth <= 0.0f) return pixels;
  return pixels * std::max(MIN_FIT_SCALE, boxWidth / textWidth);
}

void Text::draw(UiPainter& painter, const UiSpace& space) {
  float pixels = fontSize * space.unitPixels();
  const PixelRect box = space.pixelRect();
  if (shrinkToFit) {
    pixels = fittedPixels(pixels, painter.measure(text, painter.fontFor(font, pixels), pixels).x, box.width);
    painter.pushClip(box);
    painter.text(text, painter.fontFor(font, pixels), pixels, box, alignment, color, false, shadow);
    painter.popClip();
    return;
  }
  painter.text(text, painter.fontFor(font, pixels), pixels, box, alignment, color, wrap, shadow);
}

void UiImage::draw(UiPainter& painter, const UiSpace& space) {
  const PixelRect r = space.pixelRect();
  if (!texture.empty() && painter.texture(texture, r, color, preserveAspect)) return;
  painter.rect(r, color, cornerRadius * space.unitPixels());
}

void Button::draw(UiPainter& painter, const UiSpace& space) {
  const float unit = space.unitPixels();
  PixelRect r = space.pixelRect();
  if (keyFocus()) r = grown(r, FOCUS_GROWTH);
  const float radius = cornerRadius * unit;
  if (!texture.empty()) {
    if (painter.texture(texture, r, stateColor(Color(1.0f)))) {
      if (keyFocus()) focusRing(painter, r, radius, unit);
      return;
    }
  }
  const Color face = stateColor(faceColor);
  if (interactable && !pressed()) painter.shadow(r, radius, 4.0f * unit, 0.28f * face.a);
  if (pressed()) r.y += 1.5f * unit;
  painter.rect(r, face, radius);
  // A darker rim keeps the face crisp on light and dark backgrounds alike.
  painter.outline(r, Color(glm::vec3(face) * 0.78f, 0.6f * face.a), radius, std::max(1.0f, unit));
  if (keyFocus()) focusRing(painter, r, radius, unit);
}

void Toggle::draw(UiPainter& painter, const UiSpace& space) {
  const float unit = space.unitPixels();
  const PixelRect r = space.pixelRect();
  const float side = std::min(r.width, r.height);
  const PixelRect box{r.x, r.y + 0.5f * (r.height - side), side, side};
  const float radius = side * 0.22f;
  if (keyFocus()) focusRing(painter, box, radius, unit);
  if (isOn) {
    painter.rect(box, stateColor(onColor), radius);
    const glm::vec2 o(box.x, box.y);
    const glm::vec2 check[] = {o + glm::vec2(0.24f, 0.52f) * side, o + glm::vec2(0.43f, 0.70f) * side,
                               o + glm::vec2(0.77f, 0.31f) * side};
    painter.polyline(check, 3, Color(1.0f), std::max(1.5f, side * 0.11f));
  } else {
    painter.rect(box, stateColor(Color(1.0f)), radius);
    painter.outline(box, stateColor(BORDER), radius, std::max(1.0f, 1.5f * unit));
  }
}

void InputField::draw(UiPainter& painter, const UiSpace& space) {
  const float unit = space.unitPixels();
  const PixelRect r = space.pixelRect();
  const float radius = 8.0f * unit;
  if (keyFocus() && !isFocused()) focusRing(painter, r, radius, unit);
  painter.rect(r, stateColor(Color(1.0f)), radius);
  if (isFocused())
    painter.outline(r, FOCUS, radius, std::max(1.5f, 2.0f * unit));
  else
    painter.outline(r, stateColor(BORDER), radius, std::max(1.0f, 1.5f * unit));

  const float pixels = fontSize * unit;
  const float padding = 0.6f * pixels;
  const PixelRect inner{r.x + padding, r.y, r.width - 2.0f * padding, r.height};
  auto* face = painter.fontFor(font, pixels);
  painter.pushClip(inset(r, 1.0f));
  const bool showPlaceholder = text.empty() && !isFocused();
  // A text longer than the field shows its end, where the caret is.
  const float width = painter.measure(text, face, pixels).x;
  PixelRect textRect = inner;
  if (width > inner.width) textRect.x -= width - inner.width;
  painter.text(showPlaceholder ? placeholder : text, face, pixels, textRect, TextAnchor::MiddleLeft,
               showPlaceholder ? PLACEHOLDER : textColor, false, false);
  if (isFocused() && std::fmod(painter.time(), 1.0) < 0.6) {
    const float x = textRect.x + width + 1.0f * unit;
    const float half = 0.55f * pixels;
    const float mid = r.y + 0.5f * r.height;
    painter.line({x, mid - half}, {x, mid + half}, textColor, std::max(1.0f, 1.5f * unit));
  }
  painter.popClip();
}

}  // namespace engine
