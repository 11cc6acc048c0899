// ClipLibrary: content clip references to clips, synthesised or loaded once each.
#include <algorithm>
#include <system_error>

#include "engine/audio/audio.h"
#include "engine/audio/prebuilt_clips.h"
#include "engine/audio/synth.h"

namespace engine {
namespace {

// Turns the reference content gives for a sound into a clip and keeps the clip for the next
// request. get() answers from its map or calls resolve(), which takes a prefixed name to the
// synthesiser and looks for anything else as a file under the content folder, with the synthesiser
// as last resort. resolve() refuses paths that leave the folder as written, and insideContent()
// those that leave it through a link.
constexpr std::string_view SYNTH_PREFIX = "synth:";

bool isFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

// A link inside the content folder must not lead out of it either.
bool ClipLibrary::insideContent(const std::filesystem::path& file) const {
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::weakly_canonical(m_contentDir, ec);
  if (ec) return false;
  const std::filesystem::path real = std::filesystem::weakly_canonical(file, ec);
  if (ec) return false;
  // Compared part by part, not as text, so /game/content2 does not count as inside /game/content.
  const auto [rootEnd, realIt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  return rootEnd == root.end();
}

ClipLibrary::ClipLibrary(std::filesystem::path contentDir, int sampleRate)
    : m_contentDir(std::move(contentDir)), m_sampleRate(sampleRate) {}

ClipLoadResult ClipLibrary::get(const std::string& reference) {
  if (auto it = m_clips.find(reference); it != m_clips.end()) return {it->second, {}};
  ClipLoadResult result = resolve(reference);
  // A failure is not kept, so asking again tries again.
  if (result) m_clips.emplace(reference, result.clip);
  return result;
}

ClipLoadResult ClipLibrary::resolve(const std::string& reference) const {
  const std::string quoted = "audio clip \"" + reference + "\"";
  if (reference.empty()) return {nullptr, "empty audio clip reference"};
  if (reference.starts_with(SYNTH_PREFIX)) {
    const std::string name = reference.substr(SYNTH_PREFIX.size());
    if (AudioClipPtr clip = synthesizeOrPrebuilt(name, m_sampleRate)) return {clip, {}};
    return {nullptr, quoted + ": the synthesiser has no clip named \"" + name + "\""};
  }
  const std::filesystem::path relative(reference);
  // Joining an absolute path to m_contentDir with / would discard m_contentDir.
  if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) {
    return {nullptr, quoted + ": must be a path inside the content folder"};
  }
  for (const auto& part : relative) {
    // Refused anywhere in the path, even in a/../b, which would stay inside.
    if (part == "..") return {nullptr, quoted + ": must not leave the content folder"};
  }
  for (const char* extension : {"", ".wav", ".ogg"}) {
    std::filesystem::path candidate = m_contentDir / relative;
    // Appends rather than replaces: step.v2 is tried as step.v2, step.v2.wav and step.v2.ogg.
    candidate += extension;
    if (isFile(candidate)) {
      if (!insideContent(candidate)) return {nullptr, quoted + ": " + candidate.string() + " leads outside the content folder"};
      ClipLoadResult loaded = loadAudioClip(candidate, reference);
      // The first file that exists decides; if it cannot be loaded, neither the next extension nor
      // the synthesiser is tried.
      if (!loaded) loaded.error = quoted + ": " + loaded.error;
      return loaded;
    }
  }
  if (AudioClipPtr clip = synthesizeOrPrebuilt(relative.filename().string(), m_sampleRate)) return {clip, {}};
  return {nullptr, quoted + ": no file " + (m_contentDir / relative).string() +
                       "[.wav|.ogg] and no synthesised clip of that name"};
}

}  // namespace engine
