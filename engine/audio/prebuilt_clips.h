// Synthesised clips read from compressed copies the build wrote, instead of synthesised at
// every start.
//
// The music loops take about a tenth of a second each to synthesise. The build runs
// putt-prebuild-clips once (again whenever the synthesiser changes), which encodes each loop as
// Ogg Vorbis into a folder beside the binaries (a few hundred kilobytes a loop instead of the
// megabytes of its samples, so the package and a browser's download stay small);
// synthesizeOrPrebuilt() opens such a copy when it is there for the same name and rate, and
// synthesises otherwise. The copy stays compressed in memory and is decoded as it plays
// (AudioClip::streamed()). Vorbis is lossy: the copy sounds as the synthesiser's loop does, it
// is not the same samples. A copy that is cut short or damaged is refused with a log line
// naming the file, and the loop is synthesised instead.
//
// File: "<name>@<rate>.ogg", one Ogg Vorbis stream at that rate.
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

// The copy of `name` at `sampleRate` in `dir`, as a clip decoded as it plays. Null when there is
// none; null with the reason, naming the file, in `error` when there is one that cannot be used
// (damaged, cut short, another rate).
AudioClipPtr readPrebuiltClip(const std::filesystem::path& dir, std::string_view name, int sampleRate,
                              std::string& error);

// The synthesiser's clip `name` at `sampleRate`: the prebuilt copy when there is one, else
// synthesised now (a copy that cannot be used is logged). Null for a name the synthesiser does
// not know.
AudioClipPtr synthesizeOrPrebuilt(std::string_view name, int sampleRate = 48000);

}  // namespace engine
