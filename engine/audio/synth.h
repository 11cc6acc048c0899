// The game's sounds, synthesised at load time by name.
//
// Every clip is built from a fixed recipe with fixed noise seeds, so the same name and rate
// always give the same samples. Effects are mono; music loops are stereo and seamless: the
// tails of the last bar ring on into the first when the clip loops.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"

namespace engine {

struct SynthClipInfo {
  std::string name;         // e.g. "stroke", "music_menu"
  std::string description;  // what it sounds like, for tools and logs
  bool music = false;       // a loop for the music player
};

// Every clip the synthesiser builds: effects first, then the music loops.
//   stroke, wall_hit, splash, cup_drop, win, failed_hole, hole_in_one,
//   strokes_2, strokes_3, strokes_4, strokes_5, click, music_menu, music_course
// A hole holed in one stroke has the hole_in_one fanfare; strokes_N is the call for N strokes.
const std::vector<SynthClipInfo>& synthClips();

// Builds the named clip at `sampleRate` (Hz, 8000..192000); null for an unknown name.
AudioClipPtr synthesizeClip(std::string_view name, int sampleRate = 48000);

}  // namespace engine
