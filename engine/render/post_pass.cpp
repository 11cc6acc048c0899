// The camera's post-processing passes: each enabled effect with a known shader draws the
// previous image through its shader into one of two ping-pong targets.
#include "engine/render/device_impl.h"
#include "engine/render/shaders.h"

namespace engine::detail {

// Needs a current GL context. The || chain stops at the first program that fails to build, so on
// false the vertex array was never created.
bool PostPass::init(std::string& error) {
  const std::string vertex = shaders::versioned(shaders::FULLSCREEN_VERTEX);
  if (!m_grayscale.build("grayscale", vertex, shaders::versioned(shaders::GRAYSCALE_FRAGMENT), error) ||
      !m_ring.build("ring", vertex, shaders::versioned(shaders::RING_FRAGMENT), error)) {
    return false;
  }
  // A core profile context refuses to draw with no vertex array bound, even when the draw reads no
  // attributes.
  glGenVertexArrays(1, &m_emptyVao);
  return true;
}

void PostPass::release() {
  m_ping[0].release();
  m_ping[1].release();
  if (m_emptyVao != 0) glDeleteVertexArrays(1, &m_emptyVao);
  // Zeroed so that a second release does not delete the same name again.
  m_emptyVao = 0;
}

bool PostPass::knows(const std::string& shader) const {
  return shader == PostEffect::GRAYSCALE_SHADER || shader == PostEffect::RING_SHADER;
}

// Returns null when no pass drew, so the caller keeps using `source`; otherwise the result points
// into m_ping, and the next run draws over it. If a target cannot be made, the chain stops at the
// last finished pass.
const RenderTarget* PostPass::run(const std::vector<PostEffect>& effects, const RenderTarget& source, std::string& error) {
  const RenderTarget* input = &source;
  const RenderTarget* result = nullptr;
  int next = 0;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(m_emptyVao);
  glActiveTexture(GL_TEXTURE0);
  for (const PostEffect& effect : effects) {
    if (!effect.enabled()) continue;
    // Never the texture being read, since sampling the bound target is undefined: three passes go
    // source to 0, 0 to 1, 1 to 0.
    RenderTarget& out = m_ping[next];
    if (!out.ensure(source.size(), 0, false, error)) return result;
    out.bind();
    ShaderProgram* program = nullptr;
    if (effect.shader() == PostEffect::GRAYSCALE_SHADER) {
      program = &m_grayscale;
      program->use();
      program->set("m_amount", effect.getFloat("m_amount", 1.0f));
    } else if (effect.shader() == PostEffect::RING_SHADER) {
      program = &m_ring;
      program->use();
      const glm::vec2 size(source.size());
      program->set("u_aspect", size.x / size.y);
      program->set("m_startRing", effect.getFloat("m_startRing", 0.0f));
      program->set("m_width", effect.getFloat("m_width", 0.05f));
      program->set("m_ringBorder", effect.getFloat("m_ringBorder", 0.2f));
      program->set("m_colorBonus", effect.getColor("m_colorBonus", glm::vec4(0.0f, 0.1f, 0.0f, 0.0f)));
      program->set("m_center", effect.getColor("m_center", glm::vec4(0.5f, 0.5f, 0.0f, 0.0f)));
    } else {
      // Nothing was drawn, so `input` and `next` stay put and the following effect reuses this
      // target.
      continue;
    }
    program->set("u_source", 0);
    glBindTexture(GL_TEXTURE_2D, input->texture());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    input = &out;
    result = &out;
    next = 1 - next;
  }
  glBindVertexArray(0);
  glUseProgram(0);
  return result;
}

}  // namespace engine::detail
