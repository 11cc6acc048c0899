// One running game; see game_session.h.
#include "engine/app/game_session.h"

#include <malloc.h>

#include <cmath>

#include "engine/components/audio_components.h"
#include "engine/components/input_system.h"
#include "engine/components/physics_system.h"
#include "engine/components/render_system.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// Large blocks (clips, images, the driver's buffers) get mappings of their own, which go back
// to the system when freed. Left alone, glibc raises that threshold to the size of the first
// such block freed and puts later ones in the heap, where the hole they leave stays resident.
// Fixing that threshold also fixes the one for giving the heap's free top back, at 128 KB: the
// renderer's per-frame buffers then grow and shrink the heap a score of times a frame, and
// every page comes back as a fresh fault. Up to 2 MB of free space stays at the top (1 MB
// is not enough for a 1280x720 frame; each megabyte kept is a megabyte of peak memory).
void keepLargeBlocksMapped() {
#ifndef __EMSCRIPTEN__  // the browser's heap is one linear memory that only grows
  static const bool once = [] {
    return mallopt(M_MMAP_THRESHOLD, 256 * 1024) == 1 && mallopt(M_TRIM_THRESHOLD, 2 * 1024 * 1024) == 1;
  }();
  (void)once;
#endif
}

}  // namespace

GameSession::~GameSession() {
  m_runtime.reset();  // components end before the store they may write to
}

std::unique_ptr<GameSession> GameSession::create(const AppOptions& options, std::string& error) {
  keepLargeBlocksMapped();
  DeviceConfig config;
  config.width = options.windowWidth;
  config.height = options.windowHeight;
  config.mode = options.headless    ? DisplayMode::Headless
                : options.offscreen ? DisplayMode::Offscreen
                                    : DisplayMode::Windowed;
  std::string deviceError;
  std::unique_ptr<GraphicsDevice> device = GraphicsDevice::create(config, deviceError);
  if (!device) {
    error = "Cannot open the game's window: " + deviceError +
            " (use --offscreen or --headless where there is no display)";
    return nullptr;
  }

  std::unique_ptr<GameSession> session(new GameSession());
  session->m_store = std::make_shared<Store>();
  if (!options.dataDir.empty()) {
    const StoreOpenResult opened = session->m_store->open(options.dataDir);
    (void)opened;  // every outcome leaves a usable store; the store has logged any problem
  }

  session->m_runtime = std::make_unique<Runtime>(options.contentDir);
  Runtime& runtime = *session->m_runtime;
  runtime.setService(session->m_store);
  // Systems run in the order they are added within each phase of the frame.
  InputSystem& input = runtime.addSystem(std::make_unique<InputSystem>());
  input.input().setPlatform(options.platform);
  // Input counts in the window's units (the UI scales them by the device's pixels per point),
  // as the window's size events do: on a high-density screen (a phone's browser) the frame has
  // several pixels to a unit.
  const glm::vec2 windowSize = glm::vec2(device->size()) / device->pixelsPerPoint();
  input.input().setScreenSize(static_cast<int>(std::lround(windowSize.x)), static_cast<int>(std::lround(windowSize.y)));
  if (!options.headless) input.attachSdl();
  runtime.addSystem(std::make_unique<PhysicsSystem>());
  AudioSettings audioSettings;
  audioSettings.headless = options.headless || options.offscreen;  // offscreen runs are for pictures
  audioSettings.mixWithoutDevice = options.mixAudioWithoutDevice;
  std::vector<std::string> warm;
  if (!options.headless) warm = options.warmClips;
  runtime.addSystem(std::make_unique<AudioService>(audioSettings, options.contentDir, std::move(warm)));
  session->m_renderer = &runtime.addSystem(std::make_unique<RenderSystem>(std::move(device)));
  session->m_input = &input;
  session->m_ui = &UISystem::install(runtime);
  if (options.prepareRuntime) options.prepareRuntime(runtime);
  return session;
}

void GameSession::setScript(InputScript script) {
  m_input->setScript(std::move(script));
  m_ui->connect(*m_runtime);
}

void GameSession::start(int scene) {
  m_runtime->loadBuildList();
  m_runtime->loadSceneNow(scene);
}

}  // namespace engine
