// putt: the game. Parses the command line and hands over to the engine's main loop.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/app/application.h"
#include "engine/app/content_location.h"
#include "engine/core/runtime.h"
#include "game/assets/sounds.h"
#include "game/frontend/display_settings.h"
#include "game/frontend/key_settings.h"
#include "game/game_info.h"
#include "game/online/room_service.h"
#include "engine/log/log.h"
#include "cli_checks.h"

namespace {

// "S:FILE" -> a screenshot request at S seconds.
bool parseScreenshot(const std::string& text, engine::ScreenshotRequest& out, std::string& error) {
  // The first colon splits the text, so the file name may hold colons itself: "2.5:a:b.png" is 2.5
  // seconds and the file "a:b.png".
  const auto colon = text.find(':');
  // Refuses a text without a colon, with nothing before it (":a.png") or with nothing after it
  // ("2:").
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
    error = "--screenshot-at expects SECONDS:FILE, got \"" + text + "\"";
    return false;
  }
  try {
    std::size_t used = 0;
    out.atSeconds = std::stod(text.substr(0, colon), &used);
    // stod stops quietly at the first character it can't use, so the whole part before the colon
    // must have been consumed: "2x:a.png" has used 1 but colon 2. It also accepts "nan" and "inf",
    // which isfinite turns away. The throw joins these cases with stod's own exceptions, so all of
    // them give the one message below.
    if (used != colon || !std::isfinite(out.atSeconds) || out.atSeconds < 0)
      throw std::invalid_argument("bad");
  } catch (const std::exception&) {
    error = "--screenshot-at: \"" + text.substr(0, colon) + "\" is not a number of seconds";
    return false;
  }
  out.file = text.substr(colon + 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Putt: mini-golf in 3D"};
  cli.set_version_flag("--version", std::string("putt ") + PUTT_VERSION);
  engine::AppOptions options;
  // Set before the options are bound: add_option writes to the variable only when the option is
  // given, so this value stands without --data-dir.
  options.dataDir = engine::defaultDataDir();

  // Starts as the name of the default platform, so parsePlatform() below can run the same way
  // whether or not --platform was given.
  std::string platform(engine::platformName(options.platform));
  std::string logFile, inputFile, contentDir;
  std::vector<std::string> screenshots;
  float fixedDt = 0.0f;
  double seconds = 0.0;
  long long frames = 0;

  cli.add_option("--data-dir", options.dataDir, "Folder of the saved data and screenshots");
  cli.add_option("--content-dir", contentDir, "Folder of the game's content (default: $PUTT_CONTENT_DIR, else share/putt beside the program)");
  cli.add_option("--scene", options.scene, "Start in this scene instead of 0")->check(CLI::NonNegativeNumber);
  cli.add_flag("--headless", options.headless, "No window, no audio device");
  cli.add_flag("--offscreen", options.offscreen, "Render without a visible window");
  // The Option pointer is kept to ask after parsing whether the option was given, which the value
  // alone can't tell.
  auto* fixedOption = cli.add_option("--fixed-dt", fixedDt, "Every frame lasts this many seconds")
                          ->check(putt_cli::frameSeconds());
  cli.add_option("--pace", options.pace, "With --fixed-dt: game time at most this many times the clock's")
      ->check(CLI::NonNegativeNumber);
  auto* secondsOption = cli.add_option("--seconds", seconds, "Quit after this much game time")
                            ->check(putt_cli::finiteNumber(true));
  auto* framesOption = cli.add_option("--frames", frames, "Quit after this many frames")
                           ->check(CLI::NonNegativeNumber);
  auto* inputOption = cli.add_option("--input", inputFile, "Replay a timeline of input");
  cli.add_option("--platform", platform, "desktop, android or iphone");
  auto* logOption = cli.add_option("--log", logFile, "Write the engine log to this file");
  cli.add_option("--screenshot-at", screenshots, "SECONDS:FILE, capture the screen then");
  cli.add_option("--server", options.server, "HOST:PORT (or ws://HOST:PORT, by WebSocket) of the room server for online play")
      ->check(putt_cli::hostPort());
  auto* widthOption = cli.add_option("--width", options.windowWidth, "Window width (default: the size it had last time)")
                          ->check(CLI::PositiveNumber);
  auto* heightOption = cli.add_option("--height", options.windowHeight, "Window height")->check(CLI::PositiveNumber);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here too, with 0; any fault in the options is a usage error, 2.
    return cli.exit(e) == 0 ? 0 : 2;
  }

  // An Option tests true when it appeared on the command line. So "--seconds 0" is passed on as a
  // real 0, while without the option the field in options keeps its own default.
  if (*fixedOption) options.fixedDt = fixedDt;
  if (*secondsOption) options.seconds = seconds;
  if (*framesOption) options.frames = frames;
  if (*inputOption) options.inputFile = inputFile;
  if (*logOption) options.logFile = logFile;
  std::string error;
  // An empty contentDir means no folder was named, and goes in as nullopt rather than as an empty
  // path. Failing to find the content exits with 1, apart from the 2 used for faults in the
  // options.
  const auto content = engine::findContentDir(
      contentDir.empty() ? std::nullopt : std::optional<std::filesystem::path>(contentDir), error);
  if (!content) {
    std::fprintf(stderr, "putt: %s\n", error.c_str());
    return 1;
  }
  options.contentDir = *content;
  if (!engine::parsePlatform(platform, options.platform, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  // --screenshot-at has no check of its own in the parser, so its values are taken apart here, in
  // the order given. The first bad one ends the program with 2 before anything is started.
  for (const std::string& text : screenshots) {
    engine::ScreenshotRequest request;
    if (!parseScreenshot(text, request, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    options.screenshots.push_back(request);
  }
  // The first scene's music loop (the menu's, or the course's when starting on a hole).
  options.warmClips = {options.scene >= game::SCENE_FIRST_HOLE ? game::COURSE_MUSIC_CLIP : game::MENU_MUSIC_CLIP};
  const std::string server = options.server;
  // Either option alone counts as a size given, so "--width 800" without --height makes it true.
  const bool sizeGiven = *widthOption || *heightOption;
  // The server text and the flag are captured by value, so the callback holds its own copies and
  // doesn't depend on main's locals or on options, the object it is stored in.
  options.prepareRuntime = [server, sizeGiven](engine::Runtime& runtime) {
    runtime.addSystem(std::make_unique<game::RoomService>(server));
    runtime.addSystem(std::make_unique<game::DisplaySettings>(sizeGiven));
    runtime.addSystem(std::make_unique<game::KeySettings>());
  };
  // The exit code from here on is whatever the engine's main loop returns.
  return engine::runApplication(options);
}
