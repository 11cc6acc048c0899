// The game's main loop: sets up the log, the store, the runtime and its systems from the
// command-line options, runs frames until the game or the options say stop, and reports
// content errors as a clean exit with a message.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input.h"

namespace engine {

class Runtime;

struct ScreenshotRequest {
  double atSeconds = 0.0;  // unscaled game time
  std::filesystem::path file;
};

struct AppOptions {
  std::filesystem::path contentDir;    // see findContentDir in content_location.h
  std::filesystem::path dataDir;
  int scene = 0;
  bool headless = false;
  bool offscreen = false;
  std::optional<float> fixedDt;        // seconds of game time per frame
  // With fixedDt: game time runs at most this many times as fast as the clock (0: no limit),
  // so that processes that play together online keep the same pace.
  double pace = 0.0;
  std::optional<double> seconds;       // stop after this much unscaled game time
  std::optional<long long> frames;     // stop after this many frames
  std::optional<std::filesystem::path> inputFile;
  Platform platform = buildPlatform();
  std::optional<std::filesystem::path> logFile;
  std::vector<ScreenshotRequest> screenshots;
  std::string server;                  // HOST:PORT, empty: embedded on demand
  // Mix the audio even where nobody hears it (headless and offscreen runs, or no device), for
  // checks and offline renders of the mix; off, those runs only keep audio time.
  bool mixAudioWithoutDevice = false;
  int windowWidth = 1280;
  int windowHeight = 720;
  // Clips to build beside the first frames of a window or picture run instead of before them
  // (the first scene's music loop, a start a player waits for); headless runs build none early.
  std::vector<std::string> warmClips;
  // Called once the engine's systems are in place, before any scene loads: the game adds its
  // own systems and services here (the room service, say).
  std::function<void(Runtime&)> prepareRuntime;
};

// The data folder when none is given: $XDG_DATA_HOME/putt, else ~/.local/share/putt.
std::filesystem::path defaultDataDir();

// Runs the game; returns the process exit code (0 on a normal end, 1 on a content or start-up
// error, which has been logged).
int runApplication(const AppOptions& options);

}  // namespace engine
