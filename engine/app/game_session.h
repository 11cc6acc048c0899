// One running game, set up from the command-line options: the saved-data store, the graphics
// device, the runtime and every engine system the game runs on (input, physics, audio,
// rendering, UI), in the order the frame calls them. The main loop drives it; tools that play
// the game without a person (the course's replay finder) build one the same way, so that they
// play exactly as the game does.
#pragma once

#include <memory>
#include <string>

#include "engine/app/application.h"
#include "engine/core/runtime.h"

namespace engine {

class InputSystem;
class RenderSystem;
class Store;
class UISystem;
struct InputScript;

class GameSession {
 public:
  // Opens the store, the device and the systems. Null, with the reason in `error`, when the
  // device cannot be created.
  static std::unique_ptr<GameSession> create(const AppOptions& options, std::string& error);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  Runtime& runtime() { return *m_runtime; }
  InputSystem& input() { return *m_input; }
  RenderSystem& renderer() { return *m_renderer; }
  UISystem& ui() { return *m_ui; }
  Store& store() { return *m_store; }

  // Replays `script` from now on (its clicks reach the UI from the next frame's input on).
  void setScript(InputScript script);
  // Reads the build list and loads `scene`; throws ContentError.
  void start(int scene);

 private:
  GameSession() = default;

  std::shared_ptr<Store> m_store;
  std::unique_ptr<Runtime> m_runtime;
  InputSystem* m_input = nullptr;
  RenderSystem* m_renderer = nullptr;
  UISystem* m_ui = nullptr;
};

}  // namespace engine
