// Where the game's content folder is, decided at run time: the folder the user names, else
// $PUTT_CONTENT_DIR, else share/putt beside the executable (the installed layout, and the build
// tree, which mirrors it). A folder holds content when it has the build list, build.json.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// True when `dir` holds a build list.
bool holdsContent(const std::filesystem::path& dir);

// The lookup itself, with its inputs spelled out: `given` is the --content-dir value, `fromEnv`
// the environment's value (null or empty when unset), `executableDir` the folder of the running
// program (empty when unknown). A folder the user chose is the only one tried, so a wrong one is
// reported instead of quietly replaced. On failure returns nothing and `error` names every
// folder tried.
std::optional<std::filesystem::path> locateContent(const std::optional<std::filesystem::path>& given,
                                                   const char* fromEnv,
                                                   const std::filesystem::path& executableDir,
                                                   std::string& error);

// The same for this process: reads $PUTT_CONTENT_DIR and the executable's folder.
std::optional<std::filesystem::path> findContentDir(const std::optional<std::filesystem::path>& given,
                                                    std::string& error);

// The folder of the running executable, or an empty path when the platform cannot tell.
std::filesystem::path executableDir();

}  // namespace engine
