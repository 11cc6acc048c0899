// The order of lifecycle calls, the systems' hooks among them (engine/core/frame_order.h), and
// what happens to objects created, deactivated or destroyed during a frame.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>

#include "engine/core/runtime.h"
#include "recorder.h"
#include "temp_content.h"

namespace engine::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives a runtime frame by frame and compares the journal, an ordered list of entries such as
// A.update, with the expected order of calls. Recorders write the components' entries and
// SystemRecorders those of the systems, and a recorder's onUpdate callback lets a test create,
// deactivate or destroy objects in the middle of a frame. Most tests clear the journal after the
// set-up, so that only the calls under test remain. A frame of STEP seconds runs one fixed step at
// normal time scale.
constexpr float STEP = Time::FIXED_DELTA_TIME;

TEST(Lifecycle, CreationThenOneFrameRunsEveryHookInOrder) {
  Journal journal;  // outlives the runtime, whose end still calls the recorders
  Runtime runtime;
  addRecorder(runtime.scene(), journal, "A");
  addRecorder(runtime.scene(), journal, "B");
  // awake and onEnable run inside the call that adds the component, so A has finished both before
  // B exists. start waits for the first frame.
  EXPECT_THAT(journal, ElementsAre("A.awake", "A.onEnable", "B.awake", "B.onEnable"));

  journal.clear();
  runtime.frame(STEP);
  // The frame goes phase by phase, not object by object: both components finish one hook before
  // either gets the next.
  EXPECT_THAT(journal, ElementsAre("A.start", "B.start", "A.fixedUpdate", "B.fixedUpdate",
                                   "A.update", "B.update", "A.lateUpdate", "B.lateUpdate",
                                   "A.onGUI", "B.onGUI"));

  journal.clear();
  runtime.frame(STEP);
  EXPECT_THAT(only(journal, ".start"), IsEmpty()) << "start runs once";
}

TEST(Lifecycle, ObjectCreatedDuringUpdateStartsNextFrame) {
  Journal journal;  // outlives the runtime, whose end still calls the recorders
  Runtime runtime;
  Recorder& a = addRecorder(runtime.scene(), journal, "A");
  runtime.frame(STEP);
  journal.clear();

  // The callback clears itself so that the second frame does not make another C. It does so as its
  // last act, when its captures are no longer needed.
  a.onUpdate = [&](Recorder&) {
    addRecorder(runtime.scene(), journal, "C");
    a.onUpdate = nullptr;
  };
  runtime.frame(STEP);
  EXPECT_THAT(journal, ElementsAre("A.fixedUpdate", "A.update", "C.awake", "C.onEnable",
                                   "A.lateUpdate", "A.onGUI"))
      << "a component that joins during a phase is not called in that frame";

  journal.clear();
  runtime.frame(STEP);
  // C.start comes ahead of A.fixedUpdate: pending starts run before the frame's other phases.
  EXPECT_THAT(journal, ElementsAre("C.start", "A.fixedUpdate", "C.fixedUpdate", "A.update",
                                   "C.update", "A.lateUpdate", "C.lateUpdate", "A.onGUI",
                                   "C.onGUI"));
}

TEST(Lifecycle, ObjectDestroyedDuringAnotherCallbackIsSkippedAndEndsAtFrameEnd) {
  Journal journal;  // outlives the runtime, whose end still calls the recorders
  Runtime runtime;
  Recorder& a = addRecorder(runtime.scene(), journal, "A");
  Recorder& b = addRecorder(runtime.scene(), journal, "B");
  runtime.frame(STEP);
  journal.clear();

  // Taken before the destruction, to watch when the object really goes.
  Ref<GameObject> bObject(b.gameObject());
  a.onUpdate = [&](Recorder&) {
    runtime.scene().destroy(b.gameObject());
    EXPECT_EQ(runtime.scene().find("B"), nullptr) << "lookups skip it at once";
    EXPECT_TRUE(bObject) << "memory stays until the frame ends";
  };
  runtime.frame(STEP);
  // B had its fixed step before A destroyed it, then misses update, lateUpdate and onGUI. Its
  // onDisable and onDestroy wait until the phases are over.
  EXPECT_THAT(journal, ElementsAre("A.fixedUpdate", "B.fixedUpdate", "A.update", "A.lateUpdate",
                                   "A.onGUI", "B.onDisable", "B.onDestroy"));
  EXPECT_FALSE(bObject) << "a Ref reads null once the object is gone";
  EXPECT_EQ(runtime.scene().objectCount(), 1);
}

