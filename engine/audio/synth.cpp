// The installed table of synthesised clips; see synth.h.
#include "engine/audio/synth.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "engine/log/api_misuse.h"

namespace engine {
namespace {

// Read by worker threads that build clips, written when the application installs its table.
std::mutex& tableMutex() {
  // A function-local static is made at its first use, so a table may be installed even while other
  // files' statics are still being initialised.
  static std::mutex mutex;
  return mutex;
}
std::span<const SynthRecipe>& table() {
  static std::span<const SynthRecipe> installed;
  return installed;
}

// Copies the span under the lock and lets go before the caller walks it, so slow builds on several
// threads do not wait for each other. The recipes behind the span must therefore outlive even
// their replacement.
std::span<const SynthRecipe> current() {
  std::lock_guard lock(tableMutex());
  return table();
}

// An empty table passes. A repeated name fails because the second insert() reports nothing
// inserted.
bool wellFormed(std::span<const SynthRecipe> recipes) {
  std::set<std::string_view> names;
  for (const SynthRecipe& recipe : recipes)
    if (recipe.info.name.empty() || !recipe.build || !names.insert(recipe.info.name).second) return false;
  return true;
}

}  // namespace

std::span<const SynthRecipe> installSynthRecipes(std::span<const SynthRecipe> recipes) {
  const std::span<const SynthRecipe> previous = current();
  if (!wellFormed(recipes)) {
    apiMisuse("installSynthRecipes: every recipe needs a name of its own and a build function; table not installed");
    return previous;
  }
  std::lock_guard lock(tableMutex());
  table() = recipes;
  return previous;
}

std::vector<SynthClipInfo> synthClips() {
  std::vector<SynthClipInfo> infos;
  for (const SynthRecipe& recipe : current()) infos.push_back(recipe.info);
  return infos;
}

AudioClipPtr synthesizeClip(std::string_view name, int sampleRate) {
  // The clip can have another rate than asked for: 4000 builds at 8000.
  const int rate = std::clamp(sampleRate, 8000, 192000);
  for (const SynthRecipe& recipe : current())
    if (recipe.info.name == name) return recipe.build(rate);
  return nullptr;
}

}  // namespace engine
