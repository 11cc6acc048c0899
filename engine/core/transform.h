// A scene object's place in the world: local position, rotation and scale relative to its
// parent, the parent/child links, and conversions between local and world space.
//
// Every GameObject owns exactly one Transform (`object.transform()`); the scene owns the
// objects, so the parent and child links are plain non-owning pointers kept consistent by
// setParent and by the scene when it destroys an object. Y is up, the forward axis is +Z,
// rotations are unit quaternions, Euler angles are in degrees (applied Z, then X, then Y).
//
// The world matrix and world rotation are worked out once and kept until the object or one of
// its ancestors changes (each change marks its subtree stale), so reading a pose many times a
// frame costs one walk up the chain at most. The kept values are the very numbers the walk
// gives, so physics and everything else read the same pose as without the cache.
#pragma once

#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/math/rotation.h"

namespace engine {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : m_owner(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return m_owner; }

  // Local space (relative to the parent).
  glm::vec3 localPosition() const { return m_localPosition; }
  glm::quat localRotation() const { return m_localRotation; }
  glm::vec3 localScale() const { return m_localScale; }
  glm::vec3 localEulerAngles() const;
  void setLocalPosition(glm::vec3 position);
  void setLocalRotation(glm::quat rotation);
  void setLocalScale(glm::vec3 scale);
  void setLocalEulerAngles(glm::vec3 degrees);

  // World space.
  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 lossyScale() const;
  glm::vec3 eulerAngles() const;
  void setPosition(glm::vec3 position);
  void setRotation(glm::quat rotation);
  void setEulerAngles(glm::vec3 degrees);
  void setPositionAndRotation(glm::vec3 position, glm::quat rotation);
  glm::mat4 localToWorldMatrix() const;
  glm::mat4 worldToLocalMatrix() const;

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

  void translate(glm::vec3 worldOffset) { setPosition(position() + worldOffset); }
  // Rotates by Euler angles (degrees) about the object's own axes.
  void rotate(glm::vec3 degrees);
  // Rotates about a world axis through a world point.
  void rotateAround(glm::vec3 point, glm::vec3 axis, float degrees);
  // Turns the forward axis towards `target`, keeping `worldUp` up as far as possible.
  void lookAt(glm::vec3 target, glm::vec3 worldUp = glm::vec3(0, 1, 0));

  glm::vec3 transformPoint(glm::vec3 local) const;
  glm::vec3 inverseTransformPoint(glm::vec3 world) const;
  glm::vec3 transformDirection(glm::vec3 local) const { return rotation() * local; }
  glm::vec3 inverseTransformDirection(glm::vec3 world) const {
    return glm::inverse(rotation()) * world;
  }

  // Hierarchy.
  Transform* parent() const { return m_parent; }
  Transform& root();
  const std::vector<Transform*>& children() const { return m_children; }
  int childCount() const { return static_cast<int>(m_children.size()); }
  Transform* child(int index) const;
  // Finds a descendant by a slash-separated path of names ("TrailNode/Trail").
  Transform* find(std::string_view path) const;
  bool isChildOf(const Transform& ancestor) const;
  // Moves this object under `parent` (null: to the root). With `worldPositionStays` the object
  // keeps its world pose; otherwise it keeps its local values. Refuses (returns false) to make
  // an object its own ancestor.
  bool setParent(Transform* parent, bool worldPositionStays = true);

 private:
  friend class Scene;
  void detachFromParent();
  // Marks the kept world values of this object and its descendants stale.
  void invalidateWorld();

  GameObject& m_owner;
  Transform* m_parent = nullptr;
  std::vector<Transform*> m_children;
  glm::vec3 m_localPosition{0.0f};
  glm::quat m_localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 m_localScale{1.0f};
  // Kept world values; when one is valid here, the same one is valid in every ancestor, so a
  // change stops marking at the first descendant that is already stale.
  mutable glm::mat4 m_worldMatrix{1.0f};
  mutable glm::quat m_worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
  mutable bool m_worldMatrixValid = false;
  mutable bool m_worldRotationValid = false;
};

}  // namespace engine
