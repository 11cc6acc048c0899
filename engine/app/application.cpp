// The main loop; see application.h.
#include "engine/app/application.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/app/game_session.h"
#include "engine/components/input_system.h"
#include "engine/components/render_system.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

std::filesystem::path defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "putt";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "putt";
  return std::filesystem::current_path() / "putt-data";
}

namespace {

// Ends the run when the options' frame or time budget is spent.
struct RunBudget {
  std::optional<long long> frames;
  std::optional<double> seconds;
  bool spent(const Time& time) const {
    if (frames && time.frameCount() >= *frames) return true;
    if (seconds && time.unscaledTime() + 1e-9 >= *seconds) return true;
    return false;
  }
};

class FrameClock {
 public:
  FrameClock(std::optional<float> fixedDt, double pace) : m_fixedDt(fixedDt), m_pace(pace) {}
  // Seconds for the next frame: the fixed value, or the time measured since the last frame,
  // waiting first when the target frame rate asks for it.
  float next(int targetFrameRate) {
    using Clock = std::chrono::steady_clock;
#ifdef __EMSCRIPTEN__
    // The browser calls each frame when the display wants one and a wait would only stall the
    // page: frames last what the clock says, or the fixed step.
    (void)targetFrameRate;
    if (m_fixedDt) return *m_fixedDt;
    const auto now = Clock::now();
    const float seconds = std::chrono::duration<float>(now - m_last).count();
    m_last = now;
    return seconds;
#else
    if (m_fixedDt && m_pace > 0.0) {
      m_due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(static_cast<double>(*m_fixedDt) / m_pace));
      const auto now = Clock::now();
      if (now < m_due) std::this_thread::sleep_until(m_due);
      else if (now - m_due > std::chrono::milliseconds(250)) m_due = now;  // fell behind: do not race to catch up
      return *m_fixedDt;
    }
    if (m_fixedDt) return *m_fixedDt;
    if (targetFrameRate > 0) {
      const auto period = std::chrono::duration<double>(1.0 / targetFrameRate);
      const auto due = m_last + std::chrono::duration_cast<Clock::duration>(period);
      if (Clock::now() < due) std::this_thread::sleep_until(due);
    }
    const auto now = Clock::now();
    const float seconds = std::chrono::duration<float>(now - m_last).count();
    m_last = now;
    return seconds;
#endif
  }

 private:
  std::optional<float> m_fixedDt;
  double m_pace = 0.0;
  std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point m_due = m_last;
};

// The frames of one run, one call at a time: a loop on the desktop, the browser's frame
// callback on the web.
class MainLoop {
 public:
  MainLoop(const AppOptions& options, std::unique_ptr<GameSession> session)
      : m_session(std::move(session)),
        m_screenshots(options.screenshots),
        m_budget{options.frames, options.seconds},
        m_clock(options.fixedDt, options.pace) {}

  // Runs one frame; false once the run is over (then exitCode() says how it ended).
  bool frame() {
    Runtime& runtime = m_session->runtime();
    if (runtime.quitRequested() || m_session->input().quitRequestedByPlatform() || m_budget.spent(runtime.time()))
      return false;
    // Without a window nothing paces the frames; run at a display-like rate unless fixed.
    const int headlessRate = 60;
    const int target = runtime.time().targetFrameRate() > 0 ? runtime.time().targetFrameRate() : headlessRate;
    try {
      // A capture due in this frame is taken of the frame it draws.
      const float seconds = m_clock.next(target);
      const double frameEnd = runtime.time().unscaledTime() + static_cast<double>(seconds);
      std::erase_if(m_screenshots, [&](const ScreenshotRequest& shot) {
        if (shot.atSeconds > frameEnd + 1e-9) return false;
        m_session->renderer().requestScreenshot(shot.file.string());
        return true;
      });
      runtime.frame(seconds);
    } catch (const ContentError& failure) {
      Log::error(failure.what());
      m_exitCode = 1;
      return false;
    }
    return true;
  }

  int exitCode() const { return m_exitCode; }

 private:
  std::unique_ptr<GameSession> m_session;
  std::vector<ScreenshotRequest> m_screenshots;
  RunBudget m_budget;
  FrameClock m_clock;
  int m_exitCode = 0;
};

#ifdef __EMSCRIPTEN__
// The browser owns the loop: it calls one frame at each display refresh and the page stays
// responsive in between. main() never returns; the run ends by ending the module.
std::unique_ptr<MainLoop> g_browserLoop;

// Tells the page that the game has drawn its first frame (it then hides the loading screen).
EM_JS(void, putt_first_frame_drawn, (), {
  if (Module.puttFirstFrame) Module.puttFirstFrame();
});

void browserFrame() {
  static bool first = true;
  if (g_browserLoop->frame()) {
    if (first) putt_first_frame_drawn();
    first = false;
    return;
  }
  const int code = g_browserLoop->exitCode();
  emscripten_cancel_main_loop();
  g_browserLoop.reset();
  Log::info("The game has ended");
  emscripten_force_exit(code);
}

[[noreturn]] void runInBrowser(std::unique_ptr<MainLoop> loop) {
  g_browserLoop = std::move(loop);
  emscripten_set_main_loop(browserFrame, 0, true);
  std::abort();  // emscripten_set_main_loop does not return when it simulates an endless loop
}
#endif

}  // namespace

int runApplication(const AppOptions& options) {
  if (options.logFile) {
    std::string error;
    if (!Log::openFile(options.logFile->string(), error)) {
      Log::error(error);
      return 1;
    }
  }

  std::string error;
  std::unique_ptr<GameSession> session = GameSession::create(options, error);
  if (!session) {
    Log::error(error);
    return 1;
  }
  InputScript scriptWaits;  // the `after_scene` lines of the input script, if there is one
  if (options.inputFile) {
    InputScript script;
    if (!InputScript::load(options.inputFile->string(), script, error)) {
      Log::error(error);
      return 1;
    }
    scriptWaits.fileName = script.fileName;
    scriptWaits.sceneWaits = script.sceneWaits;
    session->setScript(std::move(script));
  }

  Runtime& runtime = session->runtime();
  try {
    session->start(options.scene);
  } catch (const ContentError& failure) {
    Log::error(failure.what());
    return 1;
  }
  // The build list is known once the session has started: a section waiting for a scene
  // outside it would wait for ever.
  if (!scriptWaits.checkScenes(runtime.sceneCount(), error)) {
    Log::error(error);
    return 1;
  }

  auto loop = std::make_unique<MainLoop>(options, std::move(session));
#ifdef __EMSCRIPTEN__
  runInBrowser(std::move(loop));
  return 0;  // not reached: the browser runs the frames
#else
  while (loop->frame()) {
  }
  return loop->exitCode();
#endif
}

}  // namespace engine
