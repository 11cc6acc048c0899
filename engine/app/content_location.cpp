// Run-time lookup of the content folder; see content_location.h.
#include "engine/app/content_location.h"

#include <SDL.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#ifndef PUTT_CONTENT_FROM_BINDIR
// Relative to the executable's folder, so a program in /opt/x/bin looks in /opt/x/share/putt; a
// build with another layout can define the macro itself.
#define PUTT_CONTENT_FROM_BINDIR "../share/putt"
#endif

namespace engine {

namespace {

// Builds a short ordered list of folders from a single source and returns the first that holds a
// build list. The process-wide lookup only gathers the environment value and the program's folder;
// the choice itself depends on its arguments and the file system. Each folder carries its origin
// so that a failed lookup can report it.
struct Candidate {
  std::filesystem::path dir;
  std::string why;  // where the folder came from, for the error
};

std::string describe(const std::vector<Candidate>& tried) {
  std::string text;
  for (const Candidate& candidate : tried) {
    if (!text.empty()) text += ", ";
    text += candidate.dir.string() + " (" + candidate.why + ")";
  }
  return text;
}

std::filesystem::path tidy(const std::filesystem::path& dir) {
  std::error_code ignored;
  // Accepts a folder that does not exist; on an error the result is empty and the purely textual
  // clean-up is used instead.
  const std::filesystem::path normal = std::filesystem::weakly_canonical(dir, ignored);
  return normal.empty() ? dir.lexically_normal() : normal;
}

}  // namespace

bool holdsContent(const std::filesystem::path& dir) {
  // With an error code, a missing or unreadable folder counts as holding nothing instead of
  // throwing.
  std::error_code ignored;
  return std::filesystem::is_regular_file(dir / "build.json", ignored);
}

std::optional<std::filesystem::path> locateContent(const std::optional<std::filesystem::path>& given,
                                                   const char* fromEnv,
                                                   const std::filesystem::path& executableDir,
                                                   std::string& error) {
  std::vector<Candidate> candidates;
  // An empty value counts as not given and falls through to the environment.
  if (given && !given->empty()) {
    candidates.push_back({*given, "--content-dir"});
  } else if (fromEnv && *fromEnv) {
    candidates.push_back({fromEnv, "PUTT_CONTENT_DIR"});
  } else if (!executableDir.empty()) {
    // Installed: bin/putt beside share/putt. Build tree: apps/putt/putt, tools/solver/putt-solve
    // and the like, two levels under the build folder's share/putt.
    candidates.push_back({tidy(executableDir / PUTT_CONTENT_FROM_BINDIR), "installed beside the program"});
    // From build/apps/putt this gives build/share/putt; it comes second, so an installed folder
    // wins.
    candidates.push_back({tidy(executableDir / ".." / ".." / "share" / "putt"), "build tree of the program"});
  }
  for (const Candidate& candidate : candidates)
    if (holdsContent(candidate.dir)) return candidate.dir;

  if (candidates.empty())
    error = "cannot find the game's content: the program's folder is unknown; "
            "name the content folder with --content-dir or PUTT_CONTENT_DIR";
  else
    error = "cannot find the game's content (a folder with build.json); tried: " + describe(candidates);
  return std::nullopt;
}

std::filesystem::path executableDir() {
  char* base = SDL_GetBasePath();
  if (!base) return {};
  std::filesystem::path dir(base);
  // SDL allocated the string, and the path has its own copy by now.
  SDL_free(base);
  return dir;
}

std::optional<std::filesystem::path> findContentDir(const std::optional<std::filesystem::path>& given,
                                                    std::string& error) {
  return locateContent(given, std::getenv("PUTT_CONTENT_DIR"), executableDir(), error);
}

}  // namespace engine
