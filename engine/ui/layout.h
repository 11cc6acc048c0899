// Where a widget sits on the screen: the Canvas that maps canvas units to frame pixels, the
// UIRect that places a widget inside its parent's rectangle with anchors and a pivot, and the
// function that turns both into a rectangle in frame pixels.
//
// Coordinates. Canvas units, origin at the TOP LEFT of the parent rectangle, x right, y DOWN
// (the same way as the GUI pass and pointer positions). anchorMin / anchorMax are fractions of
// the parent rectangle (0,0 = its top left, 1,1 = its bottom right). A widget's size is the
// span between its anchors plus sizeDelta; its pivot point (a fraction of its own rectangle,
// 0.5,0.5 = the centre) sits at the point between the anchors that the pivot weights, moved by
// the transform's local position (x, y; z is not used). So the transform's local position IS
// the anchored position: moving the transform (a panel's slide, code placing buttons in a
// grid) moves the widget, and the transform's local scale (x, y) scales the widget and its
// children about the pivot. Rotation is not applied to widgets.
//
// The parent rectangle is the nearest ancestor's rectangle; an object without a UIRect is laid
// out as if it had one that fills its parent (anchors 0..1, no size delta, pivot at the
// centre). A Canvas object covers the whole screen; its own transform is ignored. Widgets with
// no Canvas above them are laid out on a default canvas (800 x 480 reference, match 0.5).
//
// Scale rule (Canvas): with scaleWithScreen, one canvas unit is
//   k = 2 ^ lerp(log2(screenW / referenceW), log2(screenH / referenceH), matchWidthOrHeight)
// pixels, so an 800 x 480 layout fills 800 x 480 at k = 1 and 1920 x 1080 at k ~ 2.32; without
// it one unit is `scaleFactor` pixels.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/render/gui.h"

namespace engine {

class GameObject;

class Canvas : public Component {
 public:
  glm::vec2 referenceResolution{800.0f, 480.0f};
  float matchWidthOrHeight = 0.5f;  // 0: follow the width, 1: follow the height
  bool scaleWithScreen = true;
  float scaleFactor = 1.0f;  // pixels per unit when not scaling with the screen
  int sortingOrder = 0;      // canvases with a higher order draw on top (and take clicks first)

  // Pixels per canvas unit on a screen of `screenSize` pixels.
  float pixelsPerUnit(glm::vec2 screenSize) const;
};

class UIRect : public Component {
 public:
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 sizeDelta{100.0f, 100.0f};

  // The transform's local position (x, y), in canvas units from the anchor reference point.
  glm::vec2 anchoredPosition() const;
  void setAnchoredPosition(glm::vec2 position);
  // Convenience: fill the parent rectangle, inset by `margin` units on every side.
  void stretch(float margin = 0.0f);
  // Convenience: a fixed-size rectangle anchored at one point of the parent (anchorMin ==
  // anchorMax == pivot == `anchor`), moved by `position` units.
  void place(glm::vec2 anchor, glm::vec2 size, glm::vec2 position = glm::vec2(0.0f));
};

// How one object's local canvas units map to frame pixels: pixel = origin + scale * local,
// and the object's rectangle in its local units (its pivot is at local 0,0).
struct UiSpace {
  glm::vec2 origin{0.0f};
  glm::vec2 scale{1.0f};
  glm::vec2 rectMin{0.0f};
  glm::vec2 rectSize{0.0f};
  int sortingOrder = 0;  // of the canvas the object is on

  PixelRect pixelRect() const;
  // Pixels per canvas unit along y (what font sizes are multiplied by).
  float unitPixels() const { return scale.y < 0.0f ? -scale.y : scale.y; }
};

// The layout of `object` on a screen of `screenSize` pixels.
UiSpace uiSpaceOf(const GameObject& object, glm::vec2 screenSize);
// One step of the same: the space of `object` whose parent's space is `parent` (a Canvas on
// `object` makes it cover the screen instead). For walking a hierarchy top down.
UiSpace uiChildSpace(const UiSpace& parent, const GameObject& object, glm::vec2 screenSize);
// The space of the default canvas (objects at the root).
UiSpace uiRootSpace(glm::vec2 screenSize);
// The object's rectangle in frame pixels, origin top left.
PixelRect screenRectOf(const GameObject& object, glm::vec2 screenSize);

}  // namespace engine
