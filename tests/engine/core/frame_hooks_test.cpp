// Each phase of the frame visits only the components whose type overrides its hook: which
// hooks a type counts as overriding (directly, through a base, privately), that components
// built by addComponent, by the registry and by hand are all called in the order they
// joined, and that destroyed components leave the phase lists.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "recorder.h"

namespace engine::test {
namespace {

using ::testing::ElementsAre;

constexpr float STEP = Time::FIXED_DELTA_TIME;

Journal* g_journal = nullptr;
void note(const std::string& line) {
  if (g_journal) g_journal->push_back(line);
}

struct DrawsOnly : Component {
  void awake() override {}
};
struct Updates : Component {
  void update() override { note(gameObject().name() + ".update"); }
};
struct LateBase : Component {
  void lateUpdate() override { note(gameObject().name() + ".lateUpdate"); }
};
struct LateThroughBase : LateBase {};
class PrivateGui : public Component {
  void onGUI() override { note(gameObject().name() + ".onGUI"); }
};
struct Steps : Component {
  void fixedUpdate() override { note(gameObject().name() + ".fixedUpdate"); }
};

TEST(FrameHooks, ATypeCountsTheHooksItOrItsBasesOverride) {
  struct Case {
    const char* type;
    std::uint8_t hooks;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {"no frame hook", frameHooksOf<DrawsOnly>(), 0},
      {"update", frameHooksOf<Updates>(), Component::HOOK_UPDATE},
      {"late update in a base", frameHooksOf<LateThroughBase>(), Component::HOOK_LATE_UPDATE},
      {"private GUI", frameHooksOf<PrivateGui>(), Component::HOOK_GUI},
      {"fixed step", frameHooksOf<Steps>(), Component::HOOK_FIXED_UPDATE},
      {"every hook", frameHooksOf<Recorder>(), Component::ALL_FRAME_HOOKS},
  };
  for (const Case& c : cases) EXPECT_EQ(c.hooks, c.expected) << c.type;
}

const ComponentType& registeredLateType() {
  static const bool once = registerComponentType<LateThroughBase>(
      "FrameHooksTest.LateThroughBase", [](TypeBuilder<LateThroughBase>&) {});
  (void)once;
  return *ComponentRegistry::instance().find("FrameHooksTest.LateThroughBase");
}

TEST(FrameHooks, EveryWayOfAddingAComponentIsCalledInJoinOrder) {
  Journal journal;
  g_journal = &journal;
  {
    Runtime runtime;
    Scene& scene = runtime.scene();
    scene.createObject("A", nullptr).addComponent<Updates>();
    addRecorder(scene, journal, "B");  // built by hand: its type is not known, so every phase
    GameObject& c = scene.createDormant("C", nullptr);
    const ComponentType& late = registeredLateType();
    EXPECT_EQ(late.frameHooks, Component::HOOK_LATE_UPDATE);
    c.attach(late.create(), &late);  // the scene loader's way
    scene.bringToLife(c);
    GameObject& d = scene.createObject("D", nullptr);
    d.addComponent<PrivateGui>();
    d.addComponent<Steps>();
    d.addComponent<DrawsOnly>();
    runtime.frame(STEP);
    journal.clear();
    runtime.frame(STEP);
    EXPECT_THAT(journal, ElementsAre("B.fixedUpdate", "D.fixedUpdate", "A.update", "B.update",
                                     "B.lateUpdate", "C.lateUpdate", "B.onGUI", "D.onGUI"));
  }
  g_journal = nullptr;
}

TEST(FrameHooks, DestroyedAndDisabledComponentsAreNotCalled) {
  Journal journal;
  g_journal = &journal;
  {
    Runtime runtime;
    Scene& scene = runtime.scene();
    Updates& first = scene.createObject("First", nullptr).addComponent<Updates>();
    Updates& second = scene.createObject("Second", nullptr).addComponent<Updates>();
    GameObject& third = scene.createObject("Third", nullptr);
    third.addComponent<Updates>();
    runtime.frame(STEP);
    scene.destroy(first);
    second.setEnabled(false);
    runtime.frame(STEP);  // the destroyed component is freed at this frame's end
    journal.clear();
    scene.createObject("Fourth", nullptr).addComponent<Updates>();
    runtime.frame(STEP);
    EXPECT_THAT(journal, ElementsAre("Third.update", "Fourth.update"));
    journal.clear();
    second.setEnabled(true);
    scene.destroy(third);
    runtime.frame(STEP);
    EXPECT_THAT(journal, ElementsAre("Second.update", "Fourth.update"));
  }
  g_journal = nullptr;
}

}  // namespace
}  // namespace engine::test
