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
  }

 private:
  std::optional<float> m_fixedDt;
  double m_pace = 0.0;
  std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point m_due = m_last;
};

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

  std::vector<ScreenshotRequest> screenshots = options.screenshots;
  const RunBudget budget{options.frames, options.seconds};
  FrameClock clock(options.fixedDt, options.pace);
  // Without a window nothing paces the frames; run at a display-like rate unless fixed.
  const int headlessRate = 60;
  try {
    while (!runtime.quitRequested() && !session->input().quitRequestedByPlatform() &&
           !budget.spent(runtime.time())) {
      const int target = runtime.time().targetFrameRate() > 0 ? runtime.time().targetFrameRate()
                                                              : headlessRate;
      // A capture due in this frame is taken of the frame it draws.
      const float seconds = clock.next(target);
      const double frameEnd = runtime.time().unscaledTime() + static_cast<double>(seconds);
      std::erase_if(screenshots, [&](const ScreenshotRequest& shot) {
        if (shot.atSeconds > frameEnd + 1e-9) return false;
        session->renderer().requestScreenshot(shot.file.string());
        return true;
      });
      runtime.frame(seconds);
    }
  } catch (const ContentError& failure) {
    Log::error(failure.what());
    return 1;
  }
  return 0;
}

}  // namespace engine
