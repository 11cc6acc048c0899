// The course's costs, as a player's machine would see them:
//   - start: from nothing to the first drawn frame of a hole (device, content, scene);
//   - the heaviest hole (the slowest to draw: every hole's aim view is timed first) drawn
//     offscreen at 1280x720 while its replay plays: median and 95th percentile frame time,
//     frames per second, peak memory of the process;
//   - all replays played headless as fast as possible: how many times faster than real time.
// Run with LP_NUM_THREADS=2 and the process on two cores (bench/course/run.sh does both).
//
// With "--window SECONDS" it measures a real window instead (an X server must be running,
// bench/course/window.sh starts one): start to the first presented frame, then the heaviest
// hole's aim view with vsync off for SECONDS of wall time, frames per second. With
// "--offscreen-aim SECONDS" the same aim view is drawn offscreen (no X server needed). With
// "--headless ROUNDS" only the headless replays run, ROUNDS times over, and the medians of the
// rounds are reported (the figure to profile and to compare builds by).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "game/presentation/aim_camera.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float FRAME = 0.0166667f;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int g_quality = 1;  // the game's default level, "Medium"

enum class Display { Headless, Offscreen, Window };

std::unique_ptr<engine::GameSession> session(const std::filesystem::path& content, Display display,
                                             int scene, const std::filesystem::path& input) {
  engine::AppOptions options;
  options.contentDir = content;
  options.headless = display == Display::Headless;
  options.offscreen = display == Display::Offscreen;
  options.scene = scene;
  std::string error;
  auto game = engine::GameSession::create(options, error);
  if (!game) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return nullptr;
  }
  game->store().setString("Mode", "SinglePlayer");
  game->renderer().device().setQualityLevel(g_quality);
  game->renderer().device().setVsync(false);
  engine::InputScript script;
  if (!input.empty() && engine::InputScript::load(input.string(), script, error)) game->setScript(std::move(script));
  game->start(scene);
  return game;
}

bool won(engine::Runtime& runtime) {
  auto* manager = runtime.scene().findObjectOfType<game::NetworkManager>();
  return manager && manager->placedBall() && manager->placedBall()->hasWon();
}

// The ball waits to be aimed and the camera has flown in behind it.
bool aiming(engine::Runtime& runtime) {
  auto* manager = runtime.scene().findObjectOfType<game::NetworkManager>();
  const game::BallScript* ball = manager ? manager->placedBall() : nullptr;
  const auto* camera = runtime.scene().findObjectOfType<game::AimCamera>();
  return ball && ball->mode() == game::BallMode::AIM && camera && camera->flyInDone();
}

std::filesystem::path replay(const std::filesystem::path& content, int scene) {
  char name[32];
  std::snprintf(name, sizeof name, "input/hole_%02d.txt", scene - 1);
  return content / name;
}

// What is resident now, as the kernel splits it: private memory (the heap, the driver's
// buffers and compiled shaders), mapped files (libraries, the program) and shared memory (the
// image of the window handed to the X server).
std::string residentSplit() {
  std::ifstream status("/proc/self/status");
  double anon = 0.0, files = 0.0, shared = 0.0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("RssAnon:", 0) == 0) anon = std::atof(line.c_str() + 8) / 1024.0;
    if (line.rfind("RssFile:", 0) == 0) files = std::atof(line.c_str() + 8) / 1024.0;
    if (line.rfind("RssShmem:", 0) == 0) shared = std::atof(line.c_str() + 9) / 1024.0;
  }
  char text[128];
  std::snprintf(text, sizeof text, "%.1f anonymous, %.1f files, %.1f shared", anon, files, shared);
  return text;
}

// The process's high-water mark of resident memory as /proc shows it (VmHWM), the figure the
// window benchmark reads for the peer too; getrusage's maximum is updated lazily by the
// kernel and can lag it by a few megabytes.
double peakMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The hole that takes longest to draw: every hole's aim view (Start clicked, the fly-in over,
// reached with long frames, then a second of frames left untimed) drawn offscreen, RANK_FRAMES
// frames each; the hole whose fastest frame is slowest. The fastest frame is what drawing the
// hole costs when nothing else on the machine gets in its way (the others only add to it),
// so a busy machine still ranks the holes alike. The three slowest are printed, so that a
// close call shows.
constexpr int RANK_FRAMES = 30;

