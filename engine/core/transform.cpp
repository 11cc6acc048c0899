// Local and world space of a scene object; see transform.h.
#include "engine/core/transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/core/game_object.h"

namespace engine {

// Keeps a local pose as the only stored truth and derives world values from it. Local setters
// write it directly, while world setters first convert through the parent; both then mark the kept
// world values of the subtree stale. Readers refill those values on demand by walking up the
// parents, with the matrix and the rotation kept under separate flags. Reparenting changes both
// ends of the parent and child links together.
glm::vec3 Transform::localEulerAngles() const { return eulerFromQuat(m_localRotation); }
void Transform::setLocalPosition(glm::vec3 position) {
  m_localPosition = position;
  invalidateWorld();
}
void Transform::setLocalRotation(glm::quat rotation) {
  // glm::mat4_cast expects a unit quaternion, so the length is fixed on the way in.
  m_localRotation = glm::normalize(rotation);
  invalidateWorld();
}
void Transform::setLocalScale(glm::vec3 scale) {
  m_localScale = scale;
  invalidateWorld();
}
void Transform::setLocalEulerAngles(glm::vec3 degrees) {
  m_localRotation = quatFromEuler(degrees);
  invalidateWorld();
}

void Transform::invalidateWorld() {
  // Both flags must be clear to stop here. If only the rotation has been read since the last
  // change, descendants may still hold kept rotations and the walk must go on.
  if (!m_worldMatrixValid && !m_worldRotationValid) return;  // the subtree is stale already
  m_worldMatrixValid = false;
  m_worldRotationValid = false;
  for (Transform* child : m_children) child->invalidateWorld();
}

glm::mat4 Transform::localToWorldMatrix() const {
  if (!m_worldMatrixValid) {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), m_localPosition) *
                      glm::mat4_cast(m_localRotation) * glm::scale(glm::mat4(1.0f), m_localScale);
    // A point is scaled, rotated and moved, and then goes through the parent. With scale 2 and
    // position (1, 0, 0), local (1, 0, 0) becomes (3, 0, 0) in the parent's space. The recursion
    // fills the ancestors' matrices too, which invalidateWorld relies on.
    m_worldMatrix = m_parent ? m_parent->localToWorldMatrix() * local : local;
    m_worldMatrixValid = true;
  }
  return m_worldMatrix;
}

glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

glm::vec3 Transform::position() const {
  return m_parent ? m_parent->transformPoint(m_localPosition) : m_localPosition;
}

glm::quat Transform::rotation() const {
  if (!m_worldRotationValid) {
    m_worldRotation = m_parent ? glm::normalize(m_parent->rotation() * m_localRotation) : m_localRotation;
    m_worldRotationValid = true;
  }
  return m_worldRotation;
}

glm::vec3 Transform::lossyScale() const {
  // Multiplies the scales axis by axis up the chain and ignores rotations, so under a rotated,
  // unevenly scaled parent it only approximates what the matrix does.
  return m_parent ? m_parent->lossyScale() * m_localScale : m_localScale;
}

glm::vec3 Transform::eulerAngles() const { return eulerFromQuat(rotation()); }

void Transform::setPosition(glm::vec3 position) {
  m_localPosition = m_parent ? m_parent->inverseTransformPoint(position) : position;
  invalidateWorld();
}

void Transform::setRotation(glm::quat rotation) {
  const glm::quat world = glm::normalize(rotation);
  // Takes the parent's turn off the left: under a parent turned 30 degrees about Y, a world turn
  // of 90 about Y is stored as 60.
  m_localRotation = m_parent ? glm::normalize(glm::inverse(m_parent->rotation()) * world) : world;
  invalidateWorld();
}

void Transform::setEulerAngles(glm::vec3 degrees) { setRotation(quatFromEuler(degrees)); }

void Transform::setPositionAndRotation(glm::vec3 position, glm::quat rotation) {
  setPosition(position);
  setRotation(rotation);
}

void Transform::rotate(glm::vec3 degrees) {
  // Multiplying on the right turns about the object's own axes; on the left it would use the
  // parent's.
  m_localRotation = glm::normalize(m_localRotation * quatFromEuler(degrees));
  invalidateWorld();
}

void Transform::rotateAround(glm::vec3 point, glm::vec3 axis, float degrees) {
  // An axis this short has no usable direction to normalize, so the call does nothing.
  if (glm::length(axis) < 1e-6f) return;
  const glm::quat turn = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  // Swings the offset from the point, then turns the object by the same amount. Around the origin,
  // 90 degrees about Y takes (1, 0, 0) to (0, 0, -1).
  setPosition(point + turn * (position() - point));
  setRotation(turn * rotation());
}

void Transform::lookAt(glm::vec3 target, glm::vec3 worldUp) {
  const glm::vec3 direction = target - position();
  if (glm::length(direction) < 1e-6f) return;
  setRotation(lookRotation(direction, worldUp));
}

glm::vec3 Transform::transformPoint(glm::vec3 local) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::inverseTransformPoint(glm::vec3 world) const {
  return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}

Transform& Transform::root() {
  Transform* at = this;
  while (at->m_parent) at = at->m_parent;
  return *at;
}

Transform* Transform::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return m_children[static_cast<std::size_t>(index)];
}

Transform* Transform::find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  // Siblings may share a name, so when the rest of the path fails under one match, the next is
  // tried. Destroyed objects are passed over.
  for (Transform* c : m_children) {
    if (c->m_owner.isDestroyed() || c->m_owner.name() != head) continue;
    if (slash == std::string_view::npos) return c;
    if (Transform* found = c->find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

bool Transform::isChildOf(const Transform& ancestor) const {
  // Starts at the object itself, so it counts as its own child. setParent needs this to refuse an
  // object as its own parent.
  for (const Transform* at = this; at; at = at->m_parent)
    if (at == &ancestor) return true;
  return false;
}

bool Transform::setParent(Transform* parent, bool worldPositionStays) {
  if (parent == m_parent) return true;
  if (parent && parent->isChildOf(*this)) return false;
  // The world pose has to be read while the old parent is still linked.
  const glm::vec3 worldPosition = position();
  const glm::quat worldRotation = rotation();
  const glm::vec3 worldScale = lossyScale();
  detachFromParent();
  m_parent = parent;
  if (parent) parent->m_children.push_back(this);
  invalidateWorld();
  if (worldPositionStays) {
    setPosition(worldPosition);
    setRotation(worldRotation);
    const glm::vec3 parentScale = parent ? parent->lossyScale() : glm::vec3(1.0f);
    // Divides out the new parent's scale: world 6 under a parent of 2 gives local 3. The floor
    // avoids dividing by zero.
    m_localScale = worldScale / glm::max(parentScale, glm::vec3(1e-6f));
    invalidateWorld();
  }
  m_owner.refreshActive();
  return true;
}

// Keeps the order of the remaining siblings. It does not mark world values stale, so setParent
// does that itself afterwards.
void Transform::detachFromParent() {
  if (!m_parent) return;
  auto& siblings = m_parent->m_children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  m_parent = nullptr;
}

}  // namespace engine
