// Sounds synthesised at load time by name, from the recipes the application installs.
//
// A recipe builds one clip from code with the instruments of synth_dsp.h, at any output rate.
// Recipes use fixed noise seeds, so the same name and rate always give the same samples, and
// they are pure, so a clip may be built on a worker thread. The application declares its table
// of recipes (effects mono; music loops stereo and seamless) and installs it before the first
// clip is asked for; content names a clip as "synth:<name>" (engine/components/audio_components.h).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"

namespace engine {

struct SynthClipInfo {
  std::string name;         // how content names the clip
  std::string description;  // what it sounds like, for tools and logs
  bool music = false;       // a loop for the music player
};

struct SynthRecipe {
  SynthClipInfo info;
  AudioClipPtr (*build)(int sampleRate);  // a clip named info.name
};

// Installs `recipes` (which must outlive their use: a table of the application's) in place of
// the table before, which it returns. A table with an unnamed or unbuildable recipe, or a name
// twice, is a programmer error and is not installed.
std::span<const SynthRecipe> installSynthRecipes(std::span<const SynthRecipe> recipes);

// Every clip of the installed table, in its order.
std::vector<SynthClipInfo> synthClips();

// Builds the named clip at `sampleRate` (Hz, clamped to 8000..192000); null for a name the
// installed table does not have.
AudioClipPtr synthesizeClip(std::string_view name, int sampleRate = 48000);

}  // namespace engine
