// Prebuilt copies of synthesised clips; see prebuilt_clips.h.
#include "engine/audio/prebuilt_clips.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <SDL.h>

#include "engine/audio/detail/clip_file.h"
#include "engine/audio/synth.h"

#ifndef PUTT_CLIPS_FROM_BINDIR
// Stores rendered clips as files of raw floats and finds them again, so that a sound can be
// streamed instead of synthesised. synthesizeOrPrebuilt() is the entry for playback: it tries
// readPrebuiltClip() in the folder prebuiltClipDir() names and synthesises when no fitting copy is
// there. writePrebuiltClip() makes the copies. Writing and reading share Header and
// prebuiltClipFile(), so a change to the layout or the naming makes existing copies unusable.
#define PUTT_CLIPS_FROM_BINDIR "../share/putt/clips"
#endif

namespace engine {
namespace {

// Header and samples go to disk as they lie in memory, with no byte swapping.
static_assert(std::endian::native == std::endian::little, "prebuilt clips are stored little-endian");

constexpr char MAGIC[8] = {'P', 'U', 'T', 'T', 'P', 'C', 'M', '1'};
// The bound also keeps the byte count in ClipFile::open() from wrapping: 115200000 stereo frames
// are 921600000 bytes.
constexpr std::uint64_t MAX_FRAMES = 192000ull * 600ull;  // ten minutes at the highest rate

struct Header {
  char magic[8];
  std::uint32_t rate;
  std::uint32_t channels;
  std::uint64_t frames;
};
// The struct is the layout on disk: 8 + 4 + 4 + 8 bytes without padding, and the samples start
// right after it.
static_assert(sizeof(Header) == 24);

}  // namespace

// An installed game finds the copies shipped beside its content, share/putt/clips, from its
// own folder (so a moved tree still finds them); a build tree has none there.
static const std::filesystem::path& installedClipDir() {
  // Worked out on the first call and kept, even when nothing was found, so a folder that appears
  // later goes unnoticed.
  static const std::filesystem::path dir = [] {
    std::filesystem::path found;
    if (char* base = SDL_GetBasePath()) {
      std::error_code ignored;
      const std::filesystem::path candidate = std::filesystem::path(base) / PUTT_CLIPS_FROM_BINDIR;
      // Folds a path such as /opt/game/bin/../share/putt/clips into /opt/game/share/putt/clips.
      if (std::filesystem::is_directory(candidate, ignored)) found = candidate.lexically_normal();
      SDL_free(base);
    }
    return found;
  }();
  return dir;
}

// The first that applies wins: the environment variable, which is taken without checking that the
// folder exists, then the installed folder, then the one set at build time. An empty path means
// there is none, and readPrebuiltClip() then finds nothing.
std::filesystem::path prebuiltClipDir() {
  if (const char* dir = std::getenv("PUTT_PREBUILT_CLIPS"); dir && *dir) return dir;
  if (!installedClipDir().empty()) return installedClipDir();
#ifdef PUTT_PREBUILT_CLIP_DIR
  return PUTT_PREBUILT_CLIP_DIR;
#else
  return {};
#endif
}

std::filesystem::path prebuiltClipFile(const std::filesystem::path& dir, std::string_view name, int sampleRate) {
  return dir / (std::string(name) + "@" + std::to_string(sampleRate) + ".pcm");
}

bool writePrebuiltClip(const AudioClip& clip, const std::filesystem::path& dir, std::string& error) {
  const std::filesystem::path file = prebuiltClipFile(dir, clip.name(), clip.sampleRate());
  // Written beside and renamed into place, so a reader never sees half a file.
  const std::filesystem::path partial = file.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    Header header{};
    std::memcpy(header.magic, MAGIC, sizeof MAGIC);
    header.rate = static_cast<std::uint32_t>(clip.sampleRate());
    header.channels = static_cast<std::uint32_t>(clip.channels());
    header.frames = clip.frameCount();
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    const std::vector<float> read = clip.streamed() ? clip.allSamples() : std::vector<float>{};
    const std::vector<float>& samples = clip.streamed() ? read : clip.samples();
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    // Flushing brings out a late write error here, before the rename could put a short file in
    // place. The end of this scope closes the stream, so the rename acts on a finished file.
    if (!out.flush()) {
      error = "cannot write " + partial.string();
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(partial, file, ec);
  if (ec) {
    error = "cannot move " + partial.string() + " to " + file.string() + ": " + ec.message();
    return false;
  }
  return true;
}

AudioClipPtr readPrebuiltClip(const std::filesystem::path& dir, std::string_view name, int sampleRate) {
  if (dir.empty()) return nullptr;
  const std::filesystem::path file = prebuiltClipFile(dir, name, sampleRate);
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  Header header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return nullptr;
  // The rate in the header must agree with the one asked for, even though the file name carries it
  // too; a copy under the wrong name would otherwise play at the wrong pitch.
  if (std::memcmp(header.magic, MAGIC, sizeof MAGIC) != 0 || header.rate != static_cast<std::uint32_t>(sampleRate) ||
      (header.channels != 1 && header.channels != 2) || header.frames == 0 || header.frames > MAX_FRAMES)
    return nullptr;
  // The samples stay in the file and are read as they play; the file must be exactly as long
  // as its header says.
  std::string error;
  // The reason in error goes no further: to the caller a copy that does not fit is the same as
  // none.
  auto frames = detail::ClipFile::open(file, sizeof header, static_cast<int>(header.channels),
                                       static_cast<std::size_t>(header.frames), error);
  if (!frames) return nullptr;
  return std::make_shared<AudioClip>(std::string(name), sampleRate, std::move(frames));
}

AudioClipPtr synthesizeOrPrebuilt(std::string_view name, int sampleRate) {
  // Clamped before the lookup so that the file name, the header check and the synthesiser use one
  // rate: a request for 4000 Hz looks for the copy at 8000.
  const int rate = std::clamp(sampleRate, 8000, 192000);
  if (AudioClipPtr copy = readPrebuiltClip(prebuiltClipDir(), name, rate)) return copy;
  return synthesizeClip(name, rate);
}

}  // namespace engine