TEST(Lifecycle, DeactivationDuringAFrameDisablesAtOnceAndKeepsState) {
  Journal journal;  // outlives the runtime, whose end still calls the recorders
  Runtime runtime;
  Recorder& a = addRecorder(runtime.scene(), journal, "A");
  Recorder& b = addRecorder(runtime.scene(), journal, "B");
  runtime.frame(STEP);
  journal.clear();

  a.onUpdate = [&](Recorder&) { b.gameObject().setActive(false); };
  runtime.frame(STEP);
  // Unlike destruction, deactivation calls onDisable on the spot, here in the middle of A's
  // update. B's turn in that phase had not come yet, so it has no update entry.
  EXPECT_THAT(journal, ElementsAre("A.fixedUpdate", "B.fixedUpdate", "A.update", "B.onDisable",
                                   "A.lateUpdate", "A.onGUI"));

  // Otherwise A would switch B off again in the next frame.
  a.onUpdate = nullptr;
  journal.clear();
  // onEnable runs within this call, before the frame begins, which is why it heads the list.
  b.gameObject().setActive(true);
  runtime.frame(STEP);
  EXPECT_THAT(journal, ElementsAre("B.onEnable", "A.fixedUpdate", "B.fixedUpdate", "A.update",
                                   "B.update", "A.lateUpdate", "B.lateUpdate", "A.onGUI",
                                   "B.onGUI"))
      << "no second awake or start on reactivation";
}

// Needs no journal: the count shows both whether update was called and whether the state was kept.
class Counter : public Component {
 public:
  int updates = 0;
  void update() override { ++updates; }
};

TEST(Lifecycle, DisabledComponentGetsNoCallsAndKeepsItsState) {
  Runtime runtime;
  Counter& counter = runtime.scene().createObject("C").addComponent<Counter>();
  runtime.frame(STEP);
  runtime.frame(STEP);
  ASSERT_EQ(counter.updates, 2);
  counter.setEnabled(false);
  runtime.frame(STEP);
  runtime.frame(STEP);
  EXPECT_EQ(counter.updates, 2);
  EXPECT_FALSE(counter.isActiveAndEnabled());
  counter.setEnabled(true);
  runtime.frame(STEP);
  // Two frames before the pause and one after it; a component rebuilt on enabling would show 1.
  EXPECT_EQ(counter.updates, 3);
}

TEST(Lifecycle, ComponentDisabledBeforeItsFirstFrameStartsWhenEnabled) {
  Journal journal;  // outlives the runtime, whose end still calls the recorders
  Runtime runtime;
  Recorder& a = addRecorder(runtime.scene(), journal, "A");
  // The component has already had awake and onEnable by now, and only its start is outstanding.
  // That start is held back, not dropped, while it is disabled.
  a.setEnabled(false);
  runtime.frame(STEP);
  EXPECT_THAT(only(journal, ".start"), IsEmpty());
  a.setEnabled(true);
  journal.clear();
  runtime.frame(STEP);
  EXPECT_THAT(only(journal, ".start"), ElementsAre("A.start"));
}

TEST(Lifecycle, ChildOfInactiveParentWakesWhenTheParentIsActivated) {
  Journal journal;  // outlives the runtime, whose end still calls the recorders
  Runtime runtime;
  Recorder& parent = addRecorder(runtime.scene(), journal, "P");
  parent.gameObject().setActive(false);
  journal.clear();
  Recorder& child = addRecorder(runtime.scene(), journal, "C", &parent.transform());
  // activeSelf is the object's own switch, while activeInHierarchy also needs the parents to be
  // on.
  EXPECT_FALSE(child.gameObject().activeInHierarchy());
  EXPECT_TRUE(child.gameObject().activeSelf());
  EXPECT_THAT(journal, IsEmpty()) << "no awake while the hierarchy is inactive";

  parent.gameObject().setActive(true);
  // P was awake before it was switched off, so it gets onEnable alone. C was added under an
  // inactive parent and gets its awake now, after the parent's onEnable.
  EXPECT_THAT(journal, ElementsAre("P.onEnable", "C.awake", "C.onEnable"));
  EXPECT_EQ(runtime.scene().findObjectOfType<Recorder>(), &parent);
}

TEST(Lifecycle, DestroyingAParentEndsChildrenFirst) {
  Journal journal;  // outlives the runtime, whose end still calls the recorders
  Runtime runtime;
  Recorder& parent = addRecorder(runtime.scene(), journal, "P");
  addRecorder(runtime.scene(), journal, "C", &parent.transform());
  journal.clear();
  runtime.scene().destroy(parent.gameObject());
  runtime.frame(STEP);
  // The child goes through both hooks before the parent gets its first, so a parent's hooks cannot
  // count on its children still being there.
  EXPECT_THAT(journal, ElementsAre("C.onDisable", "C.onDestroy", "P.onDisable", "P.onDestroy"));
  EXPECT_EQ(runtime.scene().objectCount(), 0);
}

