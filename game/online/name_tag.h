// Where a ball's name tag goes on screen: over its ball, and above the other tag when the two
// balls rest so close that their tags would cover each other.
#pragma once

#include "engine/render/gui.h"

namespace game::name_tag {

// Whether two tags' rectangles share any pixel.
bool overlap(const engine::PixelRect& a, const engine::PixelRect& b);

// `tag` as it is when it clears `kept`; otherwise moved straight up until its bottom sits `gap`
// pixels above `kept`'s top, so both names stay readable and each stays over its own ball.
engine::PixelRect clearOf(engine::PixelRect tag, const engine::PixelRect& kept, float gap = 2.0f);

}  // namespace game::name_tag
