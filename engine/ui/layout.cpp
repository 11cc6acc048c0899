// Canvas scaling and anchored layout; see layout.h.
#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/registry.h"

namespace engine {

// Computes where a widget lands in frame pixels from the Canvas, UIRect and transform values.
// uiSpaceOf() climbs to the root, then applies uiChildSpace() once per object on the way back
// down, and a Canvas restarts the chain from the whole screen. Each UiSpace carries a pixel
// mapping and a rectangle around the object's pivot, which pixelRect() combines. Nothing is
// cached, so a changed field or transform shows in the next call.
PUTT_COMPONENT(Canvas) {
  type.field("referenceResolution", &Canvas::referenceResolution);
  type.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
  type.field("scaleWithScreen", &Canvas::scaleWithScreen);
  type.field("scaleFactor", &Canvas::scaleFactor);
  type.field("sortingOrder", &Canvas::sortingOrder);
}

PUTT_COMPONENT(UIRect) {
  type.field("anchorMin", &UIRect::anchorMin);
  type.field("anchorMax", &UIRect::anchorMax);
  type.field("pivot", &UIRect::pivot);
  type.field("sizeDelta", &UIRect::sizeDelta);
}

namespace {

// Blending logarithms makes opposite changes cancel: for an 800 x 480 reference, a 1600 x 240
// screen gives logs 1 and -1, so match 0.5 yields scale 1, where a plain average of the ratios
// would give 1.25.
float canvasScale(glm::vec2 reference, float match, glm::vec2 screen) {
  // A zero or negative size has no usable logarithm, so the scale falls back to 1.
  if (reference.x <= 0.0f || reference.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) return 1.0f;
  const float logWidth = std::log2(screen.x / reference.x);
  const float logHeight = std::log2(screen.y / reference.y);
  const float t = std::clamp(match, 0.0f, 1.0f);
  return std::exp2(logWidth + (logHeight - logWidth) * t);
}

UiSpace screenSpace(float unit, glm::vec2 screen, int sortingOrder) {
  UiSpace space;
  space.scale = glm::vec2(unit);
  space.rectSize = screen / unit;
  space.sortingOrder = sortingOrder;
  return space;
}

}  // namespace

float Canvas::pixelsPerUnit(glm::vec2 screenSize) const {
  // The result must stay above zero because screenSpace() divides by it.
  if (!scaleWithScreen) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
  return canvasScale(referenceResolution, matchWidthOrHeight, screenSize);
}

glm::vec2 UIRect::anchoredPosition() const { return glm::vec2(transform().localPosition()); }

void UIRect::setAnchoredPosition(glm::vec2 position) {
  const glm::vec3 local = transform().localPosition();
  transform().setLocalPosition(glm::vec3(position, local.z));
}

void UIRect::stretch(float margin) {
  anchorMin = glm::vec2(0.0f);
  anchorMax = glm::vec2(1.0f);
  pivot = glm::vec2(0.5f);
  // The margin is taken off both sides: 10 units in an 800-wide parent leave 780, centred by the
  // pivot.
  sizeDelta = glm::vec2(-2.0f * margin);
  setAnchoredPosition(glm::vec2(0.0f));
}

void UIRect::place(glm::vec2 anchor, glm::vec2 size, glm::vec2 position) {
  // Equal anchors span nothing, so sizeDelta becomes the whole size. Anchor (1, 1) with position
  // (-10, -10) puts the bottom right corner 10 units inside the parent's.
  anchorMin = anchorMax = pivot = anchor;
  sizeDelta = size;
  setAnchoredPosition(position);
}

PixelRect UiSpace::pixelRect() const {
  const glm::vec2 a = origin + scale * rectMin;
  const glm::vec2 b = origin + scale * (rectMin + rectSize);
  // A negative scale swaps the corners; sorting them keeps width and height from going negative.
  const glm::vec2 low = glm::min(a, b);
  const glm::vec2 high = glm::max(a, b);
  return {low.x, low.y, high.x - low.x, high.y - low.y};
}

UiSpace uiRootSpace(glm::vec2 screenSize) { return screenSpace(Canvas{}.pixelsPerUnit(screenSize), screenSize, 0); }

UiSpace uiChildSpace(const UiSpace& parent, const GameObject& object, glm::vec2 screenSize) {
  if (const Canvas* canvas = object.getComponent<Canvas>())
    return screenSpace(canvas->pixelsPerUnit(screenSize), screenSize, canvas->sortingOrder);
  // These fill the parent, unlike a new UIRect, whose defaults are a centred 100 x 100.
  glm::vec2 anchorMin(0.0f), anchorMax(1.0f), pivot(0.5f), sizeDelta(0.0f);
  if (const UIRect* rect = object.getComponent<UIRect>()) {
    anchorMin = rect->anchorMin;
    anchorMax = rect->anchorMax;
    pivot = rect->pivot;
    sizeDelta = rect->sizeDelta;
  }
  const glm::vec2 low = parent.rectMin + anchorMin * parent.rectSize;
  const glm::vec2 high = parent.rectMin + anchorMax * parent.rectSize;
  const glm::vec2 size = (high - low) + sizeDelta;
  // In an 800-wide parent starting at 0, anchors 0 to 1 with sizeDelta -20 and a centre pivot give
  // size 780 and pivot 400, so the edges are 10 and 790.
  const glm::vec2 pivotInParent = low + (high - low) * pivot + glm::vec2(object.transform().localPosition());

  UiSpace space;
  space.scale = parent.scale * glm::vec2(object.transform().localScale());
  // Only the parent's scale applies here. The object's own scale acts on rectMin and rectSize, so
  // scaling leaves the pivot where it is.
  space.origin = parent.origin + parent.scale * pivotInParent;
  space.rectMin = -pivot * size;
  space.rectSize = size;
  space.sortingOrder = parent.sortingOrder;
  return space;
}

UiSpace uiSpaceOf(const GameObject& object, glm::vec2 screenSize) {
  const Transform* parent = object.transform().parent();
  const UiSpace parentSpace = parent ? uiSpaceOf(parent->gameObject(), screenSize) : uiRootSpace(screenSize);
  return uiChildSpace(parentSpace, object, screenSize);
}

PixelRect screenRectOf(const GameObject& object, glm::vec2 screenSize) {
  return uiSpaceOf(object, screenSize).pixelRect();
}

}  // namespace engine
