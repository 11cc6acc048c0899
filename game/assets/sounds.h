// The game's synthesised sounds: the recipe of every effect and music loop, by the name
// content gives it ("synth:stroke", "synth:music_course"). The game installs the table in the
// engine when it loads (sound_table.cpp); tools that write the clips install it themselves.
//   stroke, wall_hit, splash, cup_drop, win, failed_hole, hole_in_one,
//   strokes_2, strokes_3, strokes_4, strokes_5, click, music_menu, music_course
// A hole holed in one stroke has the hole_in_one fanfare; strokes_N is the call for N strokes.
#pragma once

#include <span>

#include "engine/audio/synth.h"

namespace game {

// Effects first, then the music loops.
std::span<const engine::SynthRecipe> soundRecipes();

// The music loops of the menus and of the holes, as content names them.
inline constexpr const char* MENU_MUSIC_CLIP = "synth:music_menu";
inline constexpr const char* COURSE_MUSIC_CLIP = "synth:music_course";

}  // namespace game
