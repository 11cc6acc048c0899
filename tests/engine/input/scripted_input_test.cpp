// Replaying a timeline frame by frame, and handing clicks and typing to the widget sink.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/log/log.h"

namespace engine {
namespace {

// Replays parsed timelines through ScriptedInput and checks what the receiving Input shows. The
// calling order is that of a game loop: beginFrame clears the last frame's edges, then advance
// applies the events due by the given time. Click and type events go to a widget sink instead, and
// requests that nothing matches end up in the log. Sections opened by after_scene hold their
// events back until sceneLoaded reports the right scene, whose load time becomes their zero. The
// helper here records a test failure if a script doesn't parse, but still returns it, so the
// caller carries on.
InputScript parseOrFail(std::string_view text) {
  InputScript script;
  std::string error;
  EXPECT_TRUE(InputScript::parse(text, "test.txt", script, error)) << error;
  return script;
}

// The times are picked against a frame step of 0.05. Most fall on a frame; 0.23 and 0.24 fall
// between two and must be added together in the next one.
constexpr const char* TIMELINE = R"(# frames run every 0.05 s of game time
0.00  pointer_to   100 200      # a warp: no axis sees it
0.10  key_down     Tab
0.10  key_up       Tab          # same frame: down and up, never held
0.20  pointer_down left
0.23  pointer_move 12 -5        # due between frames: applies at 0.25
0.24  pointer_move 3 0
0.30  pointer_up   left
0.40  touch_begin  0 400 300
0.45  touch_move   0 430 310
0.60  touch_end    0
0.70  button_down  PauseGame
0.75  button_up    PauseGame
)";

// What a reader of Input should see in one frame. For Tab, the left button and PauseGame it holds
// both edges and the held state; a row states the full picture, so an edge that lingers into the
// next frame is caught.
struct Frame {
  bool tabDown, tabUp, tabHeld;
  bool leftDown, leftHeld, leftUp;
  float mouseX, mouseY;
  int touches;
  TouchPhase phase;  // of touch 0 when touches > 0
  float touchDx;
  bool pauseDown, pauseHeld, pauseUp;
};

// A short name that keeps the rows below aligned. It is also the filler in rows without a touch,
// where the phase isn't compared.
constexpr auto S = TouchPhase::Stationary;
// One row per frame at t = 0, 0.05, 0.10, ...
const Frame FRAMES[] = {
    /* 0.00 */ {false, false, false, false, false, false, 0.0f, 0.0f, 0, S, 0, false, false, false},
    /* 0.05 */ {false, false, false, false, false, false, 0.0f, 0.0f, 0, S, 0, false, false, false},
    /* 0.10 */ {true, true, false, false, false, false, 0.0f, 0.0f, 0, S, 0, false, false, false},
    /* 0.15 */ {false, false, false, false, false, false, 0.0f, 0.0f, 0, S, 0, false, false, false},
    /* 0.20 */ {false, false, false, true, true, false, 0.0f, 0.0f, 0, S, 0, false, false, false},
    /* 0.25 */ {false, false, false, false, true, false, 1.5f, 0.5f, 0, S, 0, false, false, false},
    /* 0.30 */ {false, false, false, false, false, true, 0.0f, 0.0f, 0, S, 0, false, false, false},
    /* 0.35 */ {false, false, false, false, false, false, 0.0f, 0.0f, 0, S, 0, false, false, false},
    /* 0.40 */ {false, false, false, false, false, false, 0.0f, 0.0f, 1, TouchPhase::Began, 0, false, false, false},
    /* 0.45 */ {false, false, false, false, false, false, 0.0f, 0.0f, 1, TouchPhase::Moved, 30, false, false, false},
    /* 0.50 */ {false, false, false, false, false, false, 0.0f, 0.0f, 1, S, 0, false, false, false},
    /* 0.55 */ {false, false, false, false, false, false, 0.0f, 0.0f, 1, S, 0, false, false, false},
    /* 0.60 */ {false, false, false, false, false, false, 0.0f, 0.0f, 1, TouchPhase::Ended, 0, false, false, false},
    /* 0.65 */ {false, false, false, false, false, false, 0.0f, 0.0f, 0, S, 0, false, false, false},
    /* 0.70 */ {false, false, false, false, false, false, 0.0f, 0.0f, 0, S, 0, true, true, false},
    /* 0.75 */ {false, false, false, false, false, false, 0.0f, 0.0f, 0, S, 0, false, false, true},
    /* 0.80 */ {false, false, false, false, false, false, 0.0f, 0.0f, 0, S, 0, false, false, false},
};

TEST(ScriptedInputReplay, DesktopFramesReadBackAsTheTimelineSays) {
  ScriptedInput player(parseOrFail(TIMELINE));
  Input input;
  input.setPlatform(Platform::Desktop);
  double time = 0.0;  // accumulated like a frame clock, so times such as 0.70 meet rounding
  int index = 0;
  for (const Frame& f : FRAMES) {
    SCOPED_TRACE("frame " + std::to_string(index) + " at t=" + std::to_string(time));
    // Must come before advance: called afterwards, it would wipe the edges and movement the script
    // has just produced.
    input.beginFrame();
    player.advance(time, input);
    EXPECT_EQ(input.keyWentDown(Key::Tab), f.tabDown);
    EXPECT_EQ(input.keyWentUp(Key::Tab), f.tabUp);
    EXPECT_EQ(input.keyHeld(Key::Tab), f.tabHeld);
    EXPECT_EQ(input.pointerWentDown(PointerButton::Primary), f.leftDown);
    EXPECT_EQ(input.pointerHeld(PointerButton::Primary), f.leftHeld);
    EXPECT_EQ(input.pointerWentUp(PointerButton::Primary), f.leftUp);
    EXPECT_FALSE(input.pointerHeld(PointerButton::Secondary));
    // At 0.25 both moves are due: (12 + 3) pixels * 0.1 = 1.5. For Mouse Y, 5 pixels up the screen
    // read as +0.5.
    EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), f.mouseX);
    EXPECT_FLOAT_EQ(input.getAxis("Mouse Y"), f.mouseY);
    // An ASSERT, since reading touch 0 below needs the touch to exist.
    ASSERT_EQ(input.touchCount(), f.touches);
    if (f.touches > 0) {
      EXPECT_EQ(input.touch(0).id, 0);
      EXPECT_EQ(touchPhaseName(input.touch(0).phase), touchPhaseName(f.phase));
      EXPECT_FLOAT_EQ(input.touch(0).deltaPosition.x, f.touchDx);
    }
    EXPECT_EQ(input.buttonWentDown("PauseGame"), f.pauseDown);
    EXPECT_EQ(input.buttonHeld("PauseGame"), f.pauseHeld);
    EXPECT_EQ(input.buttonWentUp("PauseGame"), f.pauseUp);
    // Row 15 is t = 0.75, where the last event is applied; the script counts as finished in that
    // same frame.
    EXPECT_EQ(player.finished(), index >= 15);
    // Repeated adding of 0.05 can land slightly below a written time such as 0.40. The row for
    // that time must still see its event, not the row after it.
    time += 0.05;
    ++index;
  }
  // The warp to (100, 200) plus the moves (12, -5) and (3, 0) gives (115, 195). Had the touch
  // driven the pointer, it would have ended at (430, 310).
  EXPECT_EQ(input.pointerPosition(), glm::vec2(115.0f, 195.0f)) << "touches on desktop never moved it";
  EXPECT_DOUBLE_EQ(player.endTime(), 0.75);
}