TEST(Lifecycle, DestroyAfterADelayUsesScaledTime) {
  Runtime runtime;
  GameObject& effect = runtime.scene().createObject("Effect");
  Ref<GameObject> ref(effect);
  runtime.scene().destroy(effect, 2.0f);
  // One step short of the delay, which is 100 steps of 0.02 s.
  for (int i = 0; i < 99; ++i) runtime.frame(STEP);  // 1.98 s
  EXPECT_TRUE(ref);
  runtime.time().setTimeScale(0.0f);
  // A full second of real frames, which would be far more than the remaining 0.02 s if the delay
  // ran on unscaled time.
  for (int i = 0; i < 50; ++i) runtime.frame(STEP);
  EXPECT_TRUE(ref) << "a paused game does not run the delay down";
  runtime.time().setTimeScale(1.0f);
  runtime.frame(STEP);
  // The second frame leaves room for rounding in the summed time, which might fall just short of 2
  // s after the first.
  runtime.frame(STEP);
  EXPECT_FALSE(ref);
}

TEST(Lifecycle, AComponentDestroyedAloneLeavesItsObject) {
  Journal journal;  // outlives the runtime, whose end still calls the recorders
  Runtime runtime;
  Recorder& a = addRecorder(runtime.scene(), journal, "A");
  GameObject& object = a.gameObject();
  journal.clear();
  // Passing the component instead of its object removes just that component.
  runtime.scene().destroy(a);
  // Lookups skip it at once, before the frame that runs its last hooks.
  EXPECT_EQ(object.getComponent<Recorder>(), nullptr);
  runtime.frame(STEP);
  EXPECT_THAT(journal, ElementsAre("A.onDisable", "A.onDestroy"));
  EXPECT_EQ(runtime.scene().find("A"), &object);
  EXPECT_TRUE(object.components().empty());
}

TEST(Lifecycle, FailingHookIsLoggedAndTheFrameGoesOn) {
  Journal journal;  // outlives the runtime, whose end still calls the recorders
  Runtime runtime;
  Recorder& a = addRecorder(runtime.scene(), journal, "A");
  addRecorder(runtime.scene(), journal, "B");
  runtime.frame(STEP);
  a.onUpdate = [](Recorder&) { throw std::runtime_error("boom"); };
  journal.clear();
  runtime.frame(STEP);
  // A has its entry although its callback threw, and B, next in the same phase, is still called.
  EXPECT_THAT(only(journal, ".update"), ElementsAre("A.update", "B.update"));
}

TEST(Lifecycle, TimeScaleZeroStopsFixedStepsButNotFrames) {
  Journal journal;  // outlives the runtime, whose end still calls the recorders
  Runtime runtime;
  addRecorder(runtime.scene(), journal, "A");
  runtime.time().setTimeScale(0.0f);
  journal.clear();
  for (int i = 0; i < 5; ++i) runtime.frame(STEP);
  EXPECT_THAT(only(journal, ".fixedUpdate"), IsEmpty());
  EXPECT_EQ(only(journal, ".update").size(), 5u);
  // Can be compared exactly, since the scale was zero before the first frame and nothing but zeros
  // were added. The unscaled time is a sum of floats and needs a tolerance.
  EXPECT_EQ(runtime.time().time(), 0.0);
  EXPECT_NEAR(runtime.time().unscaledTime(), 5 * STEP, 1e-6);
}

TEST(Lifecycle, FixedStepsFollowScaledTime) {
  Journal journal;  // outlives the runtime, whose end still calls the recorders
  Runtime runtime;
  addRecorder(runtime.scene(), journal, "A");
  runtime.frame(1.0f / 60.0f);  // starts; no full step yet
  // Time left over is carried to the next frame. The first frame brings 16.7 ms, less than a step
  // of 20 ms; the second makes it 33.3 ms, which runs one step and leaves 13.3 ms.
  for (int i = 0; i < 59; ++i) runtime.frame(1.0f / 60.0f);
  EXPECT_EQ(only(journal, ".fixedUpdate").size(), 50u) << "one second is 50 fixed steps";
}

// [SECTION] Systems among the components: the order of engine/core/frame_order.h

TEST(FrameOrder, OneFrameCallsSystemsAndComponentsInTheWrittenOrder) {
  Journal journal;  // outlives the runtime, whose end still calls the recorders
  Runtime runtime;
  // Systems are called in the order they were added, so P comes before Q in each phase.
  runtime.addSystem(std::make_unique<SystemRecorder>(journal, "P"));
  runtime.addSystem(std::make_unique<SystemRecorder>(journal, "Q"));
  addRecorder(runtime.scene(), journal, "A");
  journal.clear();
  runtime.frame(STEP);
  // A system's fixedStep follows the components' fixedUpdate, so it sees what they set in that
  // step. P ends its render before Q begins, and with no system drawing the GUI the pass runs
  // after both.
  EXPECT_THAT(journal, ElementsAre("P.beginFrame", "Q.beginFrame", "A.start", "A.fixedUpdate",
                                   "P.fixedStep", "Q.fixedStep", "P.afterFixedSteps",
                                   "Q.afterFixedSteps", "A.update", "A.lateUpdate", "P.lateFrame",
                                   "Q.lateFrame", "P.render", "P.render done", "Q.render",
                                   "Q.render done", "A.onGUI", "P.endFrame", "Q.endFrame"));
}