int heaviestToDraw(const std::filesystem::path& content, int sceneCount) {
  const std::filesystem::path start = std::filesystem::temp_directory_path() / ("course_bench_rank_" + std::to_string(getpid()) + ".txt");
  std::ofstream(start) << "0.50 click \"Start\"\n";
  std::vector<std::pair<double, int>> ranked;  // fastest frame's ms, scene
  for (int scene = 2; scene < sceneCount; ++scene) {
    auto game = session(content, Display::Offscreen, scene, start);
    if (!game) break;
    for (int i = 0; i < 100 && !aiming(game->runtime()); ++i) game->runtime().frame(0.1f);
    for (int i = 0; i < 60; ++i) game->runtime().frame(FRAME);  // the first second after the jump is slower
    std::vector<double> frames;
    for (int i = 0; i < RANK_FRAMES; ++i) {
      const auto at = Clock::now();
      game->runtime().frame(FRAME);
      frames.push_back(seconds(Clock::now() - at) * 1000.0);
    }
    ranked.emplace_back(*std::min_element(frames.begin(), frames.end()), scene);
  }
  std::filesystem::remove(start);
  if (ranked.size() != static_cast<std::size_t>(sceneCount - 2)) return 0;
  std::sort(ranked.rbegin(), ranked.rend());
  std::printf("slowest to draw (aim view, fastest of %d frames):", RANK_FRAMES);
  for (std::size_t i = 0; i < ranked.size() && i < 3; ++i)
    std::printf(" hole %d %.2f ms%s", ranked[i].second - 1, ranked[i].first, i + 1 < 3 ? "," : "");
  std::printf("\n");
  return ranked.front().second;
}