TEST(ScriptedInputReplay, OnAPhoneTheScriptsFingerAlsoDrivesThePointer) {
  ScriptedInput player(parseOrFail("0.0 touch_begin 0 400 300\n"
                                   "0.1 touch_move 0 430 300\n"
                                   "0.2 touch_end 0\n"));
  Input input;
  input.setPlatform(Platform::Android);
  // Holds the pointer and the touch side by side, because on a phone one scripted finger must show
  // up as both.
  struct Row {
    double time;
    bool down, held, up;
    float mouseX, touchDx;
    TouchPhase phase;
  };
  // Landing gives a press but no axis movement. The move of 30 pixels then reads as 3.0 on the
  // axis and 30 in the touch delta, and the lift gives the release edge together with Ended.
  const Row rows[] = {{0.0, true, true, false, 0.0f, 0.0f, TouchPhase::Began},
                      {0.1, false, true, false, 3.0f, 30.0f, TouchPhase::Moved},
                      {0.2, false, false, true, 0.0f, 0.0f, TouchPhase::Ended}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.time);
    input.beginFrame();
    player.advance(r.time, input);
    EXPECT_EQ(input.pointerWentDown(PointerButton::Primary), r.down);
    EXPECT_EQ(input.pointerHeld(PointerButton::Primary), r.held);
    EXPECT_EQ(input.pointerWentUp(PointerButton::Primary), r.up);
    EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), r.mouseX);
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touch(0).phase, r.phase);
    EXPECT_FLOAT_EQ(input.touch(0).deltaPosition.x, r.touchDx);
  }
  EXPECT_EQ(input.pointerPosition(), glm::vec2(430.0f, 300.0f));
}

