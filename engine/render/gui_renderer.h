// Draws Dear ImGui's finished draw data into the bound framebuffer (internal to the rendering
// layer). Every window's vertices and indices go up in one upload a frame into fresh buffer
// storage: a software rasteriser that sees a buffer it is still drawing from overwritten has to
// finish the whole frame so far first (the 3D scene included) and start a second pass over every
// tile, which once cost a third of a frame for a GUI covering a tenth of the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/gl_api.h"

#include <imgui.h>

#include "engine/render/gl_objects.h"

namespace engine::detail {

class GuiRenderer {
 public:
  GuiRenderer() = default;
  GuiRenderer(const GuiRenderer&) = delete;
  GuiRenderer& operator=(const GuiRenderer&) = delete;
  ~GuiRenderer();

  // The font atlas's texture and the uv of its white pixel, which solid shapes sample.
  struct FontAtlas {
    GLuint texture = 0;
    ImVec2 whiteUv{0.0f, 0.0f};
  };

  bool init(std::string& error);  // needs the device's context current
  void release();
  // Draws `data` over the bound framebuffer of `framebufferHeight` pixels (GUI coordinates are
  // frame pixels, origin top left). Leaves blending and the scissor test off.
  void draw(const ImDrawData& data, int framebufferHeight, const FontAtlas& atlas);

 private:
  ShaderProgram m_textured, m_solid;
  GLuint m_vao = 0, m_vertices = 0, m_indices = 0;
  std::vector<std::uint32_t> m_indexData;  // every list's indices, rebased onto the shared vertices
};

}  // namespace engine::detail
