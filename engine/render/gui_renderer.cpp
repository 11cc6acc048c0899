// The GUI's own draw path over GL; see gui_renderer.h.
#include "engine/render/gui_renderer.h"

#include <algorithm>
#include <cstddef>

#include <imgui.h>

#include "engine/render/shaders.h"

namespace engine::detail {

// Turns one frame of ImGui draw data into GL calls, using one program that reads a texture and one
// for plain colour. init builds the programs and records the vertex layout; draw then packs every
// list into one pair of buffers and walks the commands in the same list order, so a running index
// offset finds each command's triangles. release sets the GL names to zero, which draw takes as a
// reason to do nothing. Destruction also releases, so the GL context must still be current if any
// names remain.
GuiRenderer::~GuiRenderer() { release(); }

bool GuiRenderer::init(std::string& error) {
  const std::string vertex = shaders::versioned(shaders::GUI_VERTEX);
  // The second program is built only if the first succeeds, and a failure returns before any
  // vertex array or buffer is generated.
  if (!m_textured.build("gui", vertex, shaders::versioned(shaders::GUI_FRAGMENT), error) ||
      !m_solid.build("gui solid", vertex, shaders::versioned(shaders::GUI_SOLID_FRAGMENT), error)) {
    return false;
  }
  glGenVertexArrays(1, &m_vao);
  glGenBuffers(1, &m_vertices);
  glGenBuffers(1, &m_indices);
  glBindVertexArray(m_vao);
  glBindBuffer(GL_ARRAY_BUFFER, m_vertices);
  glEnableVertexAttribArray(0);
  // Each attribute pointer captures the buffer bound to GL_ARRAY_BUFFER at the call, so m_vertices
  // has to be bound first.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
  glEnableVertexAttribArray(2);
  // Normalised: a colour byte of 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
  // The index buffer binding belongs to the vertex array, so it is made while m_vao is bound; draw
  // relies on it and never binds m_indices itself.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices);
  glBindVertexArray(0);
  m_textured.use();
  m_textured.set("u_texture", 0);
  return true;
}

void GuiRenderer::release() {
  if (m_vao != 0) glDeleteVertexArrays(1, &m_vao);
  if (m_vertices != 0) glDeleteBuffers(1, &m_vertices);
  if (m_indices != 0) glDeleteBuffers(1, &m_indices);
  m_vao = m_vertices = m_indices = 0;
}

void GuiRenderer::draw(const ImDrawData& data, int framebufferHeight, const FontAtlas& atlas) {
  // The size checks also protect the divisions by w and h below.
  if (m_vao == 0 || data.TotalVtxCount == 0 || data.DisplaySize.x <= 0.0f || data.DisplaySize.y <= 0.0f) return;

  // One vertex array for every list, and their indices made absolute, so the whole GUI is one
  // upload of each buffer (and needs no base-vertex draws, which GLES 3.0 lacks).
  glBindVertexArray(m_vao);
  glBindBuffer(GL_ARRAY_BUFFER, m_vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.TotalVtxCount) * static_cast<GLsizeiptr>(sizeof(ImDrawVert)),
               nullptr, GL_STREAM_DRAW);
  m_indexData.clear();
  std::uint32_t firstVertex = 0;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(firstVertex) * static_cast<GLintptr>(sizeof(ImDrawVert)),
                    static_cast<GLsizeiptr>(list.VtxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawVert)), list.VtxBuffer.Data);
    // With lists of 100 and 40 vertices, index 3 of the second list becomes 103. The 32-bit sum
    // lets the total outgrow a 16-bit ImDrawIdx.
    for (const ImDrawIdx index : list.IdxBuffer) m_indexData.push_back(firstVertex + index);
    firstVertex += static_cast<std::uint32_t>(list.VtxBuffer.Size);
  }
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_indexData.size() * sizeof(std::uint32_t)), m_indexData.data(),
               GL_STREAM_DRAW);

  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha has its own factors so that an opaque target stays opaque: 0.5 drawn over 1.0 gives 0.5
  // + 1.0 * 0.5 = 1.0.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_SCISSOR_TEST);
  glActiveTexture(GL_TEXTURE0);
  // Frame pixels (origin top left) to clip space.
  const float w = data.DisplaySize.x, h = data.DisplaySize.y;
  // The arguments are columns. At w = 800, x runs from 0 to 800 onto -1 to 1; the negative y scale
  // puts row 0 at the top, +1.
  const glm::mat4 projection(glm::vec4(2.0f / w, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, -2.0f / h, 0.0f, 0.0f),
                             glm::vec4(0.0f, 0.0f, -1.0f, 0.0f), glm::vec4(-1.0f, 1.0f, 0.0f, 1.0f));
  m_solid.use();
  m_solid.set("u_projection", projection);
  m_textured.use();
  m_textured.set("u_projection", projection);
  // Must match the program last made current above, since drawRange switches only on a change.
  bool texturedInUse = true;
  auto drawRange = [&](bool textured, std::size_t first, std::size_t count) {
    if (textured != texturedInUse) (textured ? m_textured : m_solid).use();
    texturedInUse = textured;
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(first * sizeof(std::uint32_t)));
  };

  std::size_t listFirstIndex = 0;
  GLuint boundTexture = 0;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback != nullptr) {
        // No GUI code here adds callbacks; the reset marker only asks for the state above.
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(&list, &cmd);
        continue;
      }
      const float left = std::max(cmd.ClipRect.x, 0.0f), top = std::max(cmd.ClipRect.y, 0.0f);
      const float right = std::min(cmd.ClipRect.z, w), bottom = std::min(cmd.ClipRect.w, h);
      if (right <= left || bottom <= top || cmd.ElemCount == 0) continue;
      // GL counts scissor rows from the bottom: in a 600-pixel frame, a clip from 100 to 150
      // starts at 450 with height 50.
      glScissor(static_cast<GLint>(left), framebufferHeight - static_cast<GLint>(bottom), static_cast<GLsizei>(right - left),
                static_cast<GLsizei>(bottom - top));
      const auto texture = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.GetTexID()));
      if (texture != boundTexture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        boundTexture = texture;
      }
      const std::size_t first = listFirstIndex + cmd.IdxOffset;
      if (texture != atlas.texture) {
        drawRange(true, first, cmd.ElemCount);
        continue;
      }
      // Panels, bars and the soft edges of every shape read only the atlas's white pixel:
      // those runs of triangles are drawn without the texture, in their order among the text.
      const ImDrawIdx* indices = list.IdxBuffer.Data + cmd.IdxOffset;
      // These indices are still local to the list, so they look up list.VtxBuffer directly. One
      // corner off the white pixel makes the whole triangle textured.
      auto solid = [&](std::size_t triangle) {
        for (std::size_t k = 0; k < 3; ++k) {
          const ImVec2 uv = list.VtxBuffer[indices[triangle * 3 + k]].uv;
          if (uv.x != atlas.whiteUv.x || uv.y != atlas.whiteUv.y) return false;
        }
        return true;
      };
      const std::size_t triangles = cmd.ElemCount / 3;
      // Solid, solid, textured, solid gives three draws of 6, 3 and 3 indices; merging across the
      // textured one would change the blending order.
      for (std::size_t t = 0; t < triangles;) {
        const bool runSolid = solid(t);
        std::size_t end = t + 1;
        while (end < triangles && solid(end) == runSolid) ++end;
        drawRange(!runSolid, first + t * 3, (end - t) * 3);
        t = end;
      }
    }
    // Advances by the whole list, including skipped commands, to stay in step with m_indexData.
    listFirstIndex += static_cast<std::size_t>(list.IdxBuffer.Size);
  }
  // A scissor left enabled would also clip later clears and draws.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

}  // namespace engine::detail
