// The game's music loops as recipes: stereo, seamless when looped.
#pragma once

#include "engine/audio/audio.h"

namespace game {

engine::AudioClipPtr menuMusic(int rate);    // calm: four bars of soft pad, bass, plucks and a few bells
engine::AudioClipPtr courseMusic(int rate);  // bright: eight bars of plucks, bell tune, bass and drums

}  // namespace game