TEST(FrameOrder, AfterFixedStepsRunsOncePerFrameWithOrWithoutASteps) {
  Journal journal;
  Runtime runtime;
  runtime.addSystem(std::make_unique<SystemRecorder>(journal, "P"));
  addRecorder(runtime.scene(), journal, "A");
  // Gets start out of the way and uses up its whole step, so the first case begins with no time
  // carried over.
  runtime.frame(STEP);
  struct Case {
    float seconds;
    std::vector<std::string> expected;
  };
  // Two steps alternate between component and system, and are not grouped by kind. A quarter of a
  // step runs neither, yet afterFixedSteps is still called before update.
  const std::vector<Case> cases = {
      {2 * STEP, {"A.fixedUpdate", "P.fixedStep", "A.fixedUpdate", "P.fixedStep", "P.afterFixedSteps", "A.update"}},
      {STEP / 4, {"P.afterFixedSteps", "A.update"}},
  };
  for (const Case& c : cases) {
    journal.clear();
    runtime.frame(c.seconds);
    // Keeps only the four entries that the cases speak about, in the order they came.
    Journal middle;
    for (const std::string& entry : journal)
      if (entry == "A.fixedUpdate" || entry == "P.fixedStep" || entry == "P.afterFixedSteps" || entry == "A.update")
        middle.push_back(entry);
    EXPECT_EQ(middle, c.expected) << c.seconds << " s";
  }
}

TEST(FrameOrder, ASystemThatDrawsTheGUIRunsTheGUIPassInsideItsRender) {
  Journal journal;
  Runtime runtime;
  // The last argument makes this recorder run the GUI pass itself during its render.
  runtime.addSystem(std::make_unique<SystemRecorder>(journal, "P", true));
  addRecorder(runtime.scene(), journal, "A");
  journal.clear();
  runtime.frame(STEP);
  EXPECT_THAT(only(journal, "render"), ElementsAre("P.render"));
  // An entry's place in the journal; one that is absent gives the journal's size, which is past
  // every real place.
  const auto at = [&](const std::string& entry) { return std::find(journal.begin(), journal.end(), entry) - journal.begin(); };
  EXPECT_LT(at("P.render"), at("A.onGUI"));
  EXPECT_LT(at("A.onGUI"), at("P.render done"));
  // Also shows that the pass ran at all, which the two order checks take for granted.
  EXPECT_EQ(only(journal, ".onGUI").size(), 1u) << "the runtime does not run the pass again";
}

TEST(FrameOrder, ARequestedSceneLoadEndsTheFrameBeforeTheSystemsEndFrame) {
  TempContent content;
  content.write("scenes/empty.json", R"({"objects": []})");
  Journal journal;
  Runtime runtime(content.root());
  // The same file is listed twice, so the load of index 1 can be told from that of index 0 in the
  // journal.
  runtime.setBuildList({"scenes/empty.json", "scenes/empty.json"});
  // Loaded before the system is added, so P records nothing of this first load.
  runtime.loadSceneNow(0);
  runtime.addSystem(std::make_unique<SystemRecorder>(journal, "P"));
  Recorder& kept = addRecorder(runtime.scene(), journal, "K");
  // K is to survive the load, while A belongs to the scene and goes with it.
  runtime.scene().keepAcrossLoads(kept.gameObject());
  addRecorder(runtime.scene(), journal, "A");
  runtime.frame(STEP);
  journal.clear();
  // Only asks for the load; the frame that follows still runs its phases in the old scene, as the
  // A.onGUI entry shows.
  runtime.loadScene(1);
  runtime.frame(STEP);
  // The last seven entries are enough: the frame's earlier phases come before them and are not
  // what this test is about.
  const std::vector<std::string> tail(journal.end() - 7, journal.end());
  // K has no onDisable or onDestroy here. It hears of the new scene after the systems do, and
  // endFrame comes last, when the new scene is already in place.
  EXPECT_THAT(tail, ElementsAre("A.onGUI", "P.beforeSceneUnload", "A.onDisable", "A.onDestroy",
                                "P.afterSceneLoad 1", "K.onSceneLoaded 1", "P.endFrame"));
}

}  // namespace
}  // namespace engine::test
