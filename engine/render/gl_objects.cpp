// Shader programs and render targets; see gl_objects.h.
#include "engine/render/gl_objects.h"

#include <vector>

#include <glm/gtc/type_ptr.hpp>

namespace engine::detail {

namespace {

// Compiles one stage for build(). On success the caller owns the returned shader; on failure the
// shader is already deleted, `error` holds the driver's log and the result is 0, a name GL gives
// to no shader.
GLuint compile(GLenum stage, const std::string& source, std::string& error) {
  GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == 0) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating zero and is 0 when there is no log. At least one
    // zeroed char is kept, so log.data() can be read as a C string either way.
    std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)));
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
  if (m_program != 0) glDeleteProgram(m_program);
}

// The new program replaces the old one only after it has linked. A failed build leaves the
// previous program and its cached uniforms usable.
bool ShaderProgram::build(const char* name, const std::string& vertex, const std::string& fragment, std::string& error) {
  std::string why;
  GLuint vs = compile(GL_VERTEX_SHADER, vertex, why);
  // The fragment stage is skipped when the vertex stage failed, so `why` keeps the first error.
  GLuint fs = vs != 0 ? compile(GL_FRAGMENT_SHADER, fragment, why) : 0;
  if (vs == 0 || fs == 0) {
    if (vs != 0) glDeleteShader(vs);
    error = std::string(name) + ": " + why;
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting an attached shader only marks it; GL frees it together with the program. From here
  // the program is the one object left to clean up.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == 0) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)));
    glGetProgramInfoLog(program, length, nullptr, log.data());
    error = std::string(name) + ": link: " + log.data();
    glDeleteProgram(program);
    return false;
  }
  if (m_program != 0) glDeleteProgram(m_program);
  m_program = program;
  // Locations belong to one linked program, so those of the old one must not outlive it.
  m_uniforms.clear();
  return true;
}

// A missing uniform is cached too, as -1, which the glUniform calls silently ignore. The lookup
// asks m_program but the set() overloads write to the program in use, so use() has to come first.
GLint ShaderProgram::uniform(const char* name) {
  auto it = m_uniforms.find(name);
  if (it != m_uniforms.end()) return it->second;
  const GLint location = glGetUniformLocation(m_program, name);
  m_uniforms.emplace(name, location);
  return location;
}

void ShaderProgram::set(const char* name, const glm::mat4& m) {
  glUniformMatrix4fv(uniform(name), 1, GL_FALSE, glm::value_ptr(m));
}

RenderTarget::~RenderTarget() { release(); }

void RenderTarget::release() {
  if (m_fbo != 0) glDeleteFramebuffers(1, &m_fbo);
  if (m_colourTexture != 0) glDeleteTextures(1, &m_colourTexture);
  if (m_colourBuffer != 0) glDeleteRenderbuffers(1, &m_colourBuffer);
  if (m_depthBuffer != 0) glDeleteRenderbuffers(1, &m_depthBuffer);
  m_fbo = m_colourTexture = m_colourBuffer = m_depthBuffer = 0;
  m_size = glm::ivec2(0);
  m_samples = -1;
}

// Cheap to call each frame: a matching target is returned at once and the framebuffer binding is
// left alone. A rebuild loses the old contents and ends with framebuffer 0 bound, so callers
// bind() afterwards. After a failure the target is empty and valid() is false.
bool RenderTarget::ensure(glm::ivec2 size, int samples, bool depth, std::string& error) {
  size = glm::max(size, glm::ivec2(1));
  if (m_fbo != 0 && size == m_size && samples == m_samples && depth == m_depth) return true;
  release();
  glGenFramebuffers(1, &m_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  if (samples > 0) {
    glGenRenderbuffers(1, &m_colourBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colourBuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colourBuffer);
  } else {
    glGenTextures(1, &m_colourTexture);
    glBindTexture(GL_TEXTURE_2D, m_colourTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // GL's default minifying filter expects mipmaps. With only level 0 here, the texture would be
    // incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colourTexture, 0);
  }
  if (depth) {
    glGenRenderbuffers(1, &m_depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
    // Colour and depth must have the same sample count, or the framebuffer is incomplete.
    if (samples > 0) {
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
    } else {
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
  }
  // The check looks at the bound framebuffer, so it has to run before the unbinding below.
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    error = "render target " + std::to_string(size.x) + "x" + std::to_string(size.y) + " with " +
            std::to_string(samples) + " samples is incomplete";
    release();
    return false;
  }
  m_size = size;
  m_samples = samples;
  m_depth = depth;
  return true;
}

void RenderTarget::bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  glViewport(0, 0, m_size.x, m_size.y);
}

void blitColour(GLuint from, glm::ivec2 fromSize, GLuint to, glm::ivec2 toSize) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  // GL resolves a multisampled source only between rectangles of equal size. Equal sizes also need
  // no filtering, so nearest gives an exact copy.
  const GLenum filter = fromSize == toSize ? GL_NEAREST : GL_LINEAR;
  glBlitFramebuffer(0, 0, fromSize.x, fromSize.y, 0, 0, toSize.x, toSize.y, GL_COLOR_BUFFER_BIT, filter);
  // Both the read and the draw binding end at framebuffer 0. Whoever draws next must bind its
  // target and set the viewport again.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace engine::detail
