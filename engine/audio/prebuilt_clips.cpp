// Prebuilt copies of synthesised clips; see prebuilt_clips.h.
#include "engine/audio/prebuilt_clips.h"

#include <algorithm>
#include <cstdlib>

#include <SDL.h>

#include "engine/audio/detail/vorbis_stream.h"
#include "engine/audio/synth.h"
#include "engine/log/log.h"

#ifndef PUTT_CLIPS_FROM_BINDIR
// Relative to the program's own folder, not the working directory; a build can define another
// path.
#define PUTT_CLIPS_FROM_BINDIR "../share/putt/clips"
#endif

namespace engine {

// An installed game finds the copies shipped beside its content, share/putt/clips, from its
// own folder (so a moved tree still finds them); a build tree has none there.
static const std::filesystem::path& installedClipDir() {
  // Worked out once, at the first call, and kept: a folder that appears later goes unnoticed.
  static const std::filesystem::path dir = [] {
    std::filesystem::path found;
    if (char* base = SDL_GetBasePath()) {
      std::error_code ignored;
      const std::filesystem::path candidate = std::filesystem::path(base) / PUTT_CLIPS_FROM_BINDIR;
      if (std::filesystem::is_directory(candidate, ignored)) found = candidate.lexically_normal();
      // SDL allocates the string, so SDL has to free it.
      SDL_free(base);
    }
    return found;
  }();
  return dir;
}

std::filesystem::path prebuiltClipDir() {
  // The environment wins over the installed and built-in folders. An empty value counts as unset;
  // any other is taken without checking that the folder exists.
  if (const char* dir = std::getenv("PUTT_PREBUILT_CLIPS"); dir && *dir) return dir;
  if (!installedClipDir().empty()) return installedClipDir();
#ifdef PUTT_PREBUILT_CLIP_DIR
  return PUTT_PREBUILT_CLIP_DIR;
#else
  return {};
#endif
}

std::filesystem::path prebuiltClipFile(const std::filesystem::path& dir, std::string_view name, int sampleRate) {
  return dir / (std::string(name) + "@" + std::to_string(sampleRate) + ".ogg");
}

// Null has two meanings, told apart by `error`: empty when there is simply no copy, filled when a
// file was found but refused.
AudioClipPtr readPrebuiltClip(const std::filesystem::path& dir, std::string_view name, int sampleRate,
                              std::string& error) {
  error.clear();
  if (dir.empty()) return nullptr;
  const std::filesystem::path file = prebuiltClipFile(dir, name, sampleRate);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return nullptr;
  auto stream = detail::VorbisStream::open(file, error);
  if (!stream) return nullptr;
  // Without this check a misnamed file would give the caller a clip at another rate than it asked
  // for.
  if (stream->sampleRate() != sampleRate) {
    error = file.string() + ": holds " + std::to_string(stream->sampleRate()) + " Hz, not the " +
            std::to_string(sampleRate) + " Hz its name says";
    return nullptr;
  }
  return std::make_shared<AudioClip>(std::string(name), std::move(stream));
}

AudioClipPtr synthesizeOrPrebuilt(std::string_view name, int sampleRate) {
  // The clamped rate picks the file as well as the synthesis, so a request for 4000 looks for the
  // 8000 copy.
  const int rate = std::clamp(sampleRate, 8000, 192000);
  std::string error;
  if (AudioClipPtr copy = readPrebuiltClip(prebuiltClipDir(), name, rate, error)) return copy;
  // A merely absent copy stays out of the log; either way the caller gets the synthesised clip.
  if (!error.empty()) Log::error("prebuilt music refused, synthesising it instead: " + error);
  return synthesizeClip(name, rate);
}

}  // namespace engine
