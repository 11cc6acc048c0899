// The SDL window and its OpenGL 3.3 core context (internal to the rendering layer). Windowed
// mode opens a visible, resizable, high-DPI window; offscreen mode uses SDL's "offscreen" video
// driver (EGL on Mesa), falling back to a hidden window on the default driver when that driver
// is not available. Headless mode never constructs one of these.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/render/render.h"

struct SDL_Window;

namespace engine::detail {

class GlWindow {
 public:
  static std::unique_ptr<GlWindow> create(const DeviceConfig& config, std::string& error);
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  bool offscreen() const { return m_offscreen; }
  glm::ivec2 drawableSize() const;
  glm::ivec2 windowSize() const;
  void setSize(int width, int height);
  void setFullscreen(bool fullscreen);
  bool fullscreen() const;
  void setVsync(bool vsync);
  void setTitle(const std::string& title);
  void present();

 private:
  GlWindow() = default;
  SDL_Window* m_window = nullptr;
  void* m_context = nullptr;
  bool m_offscreen = false;
  bool m_ownsVideo = false;
};

}  // namespace engine::detail
