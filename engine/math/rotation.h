// Rotation helpers shared by every part of the engine (header only, so that the scene model
// and the renderer agree without depending on each other): Euler angles in degrees applied
// Z, then X, then Y, and look rotations whose forward is +Z.
#pragma once

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

inline glm::quat quatFromEuler(glm::vec3 degrees) {
  const glm::vec3 r = glm::radians(degrees);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return glm::normalize(qy * qx * qz);
}

// The inverse of quatFromEuler, each angle in [0, 360).
inline glm::vec3 eulerFromQuat(glm::quat q) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  const float sinPitch = std::clamp(-m[2][1], -1.0f, 1.0f);
  const float pitch = std::asin(sinPitch);
  float yaw = 0.0f;
  float roll = 0.0f;
  if (std::abs(sinPitch) < 0.9999f) {
    yaw = std::atan2(m[2][0], m[2][2]);
    roll = std::atan2(m[0][1], m[1][1]);
  } else {
    yaw = std::atan2(-m[0][2], m[0][0]);
  }
  glm::vec3 degrees = glm::degrees(glm::vec3(pitch, yaw, roll));
  for (int i = 0; i < 3; ++i) {
    if (degrees[i] < 0.0f) degrees[i] += 360.0f;
    if (degrees[i] >= 360.0f) degrees[i] -= 360.0f;
  }
  return degrees;
}

// The rotation whose forward (+Z) axis points along `direction`, with `up` kept as close to up
// as the direction allows. A zero direction gives the identity; a direction along `up` picks a
// sideways axis of its own.
inline glm::quat lookRotation(glm::vec3 direction, glm::vec3 up = glm::vec3(0, 1, 0)) {
  if (glm::length(direction) < 1e-6f) return glm::quat(1, 0, 0, 0);
  const glm::vec3 forward = glm::normalize(direction);
  glm::vec3 right = glm::cross(up, forward);
  if (glm::length(right) < 1e-6f) right = glm::cross(glm::vec3(0, 0, 1), forward);
  if (glm::length(right) < 1e-6f) right = glm::vec3(1, 0, 0);
  right = glm::normalize(right);
  const glm::vec3 trueUp = glm::cross(forward, right);
  return glm::normalize(glm::quat_cast(glm::mat3(right, trueUp, forward)));
}

}  // namespace engine
