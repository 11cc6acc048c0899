// A menu scene built in code for the front-end widget tests: a runtime with an in-memory store,
// input (with named-button presses queued by the test), headless audio, optionally a headless
// renderer, and helpers that add a canvas, panels and buttons.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/audio_components.h"
#include "engine/components/input_system.h"
#include "engine/components/render_system.h"
#include "engine/core/runtime.h"
#include "engine/store/store.h"
#include "engine/ui/ui.h"

namespace game::test {

// Presses (and releases, within the same frame) named buttons at the start of a frame, after
// the input system has cleared the last frame's edges.
class ButtonPresser final : public engine::System {
 public:
  explicit ButtonPresser(engine::Input& input) : m_input(input) {}
  void pressNextFrame(engine::NamedButton button) { m_pending.push_back(button); }
  void beginFrame(engine::Runtime& /*runtime*/) override {
    for (engine::NamedButton button : m_pending) {
      m_input.namedButtonDown(button);
      m_input.namedButtonUp(button);
    }
    m_pending.clear();
  }

 private:
  engine::Input& m_input;
  std::vector<engine::NamedButton> m_pending;
};

class MenuScene {
 public:
  explicit MenuScene(std::filesystem::path contentDir = {}, bool withRenderer = false)
      : runtime(std::move(contentDir)) {
    store = &runtime.setService(std::make_shared<engine::Store>());
    input = &runtime.addSystem(std::make_unique<engine::InputSystem>()).input();
    presser = &runtime.addSystem(std::make_unique<ButtonPresser>(*input));
    engine::AudioSettings audio;
    audio.headless = true;
    audioService = &runtime.addSystem(std::make_unique<engine::AudioService>(audio, runtime.resources().contentDir()));
    if (withRenderer) {
      engine::DeviceConfig config;
      config.mode = engine::DisplayMode::Headless;
      std::string error;
      auto device = engine::GraphicsDevice::create(config, error);
      if (device) renderer = &runtime.addSystem(std::make_unique<engine::RenderSystem>(std::move(device)));
    }
    canvas = &scene().createObject("Canvas");
    canvas->addComponent<engine::Canvas>();
  }

  engine::Scene& scene() { return runtime.scene(); }
  engine::AudioSystem& audio() { return audioService->audio(); }

  // A panel filling the canvas, with a UIRect (what key navigation needs).
  engine::GameObject& panel(const std::string& name, engine::Transform* parent = nullptr) {
    engine::GameObject& object = scene().createObject(name, parent ? parent : &canvas->transform());
    object.addComponent<engine::UIRect>().stretch();
    return object;
  }
  engine::Button& button(const std::string& name, engine::GameObject& parent) {
    engine::GameObject& object = scene().createObject(name, &parent.transform());
    object.addComponent<engine::UIRect>();
    return object.addComponent<engine::Button>();
  }

  void run(int frames, float dt = 0.01f) {
    for (int i = 0; i < frames; ++i) runtime.frame(dt);
  }
  // Presses `button` in the next frame and runs that frame.
  void press(engine::NamedButton button, float dt = 0.01f) {
    presser->pressNextFrame(button);
    runtime.frame(dt);
  }

  engine::Runtime runtime;
  engine::Store* store = nullptr;
  engine::Input* input = nullptr;
  ButtonPresser* presser = nullptr;
  engine::AudioService* audioService = nullptr;
  engine::RenderSystem* renderer = nullptr;
  engine::GameObject* canvas = nullptr;
};

}  // namespace game::test
