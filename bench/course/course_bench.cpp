// The course's costs, as a player's machine would see them:
//   - start: from nothing to the first drawn frame of a hole (device, content, scene);
//   - the heaviest hole drawn offscreen at 1280x720 while its replay plays: median and 95th
//     percentile frame time, frames per second, peak memory of the process;
//   - all replays played headless as fast as possible: how many times faster than real time.
// Run with LP_NUM_THREADS=2 and the process on two cores (bench/course/run.sh does both).
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/content_location.h"
#include "engine/app/game_session.h"
#include "engine/components/render_system.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/store/store.h"
#include "game/ball/ball_script.h"
#include "game/online/network_manager.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float FRAME = 0.0166667f;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int g_quality = 1;  // the game's default level, "Medium"

std::unique_ptr<engine::GameSession> session(const std::filesystem::path& content, bool headless,
                                             int scene, const std::filesystem::path& input) {
  engine::AppOptions options;
  options.contentDir = content;
  options.headless = headless;
  options.offscreen = !headless;
  options.scene = scene;
  std::string error;
  auto game = engine::GameSession::create(options, error);
  if (!game) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return nullptr;
  }
  game->store().setString("Mode", "SinglePlayer");
  game->renderer().device().setQualityLevel(g_quality);
  engine::InputScript script;
  if (!input.empty() && engine::InputScript::load(input.string(), script, error)) game->setScript(std::move(script));
  game->start(scene);
  return game;
}

bool won(engine::Runtime& runtime) {
  auto* manager = runtime.scene().findObjectOfType<game::NetworkManager>();
  return manager && manager->placedBall() && manager->placedBall()->hasWon();
}

std::filesystem::path replay(const std::filesystem::path& content, int scene) {
  char name[32];
  std::snprintf(name, sizeof name, "input/hole_%02d.txt", scene - 1);
  return content / name;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto found = engine::findContentDir(
      argc > 1 ? std::optional<std::filesystem::path>(argv[1]) : std::nullopt, error);
  if (!found) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::filesystem::path content = *found;
  if (argc > 2) g_quality = std::atoi(argv[2]);  // quality level index: 0 Low, 1 Medium, 2 High
  engine::Log::setConsoleEnabled(false);
  std::ifstream buildFile(content / "build.json");
  const int sceneCount = static_cast<int>(nlohmann::json::parse(buildFile)["scenes"].size());

  // The heaviest hole: the scene file with the most objects.
  int heaviest = 2;
  std::size_t most = 0;
  for (int scene = 2; scene < sceneCount; ++scene) {
    char name[40];
    std::snprintf(name, sizeof name, "scenes/hole_%02d.json", scene - 1);
    const auto size = std::filesystem::file_size(content / name);
    if (size > most) most = size, heaviest = scene;
  }

  // Start to the first frame.
  const auto startBegin = Clock::now();
  auto first = session(content, false, heaviest, {});
  if (!first) return 1;
  first->runtime().frame(FRAME);
  const double startSeconds = seconds(Clock::now() - startBegin);
  first.reset();

  // The heaviest hole drawn while its replay plays.
  auto drawn = session(content, false, heaviest, replay(content, heaviest));
  if (!drawn) return 1;
  std::vector<double> frames;
  for (int i = 0; i < 1200 && !won(drawn->runtime()); ++i) {
    const auto begin = Clock::now();
    drawn->runtime().frame(FRAME);
    frames.push_back(seconds(Clock::now() - begin) * 1000.0);
  }
  drawn.reset();
  std::sort(frames.begin(), frames.end());
  const double median = frames[frames.size() / 2];
  const double p95 = frames[frames.size() * 95 / 100];
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);

  // Every replay headless, as fast as it goes.
  double simulated = 0.0;
  const auto simBegin = Clock::now();
  int finished = 0;
  for (int scene = 2; scene < sceneCount; ++scene) {
    auto game = session(content, true, scene, replay(content, scene));
    if (!game) return 1;
    while (!won(game->runtime()) && game->runtime().time().unscaledTime() < 120.0) game->runtime().frame(FRAME);
    simulated += game->runtime().time().unscaledTime();
    finished += won(game->runtime()) ? 1 : 0;
  }
  const double wall = seconds(Clock::now() - simBegin);

  std::printf("heaviest hole: scene %d (hole %d), quality level %d\n", heaviest, heaviest - 1, g_quality);
  std::printf("start to first frame: %.3f s\n", startSeconds);
  std::printf("frame time at 1280x720: median %.2f ms (%.1f fps), 95th percentile %.2f ms, %zu frames\n",
              median, 1000.0 / median, p95, frames.size());
  std::printf("peak memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::printf("all replays headless: %d of %d holes in the cup, %.1f s of play in %.2f s: %.0fx real time\n",
              finished, sceneCount - 2, simulated, wall, simulated / wall);
  return 0;
}
