// What a view of the whole hole takes in; see hole_framing.h.
#include "game/presentation/hole_framing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/components/render_components.h"
#include "engine/components/render_system.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace game {

// Measures the hole so that a camera can be placed to show it whole. holeLandmarks() gathers
// points, extentOf() reduces them to a centre and a horizontal radius, and framingDistance() turns
// a radius into a distance, given a field of view and an aspect. Route points are read from "Point
// 0" upwards until a number is missing, so a gap hides the later ones; a missing cup is just left
// out.
std::vector<glm::vec3> holeLandmarks(const engine::Scene& scene, const std::vector<glm::vec3>& extra) {
  std::vector<glm::vec3> points;
  if (const engine::GameObject* cup = scene.findWithTag("Hole")) points.push_back(cup->transform().position());
  for (int i = 0;; ++i) {
    const engine::GameObject* point = scene.findByPath("Course/Route/Point " + std::to_string(i));
    if (!point) break;
    points.push_back(point->transform().position());
  }
  points.insert(points.end(), extra.begin(), extra.end());
  return points;
}

HoleExtent extentOf(const std::vector<glm::vec3>& points) {
  HoleExtent extent;
  if (points.empty()) return extent;
  glm::vec2 low(points.front().x, points.front().z);
  glm::vec2 high = low;
  float height = 0.0f;
  for (const glm::vec3& point : points) {
    low = glm::min(low, glm::vec2(point.x, point.z));
    high = glm::max(high, glm::vec2(point.x, point.z));
    height += point.y;
  }
  // The middle of the box, not the mean: x values 0, 0 and 10 give 5, so crowded points don't pull
  // the centre over.
  const glm::vec2 middle = (low + high) * 0.5f;
  extent.centre = {middle.x, height / static_cast<float>(points.size()), middle.y};
  for (const glm::vec3& point : points)
    extent.radius = std::max(extent.radius, glm::length(glm::vec2(point.x, point.z) - middle));
  return extent;
}

float framingDistance(float radius, float fovDegrees, float aspect) {
  const float halfVertical = glm::radians(std::clamp(fovDegrees, 10.0f, 120.0f)) * 0.5f;
  const float halfHorizontal = std::atan(std::tan(halfVertical) * std::max(aspect, 0.1f));
  // The view's edge touches the sphere where sin(half angle) = radius / distance; the narrower
  // angle decides. Radius 5 at 60 degrees on a wide screen gives 10.
  return radius / std::sin(std::min(halfVertical, halfHorizontal));
}

float mainFieldOfView() {
  const engine::Camera* camera = engine::Camera::main();
  return camera ? camera->fieldOfView : 60.0f;
}

float screenAspect() {
  if (const engine::RenderSystem* renderer = engine::currentRenderer()) {
    const glm::vec2 size = renderer->screenSize();
    if (size.x > 0.0f && size.y > 0.0f) return size.x / size.y;
  }
  return 16.0f / 9.0f;
}

}  // namespace game
