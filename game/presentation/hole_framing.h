// What a view of the whole hole must take in, and how far back a camera stands to take it in:
// the tee, the route the ball is meant to take ("Course/Route/Point N" objects, where the hole
// turns corners) and the cup (the object tagged "Hole").
#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace engine {
class Scene;
}

namespace game {

struct HoleExtent {
  glm::vec3 centre{0.0f};  // the middle of the points' box, at their mean height
  float radius = 0.0f;     // the farthest point's horizontal distance from the centre
};

// The cup and the route points of the scene's hole, followed by `extra`.
std::vector<glm::vec3> holeLandmarks(const engine::Scene& scene, const std::vector<glm::vec3>& extra);

HoleExtent extentOf(const std::vector<glm::vec3>& points);

// The distance from which a camera with a vertical field of view of `fovDegrees` and the
// given aspect (width over height) sees all of a sphere of `radius`.
float framingDistance(float radius, float fovDegrees, float aspect);

// The main camera's vertical field of view and the screen's aspect (16:9 without a screen).
float mainFieldOfView();
float screenAspect();

}  // namespace game