TEST(ScriptedInputReplay, ALongFrameAppliesEverythingDueInFileOrder) {
  // Up before down at the same time leaves the key held; the frame sees both edges.
  ScriptedInput player(parseOrFail("0.1 key_down A\n0.2 key_up A\n0.2 key_down A\n0.9 key_down B\n"));
  Input input;
  input.beginFrame();
  // One long frame covers three events. They are applied in file order, so the key goes down, up
  // and down again and ends up held.
  player.advance(0.5, input);
  EXPECT_TRUE(input.keyWentDown(Key::A));
  EXPECT_TRUE(input.keyWentUp(Key::A));
  EXPECT_TRUE(input.keyHeld(Key::A));
  EXPECT_FALSE(input.keyHeld(Key::B)) << "not due yet";
  EXPECT_FALSE(player.finished());
  input.beginFrame();
  // Applied events are not replayed: the player keeps its place in the script, so repeating a time
  // shows no new press.
  player.advance(0.5, input);  // the same time again applies nothing twice
  EXPECT_FALSE(input.keyWentDown(Key::A));
  // A second advance within the same frame is allowed and picks up just what has become due since.
  player.advance(0.9, input);
  EXPECT_TRUE(input.keyWentDown(Key::B));
  EXPECT_TRUE(player.finished());
}

TEST(ScriptedInputWidgets, ClicksAndTypingGoToTheSinkAndUnmatchedOnesAreLogged) {
  ScriptedInput player(parseOrFail("1.0 click \"Start\"\n"
                                   "1.0 type \"NickName\" \"Ann\"\n"
                                   "2.0 click \"Missing\"\n"
                                   "2.0 type \"Nowhere\" \"x\"\n"));
  std::vector<WidgetRequest> seen;
  // Stands in for the user interface: it records each request and claims to know two names. The
  // return value decides whether the player logs the request as unmatched.
  player.setWidgetSink([&](const WidgetRequest& r) {
    seen.push_back(r);
    return r.target == "Start" || r.target == "NickName" ? WidgetResult::Handled
                                                          : WidgetResult::Unmatched;
  });
  LogCapture log;
  Input input;
  // Just short of the time on the first two lines, so nothing may reach the sink yet.
  player.advance(0.99, input);
  EXPECT_TRUE(seen.empty());
  player.advance(1.0, input);
  // Both requests due at 1.0 arrive in file order, with the script line attached.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].action, WidgetRequest::Action::Click);
  EXPECT_EQ(seen[0].target, "Start");
  EXPECT_EQ(seen[0].line, 1);
  EXPECT_EQ(seen[1].action, WidgetRequest::Action::Type);
  EXPECT_EQ(seen[1].target, "NickName");
  EXPECT_EQ(seen[1].text, "Ann");
  // Handled requests leave no trace in the log.
  EXPECT_TRUE(log.lines().empty());
  player.advance(2.0, input);
  EXPECT_EQ(seen.size(), 4u);
  // Clicks and typing have different messages, so the log shows which kind of request found
  // nothing.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Input: no widget matches \"Missing\"",
                                                   "Input: no input field matches \"Nowhere\""}));
}