// The ranking loads every hole, so it runs in a child process of its own: the peak memory
// measured afterwards is the heaviest hole's alone. Returns 0 when the ranking failed.
int heaviestInAChild(const std::filesystem::path& content, int sceneCount) {
  int channel[2];
  if (pipe(channel) != 0) return 0;
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return 0;
  if (child == 0) {
    close(channel[0]);
    const int scene = heaviestToDraw(content, sceneCount);
    std::fflush(stdout);
    const bool sent = write(channel[1], &scene, sizeof scene) == static_cast<ssize_t>(sizeof scene);
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  int scene = 0;
  if (read(channel[0], &scene, sizeof scene) != static_cast<ssize_t>(sizeof scene)) scene = 0;
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? scene : 0;
}

// The heaviest hole in a real window: the aim view (Start clicked, the fly-in over) drawn as
// fast as the window takes frames.
int measureWindow(const std::filesystem::path& content, int heaviest, double span, Display display) {
  const auto startBegin = Clock::now();
  const std::filesystem::path start = std::filesystem::temp_directory_path() / ("course_bench_start_" + std::to_string(getpid()) + ".txt");
  std::ofstream(start) << "0.50 click \"Start\"\n";
  auto game = session(content, display, heaviest, start);
  std::filesystem::remove(start);
  if (!game) return 1;
  game->runtime().frame(FRAME);
  const double startSeconds = seconds(Clock::now() - startBegin);
  while (game->runtime().time().unscaledTime() < 3.0) game->runtime().frame(FRAME);

  std::vector<double> frames;
  const auto begin = Clock::now();
  while (seconds(Clock::now() - begin) < span) {
    const auto at = Clock::now();
    game->runtime().frame(FRAME);
    frames.push_back(seconds(Clock::now() - at) * 1000.0);
  }
  const double wall = seconds(Clock::now() - begin);
  const auto& stats = game->renderer().device().lastFrameStats();
  std::sort(frames.begin(), frames.end());
  std::printf("heaviest hole: scene %d (hole %d), quality level %d, window %dx%d\n", heaviest, heaviest - 1, g_quality,
              game->renderer().device().size().x, game->renderer().device().size().y);
  std::printf("window start to first frame: %.3f s\n", startSeconds);
  std::printf("window aim view: %zu frames in %.1f s: %.1f fps, median frame %.2f ms, %d draw calls, %d items, %d triangles\n",
              frames.size(), wall, static_cast<double>(frames.size()) / wall, frames[frames.size() / 2], stats.drawCalls,
              stats.instances, stats.triangles);
  std::printf("window peak memory: %.1f MB (resident at the end: %s)\n", peakMegabytes(), residentSplit().c_str());
  return 0;
}

// Every replay headless, as fast as it goes, timed with and without the start of each hole
// (session, content, scene load).
struct HeadlessRound {
  double simulated = 0.0;  // game seconds played, all holes
  double wall = 0.0;       // wall seconds, starts included
  double playing = 0.0;    // wall seconds in frames only
  int finished = 0;        // holes whose replay ended in the cup
  bool error = false;
};

HeadlessRound playAllHeadless(const std::filesystem::path& content, int sceneCount) {
  HeadlessRound round;
  const auto begin = Clock::now();
  for (int scene = 2; scene < sceneCount; ++scene) {
    auto game = session(content, Display::Headless, scene, replay(content, scene));
    if (!game) {
      round.error = true;
      return round;
    }
    const auto playBegin = Clock::now();
    while (!won(game->runtime()) && game->runtime().time().unscaledTime() < 120.0) game->runtime().frame(FRAME);
    round.playing += seconds(Clock::now() - playBegin);
    round.simulated += game->runtime().time().unscaledTime();
    round.finished += won(game->runtime()) ? 1 : 0;
  }
  round.wall = seconds(Clock::now() - begin);
  return round;
}

void printHeadless(const HeadlessRound& round, int sceneCount) {
  std::printf("all replays headless: %d of %d holes in the cup, %.1f s of play in %.2f s: %.0fx real time\n",
              round.finished, sceneCount - 2, round.simulated, round.wall, round.simulated / round.wall);
  std::printf("headless in play (without each hole's start): %.2f s: %.0fx real time\n", round.playing,
              round.simulated / round.playing);
}

// "--headless ROUNDS": the headless replays only, several rounds, each round's figures and the
// medians. Fails when a round leaves a hole out of the cup.
int measureHeadless(const std::filesystem::path& content, int sceneCount, int rounds) {
  std::vector<double> withStarts;
  std::vector<double> inPlay;
  bool allIn = true;
  for (int i = 0; i < rounds; ++i) {
    const HeadlessRound round = playAllHeadless(content, sceneCount);
    if (round.error) return 1;
    std::printf("round %d: %d of %d in the cup, %.1f s of play, %.3f s (%.0fx) with starts, %.3f s (%.0fx) in play\n",
                i + 1, round.finished, sceneCount - 2, round.simulated, round.wall, round.simulated / round.wall,
                round.playing, round.simulated / round.playing);
    allIn = allIn && round.finished == sceneCount - 2;
    withStarts.push_back(round.simulated / round.wall);
    inPlay.push_back(round.simulated / round.playing);
  }
  std::sort(withStarts.begin(), withStarts.end());
  std::sort(inPlay.begin(), inPlay.end());
  std::printf("headless, median of %d rounds: %.0fx real time with each hole's start, %.0fx in play (range %.0f-%.0fx)\n",
              rounds, withStarts[withStarts.size() / 2], inPlay[inPlay.size() / 2], inPlay.front(), inPlay.back());
  return allIn ? 0 : 1;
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
  const std::string mode = argc > 4 ? argv[3] : "";
  const double windowSeconds = mode == "--window" || mode == "--offscreen-aim" ? std::atof(argv[4]) : 0.0;
  const int headlessRounds = mode == "--headless" ? std::max(1, std::atoi(argv[4])) : 0;
  engine::Log::setConsoleEnabled(false);
  std::ifstream buildFile(content / "build.json");
  const int sceneCount = static_cast<int>(nlohmann::json::parse(buildFile)["scenes"].size());

  if (headlessRounds > 0) return measureHeadless(content, sceneCount, headlessRounds);
  const int heaviest = heaviestInAChild(content, sceneCount);
  if (heaviest == 0) return 1;
  if (windowSeconds > 0.0) {
    return measureWindow(content, heaviest, windowSeconds, mode == "--window" ? Display::Window : Display::Offscreen);
  }

  // Start to the first frame.
  const auto startBegin = Clock::now();
  auto first = session(content, Display::Offscreen, heaviest, {});
  if (!first) return 1;
  first->runtime().frame(FRAME);
  const double startSeconds = seconds(Clock::now() - startBegin);
  first.reset();

  // The heaviest hole drawn while its replay plays.
  auto drawn = session(content, Display::Offscreen, heaviest, replay(content, heaviest));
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
  const double drawnPeak = peakMegabytes();

  const HeadlessRound round = playAllHeadless(content, sceneCount);
  if (round.error) return 1;

  std::printf("heaviest hole: scene %d (hole %d), quality level %d\n", heaviest, heaviest - 1, g_quality);
  std::printf("start to first frame: %.3f s\n", startSeconds);
  std::printf("frame time at 1280x720: median %.2f ms (%.1f fps), 95th percentile %.2f ms, %zu frames\n",
              median, 1000.0 / median, p95, frames.size());
  std::printf("peak memory: %.1f MB\n", drawnPeak);
  printHeadless(round, sceneCount);
  return 0;
}
