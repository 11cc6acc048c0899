// Synthesised clips read from copies the build wrote, instead of synthesised at every start.
//
// The music loops take about a tenth of a second each to synthesise. The build runs
// putt-prebuild-clips once (again whenever the synthesiser changes), which writes each loop as
// raw float samples into a folder beside the binaries; synthesizeOrPrebuilt() opens such a copy
// when it is there for the same name and rate, and synthesises otherwise. The copies hold the
// exact samples the synthesiser makes, so a game plays the same either way. A copy is not read
// into memory: its clip streams from the file as it plays (AudioClip::streamed()), which keeps
// the megabytes of a music loop out of the process.
//
// File: "<name>@<rate>.pcm": the 8 bytes "PUTTPCM1", then rate, channels (uint32) and frame
// count (uint64), then frames × channels floats, all little-endian.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/audio/audio.h"

namespace engine {

// The folder of prebuilt clips: $PUTT_PREBUILT_CLIPS when set, else share/putt/clips beside
// an installed program, else the folder the build writes (empty when this build writes none).
std::filesystem::path prebuiltClipDir();

std::filesystem::path prebuiltClipFile(const std::filesystem::path& dir, std::string_view name, int sampleRate);
// Writes `clip` under its name and rate; false with the reason in `error`.
bool writePrebuiltClip(const AudioClip& clip, const std::filesystem::path& dir, std::string& error);
// The copy of `name` at `sampleRate` in `dir`, as a clip streamed from it; null when there is
// none or it is not a whole, well-formed copy.
AudioClipPtr readPrebuiltClip(const std::filesystem::path& dir, std::string_view name, int sampleRate);

// The synthesiser's clip `name` at `sampleRate`: the prebuilt copy when there is one, else
// synthesised now. Null for a name the synthesiser does not know.
AudioClipPtr synthesizeOrPrebuilt(std::string_view name, int sampleRate = 48000);

}  // namespace engine
