// A small UI world for the tests: a runtime with input, a renderer over a headless (or
// offscreen) device of a chosen size, the UI system, a canvas, and helpers to build widgets
// and to press the pointer or a finger in a frame.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/components/input_system.h"
#include "engine/components/render_system.h"
#include "engine/core/runtime.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"

namespace engine::test {

// Applies queued input events inside the frame, after the input system has cleared the last
// frame's edges (events applied before a frame would be cleared by it).
class InputFeeder final : public System {
 public:
  std::vector<std::function<void(Input&)>> pending;
  void beginFrame(Runtime& runtime) override {
    Input& input = runtime.system<InputSystem>()->input();
    for (auto& event : pending) event(input);
    pending.clear();
  }
};

class UiWorld {
 public:
  static constexpr float FRAME = 1.0f / 60.0f;

  explicit UiWorld(int width = 800, int height = 480, DisplayMode mode = DisplayMode::Headless,
                   const std::filesystem::path& content = {})
      : runtime(content) {
    DeviceConfig config;
    config.title = "ui test";
    config.width = width;
    config.height = height;
    config.mode = mode;
    std::string error;
    auto device = GraphicsDevice::create(config, error);
    EXPECT_NE(device, nullptr) << error;
    input = &runtime.addSystem(std::make_unique<InputSystem>());
    input->input().setScreenSize(width, height);
    feeder = &runtime.addSystem(std::make_unique<InputFeeder>());
    renderer = &runtime.addSystem(std::make_unique<RenderSystem>(std::move(device)));
    ui = &UISystem::install(runtime);
    canvasObject = &runtime.scene().createObject("Canvas");
    canvasObject->addComponent<Canvas>();
  }

  Scene& scene() { return runtime.scene(); }

  GameObject& object(const std::string& name, GameObject* parent = nullptr) {
    return scene().createObject(name, &(parent ? *parent : *canvasObject).transform());
  }
  // A rectangle anchored at one point of the parent (pivot there too), moved by `position`.
  UIRect& rect(GameObject& object, glm::vec2 anchor, glm::vec2 size, glm::vec2 position = glm::vec2(0.0f)) {
    UIRect& r = object.addComponent<UIRect>();
    r.place(anchor, size, position);
    return r;
  }
  Button& button(const std::string& name, glm::vec2 anchor, glm::vec2 size, GameObject* parent = nullptr,
                 const std::string& label = "") {
    GameObject& o = object(name, parent);
    rect(o, anchor, size);
    Button& b = o.addComponent<Button>();
    if (!label.empty()) {
      GameObject& l = object(name + " Label", &o);
      Text& t = l.addComponent<Text>();
      t.text = label;
      t.color = Color(1.0f);
    }
    return b;
  }

  void frames(int count = 1) {
    for (int i = 0; i < count; ++i) runtime.frame(FRAME);
  }
  void frame(std::function<void(Input&)> event) {
    feeder->pending.push_back(std::move(event));
    runtime.frame(FRAME);
  }
  // A pointer press and release at `at`, in two frames.
  void clickAt(glm::vec2 at) {
    frame([at](Input& in) {
      in.pointerMovedTo(at);
      in.pointerButtonDown(PointerButton::Primary);
    });
    frame([](Input& in) { in.pointerButtonUp(PointerButton::Primary); });
  }
  static glm::vec2 centre(const PixelRect& r) { return {r.x + 0.5f * r.width, r.y + 0.5f * r.height}; }

  Runtime runtime;
  InputSystem* input = nullptr;
  InputFeeder* feeder = nullptr;
  RenderSystem* renderer = nullptr;
  UISystem* ui = nullptr;
  GameObject* canvasObject = nullptr;
};

}  // namespace engine::test
