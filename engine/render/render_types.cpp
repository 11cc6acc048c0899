// The value types of render.h: camera maths, post-effect parameters, quality levels.
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/render.h"

namespace engine {

CameraView CameraView::lookAt(glm::vec3 eye, glm::vec3 target, glm::vec3 up) {
  CameraView camera;
  camera.position = eye;
  camera.rotation = lookRotation(target - eye, up);
  return camera;
}

glm::mat4 CameraView::viewMatrix() const {
  // Eye space looks down -Z with +X right. The camera's own right is rotation * (1, 0, 0),
  // its forward rotation * (0, 0, 1): so eye = diag(1, 1, -1) * inverse(rotation) * (p - position).
  const glm::mat4 inverseRotation = glm::mat4_cast(glm::conjugate(glm::normalize(rotation)));
  // The flip puts a point 5 units ahead at z = -5, as GL expects, and also reverses the winding of
  // faces on screen.
  const glm::mat4 mirror = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));
  return mirror * inverseRotation * glm::translate(glm::mat4(1.0f), -position);
}

glm::mat4 CameraView::projectionMatrix(float aspect) const {
  // At 0 or 180 degrees the tangent of the half angle would be zero or blow up.
  const float fov = glm::radians(glm::clamp(fieldOfView, 1.0f, 179.0f));
  const float n = std::max(nearPlane, 1e-4f);
  // Keeps far beyond near, as equal planes would divide by zero in the depth terms.
  const float f = std::max(farPlane, n * 1.001f);
  return glm::perspective(fov, aspect > 0.0f ? aspect : 1.0f, n, f);
}

glm::vec3 CameraView::worldToScreen(glm::vec3 world, glm::vec2 screenSize) const {
  const glm::vec4 eye = viewMatrix() * glm::vec4(world, 1.0f);
  const glm::vec4 clip = projectionMatrix(screenSize.x / std::max(screenSize.y, 1.0f)) * eye;
  // w equals the distance in front of the camera, so it nears 0 in the camera's own plane. Behind
  // the camera it is negative and x and y come out mirrored: check z before using them.
  const float w = std::abs(clip.w) > 1e-8f ? clip.w : 1e-8f;
  const glm::vec2 ndc = glm::vec2(clip) / w;
  // On 1280 by 720, ndc (0.5, 0.5) gives x = 0.75 * 1280 = 960 and y = 0.25 * 720 = 180.
  return {(ndc.x * 0.5f + 0.5f) * screenSize.x, (0.5f - ndc.y * 0.5f) * screenSize.y, -eye.z};
}

float PostEffect::getFloat(const std::string& name, float fallback) const {
  auto it = m_floats.find(name);
  // A stored 0 still wins over the fallback, and looking up a missing name adds no entry.
  return it != m_floats.end() ? it->second : fallback;
}

glm::vec4 PostEffect::getColor(const std::string& name, glm::vec4 fallback) const {
  auto it = m_colors.find(name);
  return it != m_colors.end() ? it->second : fallback;
}

const std::vector<QualityLevel>& qualityLevels() {
  // Built once, on the first call, so returned references stay valid. The order matters because
  // quality levels are chosen by index.
  static const std::vector<QualityLevel> levels = {
      {"Low", 0.5f, 0, false, 0, false},
      {"Medium", 1.0f, 0, true, 0, false},
      {"High", 1.0f, 4, true, 2048, true},
  };
  return levels;
}

}  // namespace engine
