// Encoding clips as Ogg Vorbis (libvorbisenc), for the build's prebuilt music loops
// (prebuilt_clips.h) and the tests that make copies of their own. Only tools link it: the game
// decodes, it never encodes.
#pragma once

#include <filesystem>
#include <string>

#include "engine/audio/audio.h"

namespace engine {

// The encoder's quality for the music loops, on libvorbis's scale from -0.1 to 1: about
// 90 kbit/s for the stereo loops at 48 kHz (a 16-second loop in 175 KB), 26 dB of signal to
// noise against the synthesiser's samples, with the seam of the loop no worse than the rest.
inline constexpr float PREBUILT_CLIP_QUALITY = 0.3f;

// Writes `clip` as an Ogg Vorbis stream to `file`. The same clip always gives the same bytes (the
// stream's serial number comes from the file's name), so builds are reproducible. Written beside
// and renamed into place, so a reader never sees half a file. False with the reason in `error`.
bool writeVorbisFile(const AudioClip& clip, const std::filesystem::path& file, std::string& error,
                     float quality = PREBUILT_CLIP_QUALITY);

// Writes `clip` under its name and rate in `dir` (prebuiltClipFile()).
bool writePrebuiltClip(const AudioClip& clip, const std::filesystem::path& dir, std::string& error);

}  // namespace engine
