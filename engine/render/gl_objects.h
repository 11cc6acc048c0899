// Small owners of GL objects (internal to the rendering layer): shader programs with their
// uniform locations, and render targets (a framebuffer with a colour texture or multisampled
// colour, and a depth buffer). All need the device's context current.
#pragma once

#include <string>
#include <unordered_map>

#include "engine/render/gl_api.h"
#include <glm/glm.hpp>

namespace engine::detail {

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  // Compiles and links; false with the compiler's log in `error`. Attribute locations are
  // fixed in the sources with layout qualifiers.
  bool build(const char* name, const std::string& vertex, const std::string& fragment, std::string& error);
  void use() const { glUseProgram(m_program); }
  GLint uniform(const char* name);  // cached; -1 when the program has no such uniform
  void set(const char* name, float v) { glUniform1f(uniform(name), v); }
  void set(const char* name, int v) { glUniform1i(uniform(name), v); }
  void set(const char* name, glm::vec2 v) { glUniform2f(uniform(name), v.x, v.y); }
  void set(const char* name, glm::vec3 v) { glUniform3f(uniform(name), v.x, v.y, v.z); }
  void set(const char* name, glm::vec4 v) { glUniform4f(uniform(name), v.x, v.y, v.z, v.w); }
  void set(const char* name, const glm::mat4& m);
  bool valid() const { return m_program != 0; }

 private:
  GLuint m_program = 0;
  std::unordered_map<std::string, GLint> m_uniforms;
};

class RenderTarget {
 public:
  RenderTarget() = default;
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // (Re)creates the target when its size or sample count changed. samples 0: a colour
  // texture that later passes can sample; samples > 0: multisampled renderbuffers to resolve.
  bool ensure(glm::ivec2 size, int samples, bool depth, std::string& error);
  void release();
  void bind() const;
  GLuint framebuffer() const { return m_fbo; }
  GLuint texture() const { return m_colourTexture; }
  glm::ivec2 size() const { return m_size; }
  bool valid() const { return m_fbo != 0; }

 private:
  GLuint m_fbo = 0;
  GLuint m_colourTexture = 0;
  GLuint m_colourBuffer = 0;
  GLuint m_depthBuffer = 0;
  glm::ivec2 m_size{0};
  int m_samples = -1;
  bool m_depth = false;
};

// Copies colour from one framebuffer to another, scaling with linear filtering (also resolves
// a multisampled source of the same size).
void blitColour(GLuint from, glm::ivec2 fromSize, GLuint to, glm::ivec2 toSize);

}  // namespace engine::detail
