// The music loops of the synthesiser (internal to engine/audio): stereo, seamless when looped.
#pragma once

#include "engine/audio/audio.h"

namespace engine::synth {

AudioClipPtr menuMusic(int rate);    // calm: four bars of soft pad, bass, plucks and a few bells
AudioClipPtr courseMusic(int rate);  // bright: eight bars of plucks, bell tune, bass and drums

}  // namespace engine::synth
