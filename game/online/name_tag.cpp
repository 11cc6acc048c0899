// Name tag placement; see name_tag.h.
#include "game/online/name_tag.h"

namespace game::name_tag {

// Screen rectangle arithmetic for name tags; the strict comparisons let tags that only touch at an
// edge count as apart.
bool overlap(const engine::PixelRect& a, const engine::PixelRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

engine::PixelRect clearOf(engine::PixelRect tag, const engine::PixelRect& kept, float gap) {
  if (!overlap(tag, kept)) return tag;
  // With `kept.y` 100, a gap of 2 and a 20-pixel tag, y becomes 78 and the bottom sits at 98.
  tag.y = kept.y - gap - tag.height;
  return tag;
}

}  // namespace game::name_tag
