// Lookups by type: base classes and side interfaces, components that join after a first
// lookup, and components that leave, in the order the components joined the scene.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "engine/core/runtime.h"

namespace engine::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Not derived from Component, so reaching a Button through it means a cast sideways to another
// base and not up the component chain.
struct Clickable {
  virtual ~Clickable() = default;
  virtual int id() const = 0;
};
struct Shape : Component {
  int number = 0;
};
struct Round : Shape {};
struct Button : Component, Clickable {
  int value = 0;
  int id() const override { return value; }
};

// T needs a `number` member. The order of the lookup is kept, so ElementsAre checks the order of
// joining as well as the contents.
template <class T>
std::vector<int> numbers(const Scene& scene, bool includeInactive = false) {
  std::vector<int> out;
  for (T* found : scene.findObjectsOfType<T>(includeInactive)) out.push_back(found->number);
  return out;
}

// Both branches of the conditional end as a Shape lvalue, so `shape` is the attached component
// itself and the number is written to it, not to a copy.
Shape& addShape(Scene& scene, int number, bool round = false) {
  GameObject& object = scene.createObject("S" + std::to_string(number));
  Shape& shape = round ? object.addComponent<Round>() : object.addComponent<Shape>();
  shape.number = number;
  return shape;
}

TEST(Lookup, ListsFollowComponentsThatJoinAndLeaveAfterTheFirstLookup) {
  Runtime runtime;
  Scene& scene = runtime.scene();
  addShape(scene, 1);
  addShape(scene, 2, true);
  EXPECT_THAT(numbers<Shape>(scene), ElementsAre(1, 2)) << "a base type finds its subclasses";
  EXPECT_THAT(numbers<Round>(scene), ElementsAre(2));

  // Both types have been looked up by now, so these two joins must reach lists that were already
  // asked for. Only the Round may show up in the second one.
  Shape& third = addShape(scene, 3, true);
  addShape(scene, 4);
  EXPECT_THAT(numbers<Shape>(scene), ElementsAre(1, 2, 3, 4)) << "joined after the first lookup";
  EXPECT_THAT(numbers<Round>(scene), ElementsAre(2, 3));

  scene.destroy(third.gameObject());
  EXPECT_THAT(numbers<Round>(scene), ElementsAre(2)) << "gone for lookups at once";
  runtime.frame(Time::FIXED_DELTA_TIME);
  EXPECT_THAT(numbers<Shape>(scene), ElementsAre(1, 2, 4)) << "and after the end of the frame";
  // A join after a removal goes to the end: 3 has left, so the Rounds read 2, 5.
  addShape(scene, 5, true);
  EXPECT_THAT(numbers<Round>(scene), ElementsAre(2, 5));
  // The single lookup gives the earliest joined match, here 2 and not 5.
  EXPECT_EQ(scene.findObjectOfType<Round>()->number, 2);
}

TEST(Lookup, InactiveAndDisabledAreFoundOnlyWhenAskedFor) {
  Runtime runtime;
  Scene& scene = runtime.scene();
  // Two separate ways to be passed over: 1 has an inactive object, 2 is a disabled component on an
  // active object.
  addShape(scene, 1).gameObject().setActive(false);
  addShape(scene, 2).setEnabled(false);
  addShape(scene, 3);
  EXPECT_THAT(numbers<Shape>(scene), ElementsAre(3));
  EXPECT_THAT(numbers<Shape>(scene, true), ElementsAre(1, 2, 3));
  EXPECT_EQ(scene.findObjectOfType<Shape>(true)->number, 1);
}

TEST(Lookup, SideInterfacesAreFoundBesideComponents) {
  Runtime runtime;
  Scene& scene = runtime.scene();
  // Asking before any Button exists makes the later join the case under test.
  EXPECT_THAT(scene.findObjectsOfType<Clickable>(), IsEmpty());
  // A Shape is no Clickable; the count of 1 below shows that it is left out.
  addShape(scene, 1);
  scene.createObject("B").addComponent<Button>().value = 7;
  ASSERT_NE(scene.findObjectOfType<Clickable>(), nullptr);
  EXPECT_EQ(scene.findObjectOfType<Clickable>()->id(), 7);
  EXPECT_EQ(scene.findObjectsOfType<Clickable>().size(), 1u);
}

TEST(Lookup, SceneChangeEmptiesTheLists) {
  Runtime runtime;
  Scene& scene = runtime.scene();
  addShape(scene, 1);
  EXPECT_THAT(numbers<Shape>(scene), ElementsAre(1));
  scene.unloadForSceneChange();
  // Inactive ones are included, so an empty result means gone and not merely hidden.
  EXPECT_THAT(numbers<Shape>(scene, true), IsEmpty());
  addShape(scene, 2);
  EXPECT_THAT(numbers<Shape>(scene), ElementsAre(2));
}

}  // namespace
}  // namespace engine::test
