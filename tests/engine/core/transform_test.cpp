// Local and world space through the parent chain, and the world poses a transform keeps.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/string_cast.hpp>

#include "engine/core/runtime.h"

namespace engine::test {
namespace {

// Builds small object trees in a Runtime and compares the transforms' answers with poses worked
// out by hand or from the local values. Vectors are compared by distance, within 1e-4, because
// rotations leave rounding error. The last test covers world poses that are kept between reads,
// which must follow changes to the transform itself, its ancestors and its parent link.
void expectNear(glm::vec3 actual, glm::vec3 expected) {
  EXPECT_NEAR(glm::distance(actual, expected), 0.0f, 1e-4f)
      << glm::to_string(actual) << " vs " << glm::to_string(expected);
}

TEST(Transform, ChildFollowsParentPositionRotationAndScale) {
  Runtime runtime;
  GameObject& parent = runtime.scene().createObject("P");
  GameObject& child = runtime.scene().createObject("C", &parent.transform());
  parent.transform().setPosition({10, 0, 0});
  parent.transform().setEulerAngles({0, 90, 0});
  parent.transform().setLocalScale(glm::vec3(2.0f));
  child.transform().setLocalPosition({0, 0, 1});
  // The 90 degree yaw turns +Z to +X, so the local (0, 0, 1) is scaled to length 2, turned to (2,
  // 0, 0) and added to the parent's (10, 0, 0).
  expectNear(child.transform().position(), {12, 0, 0});
  expectNear(child.transform().forward(), {1, 0, 0});
  expectNear(child.transform().inverseTransformPoint({12, 0, 0}), {0, 0, 0});

  child.transform().setPosition({10, 5, 0});
  // The world offset from the parent is (0, 5, 0); the yaw leaves Y alone and the scale of 2
  // halves it to 2.5.
  expectNear(child.transform().localPosition(), {0, 2.5f, 0});
}

TEST(Transform, SetParentKeepsTheWorldPoseOrTheLocalValues) {
  Runtime runtime;
  GameObject& parent = runtime.scene().createObject("P");
  parent.transform().setPosition({5, 0, 0});
  GameObject& a = runtime.scene().createObject("A");
  GameObject& b = runtime.scene().createObject("B");
  a.transform().setPosition({1, 1, 1});
  b.transform().setPosition({1, 1, 1});
  // Keeping the world pose rewrites the local position to (-4, 1, 1); b below keeps its local (1,
  // 1, 1) and so shifts by the parent's 5.
  a.transform().setParent(&parent.transform(), true);
  b.transform().setParent(&parent.transform(), false);
  expectNear(a.transform().position(), {1, 1, 1});
  expectNear(b.transform().position(), {6, 1, 1});
  EXPECT_EQ(parent.transform().find("B"), &b.transform());
  EXPECT_FALSE(parent.transform().setParent(&a.transform())) << "no cycles";
}

TEST(Transform, EulerAnglesRoundTrip) {
  for (glm::vec3 degrees : {glm::vec3(10, 20, 30), glm::vec3(0, 270, 0), glm::vec3(45, 0, 0),
                            glm::vec3(350, 100, 5)}) {
    const glm::quat q = quatFromEuler(degrees);
    const glm::quat back = quatFromEuler(eulerFromQuat(q));
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
    // Comparing rotations also allows the angles to come back in another form, such as -10 for
    // 350.
    EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f) << glm::to_string(degrees);
  }
}

TEST(Transform, LookRotationPointsForwardAtTheTarget) {
  Runtime runtime;
  GameObject& eye = runtime.scene().createObject("Eye");
  eye.transform().setPosition({0, 1, 0});
  eye.transform().lookAt({3, 1, 4});
  // The target is level with the eye, so the direction is (3, 0, 4) over its length 5, and up
  // stays on +Y.
  expectNear(eye.transform().forward(), glm::normalize(glm::vec3(3, 0, 4)));
  expectNear(eye.transform().up(), {0, 1, 0});
}

TEST(Transform, ActiveInHierarchyFollowsAncestors) {
  Runtime runtime;
  GameObject& root = runtime.scene().createObject("R");
  GameObject& mid = runtime.scene().createObject("M", &root.transform());
  GameObject& leaf = runtime.scene().createObject("L", &mid.transform());
  root.setActive(false);
  EXPECT_FALSE(leaf.activeInHierarchy());
  EXPECT_TRUE(leaf.activeSelf());
  leaf.transform().setParent(nullptr);
  EXPECT_TRUE(leaf.activeInHierarchy()) << "moving out of an inactive parent activates";
}

// The world matrix worked out afresh from the local values up the chain, beside what the
// transform keeps.
glm::mat4 freshWorld(const Transform& t) {
  // The rightmost factor acts first: scale, then rotation, then translation. Another order would
  // let the scale or rotation change the local position.
  const glm::mat4 local = glm::translate(glm::mat4(1.0f), t.localPosition()) *
                          glm::mat4_cast(t.localRotation()) * glm::scale(glm::mat4(1.0f), t.localScale());
  // The parent goes on the left, so a point passes through the leaf's local matrix first and the
  // topmost ancestor's last.
  return t.parent() ? freshWorld(*t.parent()) * local : local;
}

TEST(Transform, KeptWorldPosesFollowEveryChangeAboveThem) {
  // Each step reads the leaf's world pose first (so that it is kept), changes something at or
  // above it in one of the ways a pose can change, and reads again.
  Runtime runtime;
  GameObject& root = runtime.scene().createObject("Root");
  GameObject& middle = runtime.scene().createObject("Middle", &root.transform());
  GameObject& leaf = runtime.scene().createObject("Leaf", &middle.transform());
  GameObject& other = runtime.scene().createObject("Other");
  other.transform().setPosition({0, 0, 100});
  Transform& t = leaf.transform();
  t.setLocalPosition({1, 0, 0});
  // The steps share one tree and build on each other, so their order matters: moving the new
  // parent tests something only while the leaf hangs under it, and the last turn of the root
  // reaches the leaf only once it is back under middle.
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"root moved", [&] { root.transform().setPosition({10, 0, 0}); }},
      {"root turned", [&] { root.transform().setEulerAngles({0, 90, 0}); }},
      {"middle scaled", [&] { middle.transform().setLocalScale(glm::vec3(2.0f)); }},
      {"middle turned by rotate", [&] { middle.transform().rotate({0, -45, 0}); }},
      {"middle turned by local rotation", [&] { middle.transform().setLocalRotation(glm::angleAxis(0.3f, glm::vec3(1, 0, 0))); }},
      {"root moved locally", [&] { root.transform().setLocalPosition({0, 5, 0}); }},
      {"leaf moved in the world", [&] { t.setPosition({3, 3, 3}); }},
      {"leaf to another parent, keeping its world pose", [&] { t.setParent(&other.transform(), true); }},
      {"new parent moved", [&] { other.transform().setPosition({0, 0, 0}); }},
      {"leaf to the top, keeping its local values", [&] { t.setParent(nullptr, false); }},
      {"leaf under middle again, keeping its local values", [&] { t.setParent(&middle.transform(), false); }},
      {"root turned about a point", [&] { root.transform().rotateAround({1, 0, 0}, {0, 1, 0}, 30.0f); }},
  };
  for (const auto& [change, apply] : steps) {
    (void)t.position();
    (void)t.rotation();
    (void)t.localToWorldMatrix();
    // Without the reads just before this, no pose would have been kept, and one left stale by the
    // change could go unnoticed.
    apply();
    SCOPED_TRACE(change);
    // Uses local values and parent links only, so a stale world pose cannot slip into the expected
    // result.
    const glm::mat4 fresh = freshWorld(t);
    expectNear(t.position(), glm::vec3(fresh[3]));
    // A w of 0 leaves the translation out, and normalizing removes the scale of 2 that middle
    // passes down. The point checked next has a w of 1, so both count there.
    expectNear(t.forward(), glm::normalize(glm::vec3(fresh * glm::vec4(0, 0, 1, 0))));
    expectNear(t.transformPoint({0, 1, 0}), glm::vec3(fresh * glm::vec4(0, 1, 0, 1)));
  }
}

}  // namespace
}  // namespace engine::test