TEST(ScriptedInputWidgets, WithoutASinkEveryClickIsUnmatched) {
  ScriptedInput player(parseOrFail("0 click \"Start\"\n0 click \"Start\"\n"));
  LogCapture log;
  Input input;
  player.advance(0.0, input);
  // Two equal clicks give two log lines: repeats are not merged, and a missing sink counts as no
  // match rather than a failure.
  EXPECT_EQ(log.count("Input: no widget matches \"Start\""), 2);
}

TEST(ScriptedInputSections, ASectionCountsFromTheLoadOfItsSceneAfterTheEventsBeforeIt) {
  ScriptedInput player(parseOrFail("0.2 key_down A\n"
                                   "after_scene 2\n"
                                   "0.5 key_down B\n"
                                   "after_scene 2\n"
                                   "0.0 key_down C\n"));
  Input input;
  // Scene 2 loaded before the section was reached does not start it.
  player.sceneLoaded(2, 0.1);
  // The load of scene 2 at 0.1 came while section 0 was still running, so it doesn't count for the
  // section that follows.
  player.advance(0.1, input);
  EXPECT_FALSE(input.keyHeld(Key::A));
  player.advance(0.2, input);
  EXPECT_TRUE(input.keyHeld(Key::A));
  // With the last event of section 0 applied, the player moves on at once to waiting for scene 2.
  EXPECT_TRUE(player.waitingForScene());
  player.advance(5.0, input);
  EXPECT_FALSE(input.keyHeld(Key::B)) << "the section waits for its scene however long it takes";
  player.sceneLoaded(1, 5.0);  // another scene: still waiting
  player.advance(6.0, input);
  EXPECT_FALSE(input.keyHeld(Key::B));
  // The load time becomes the section's zero, so its event at 0.5 is due at 6.0 + 0.5 = 6.5. That
  // is why 6.49 still shows nothing.
  player.sceneLoaded(2, 6.0);
  EXPECT_FALSE(player.waitingForScene());
  player.advance(6.49, input);
  EXPECT_FALSE(input.keyHeld(Key::B));
  player.advance(6.5, input);
  EXPECT_TRUE(input.keyHeld(Key::B));
  // The next section on the same scene needs a load of its own.
  player.advance(7.0, input);
  EXPECT_FALSE(input.keyHeld(Key::C));
  // A load starts one section only, even when the next one names the same scene. This second load
  // makes 7.5 the new zero, and the event at 0.0 is due at once.
  player.sceneLoaded(2, 7.5);
  player.advance(7.5, input);
  EXPECT_TRUE(input.keyHeld(Key::C));
  EXPECT_TRUE(player.finished());
}

TEST(ScriptedInputSections, AScriptThatStartsWithASectionWaitsForTheFirstLoad) {
  ScriptedInput player(parseOrFail("after_scene 0\n0.0 key_down A\n"));
  Input input;
  // The clock is already past the event's written time of 0.0, but that time has no meaning until
  // scene 0 has loaded.
  player.advance(1.0, input);
  EXPECT_FALSE(input.keyHeld(Key::A));
  player.sceneLoaded(0, 1.0);
  // The same time as before now applies the event, because the load at 1.0 made it due at 1.0 +
  // 0.0.
  player.advance(1.0, input);
  EXPECT_TRUE(input.keyHeld(Key::A));
}

}  // namespace
}  // namespace engine
