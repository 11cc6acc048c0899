// Input state: edges, named-button mapping, axes, touches and the phone pointer rules.
#include <gtest/gtest.h>

#include "engine/input/input.h"

namespace engine {
namespace {

// Drives an Input object directly with raw events and reads back what a game would see in that
// frame. Events change the held state and the current frame's edges at once, and beginFrame starts
// the next frame by clearing edges, movement and typed text. The tests therefore depend on where
// beginFrame is called: without it, an earlier press would still read as new. Keys, pad buttons
// and script-driven buttons feed the same named buttons, and on phone platforms touches and the
// pointer feed each other. The last tests cover the ways input is withdrawn: releasing, capturing
// and consuming.
struct KeyMapping {
  Key key;
  std::optional<NamedButton> button;  // nullopt: the key drives no named button
};

// Runs the test below once for each key in the table, including keys that must drive no named
// button.
class NamedButtonFromKey : public ::testing::TestWithParam<KeyMapping> {};

TEST_P(NamedButtonFromKey, PressAndReleaseDriveExactlyTheMappedButton) {
  const KeyMapping m = GetParam();
  Input input;
  input.beginFrame();
  input.keyDown(m.key);
  // Walking through all the named buttons also catches a key that drives a second button besides
  // its own.
  for (std::size_t n = 0; n < NAMED_BUTTON_COUNT; ++n) {
    const auto b = static_cast<NamedButton>(n);
    // An empty optional compares unequal to every button, so for an unmapped key this is false
    // throughout and the loop expects silence.
    const bool mapped = m.button == b;
    EXPECT_EQ(input.buttonWentDown(b), mapped) << keyName(m.key) << " " << namedButtonName(b);
    // The same state is read by name here and by enum above, so the two lookups have to agree.
    EXPECT_EQ(input.buttonHeld(namedButtonName(b)), mapped) << keyName(m.key);
  }
  input.beginFrame();
  if (m.button) {
    EXPECT_TRUE(input.buttonHeld(*m.button));
    EXPECT_FALSE(input.buttonWentDown(*m.button)) << "the down edge lasts one frame";
  }
  input.keyUp(m.key);
  // No beginFrame since the key went up, so the release edge is still visible while held is
  // already false.
  for (std::size_t n = 0; n < NAMED_BUTTON_COUNT; ++n) {
    const auto b = static_cast<NamedButton>(n);
    EXPECT_EQ(input.buttonWentUp(b), m.button == b) << keyName(m.key);
    EXPECT_FALSE(input.buttonHeld(b));
  }
}

// Several keys share a button: Up and Left give Prev, while Escape, P and Back give Pause. The
// last three keys have no mapping.
INSTANTIATE_TEST_SUITE_P(
    Keys, NamedButtonFromKey,
    ::testing::Values(KeyMapping{Key::Return, NamedButton::Select},
                      KeyMapping{Key::Up, NamedButton::Prev}, KeyMapping{Key::Left, NamedButton::Prev},
                      KeyMapping{Key::Down, NamedButton::Next},
                      KeyMapping{Key::Right, NamedButton::Next},
                      KeyMapping{Key::Escape, NamedButton::Pause},
                      KeyMapping{Key::P, NamedButton::Pause}, KeyMapping{Key::Back, NamedButton::Pause},
                      KeyMapping{Key::Space, std::nullopt}, KeyMapping{Key::Tab, std::nullopt},
                      KeyMapping{Key::A, std::nullopt}));

TEST(NamedButtons, PadButtonsFollowTheTable) {
  const std::pair<PadButton, NamedButton> table[] = {
      {PadButton::A, NamedButton::Select},         {PadButton::DpadUp, NamedButton::Prev},
      {PadButton::DpadLeft, NamedButton::Prev},    {PadButton::LeftShoulder, NamedButton::Prev},
      {PadButton::DpadDown, NamedButton::Next},    {PadButton::DpadRight, NamedButton::Next},
      {PadButton::RightShoulder, NamedButton::Next}, {PadButton::Start, NamedButton::Pause},
      {PadButton::B, NamedButton::Pause}};
  for (const auto& [pad, button] : table) {
    // A fresh Input per row matters because no frame is started in the loop. With a shared one,
    // the press edge left by DpadUp would make the DpadLeft row pass by itself, since both drive
    // Prev.
    Input input;
    input.padButtonDown(pad);
    EXPECT_TRUE(input.buttonWentDown(button)) << namedButtonName(button);
    input.padButtonUp(pad);
    EXPECT_TRUE(input.buttonWentUp(button)) << namedButtonName(button);
  }
  Input input;
  // Y is not in the table above and must leave every named button alone.
  input.padButtonDown(PadButton::Y);
  for (std::size_t n = 0; n < NAMED_BUTTON_COUNT; ++n) {
    EXPECT_FALSE(input.buttonHeld(static_cast<NamedButton>(n)));
  }
}

TEST(NamedButtons, SeveralSourcesMakeOnePressUntilTheLastLetsGo) {
  Input input;
  input.keyDown(Key::Up);
  // Clears the edge from the Up key, so a press seen below could come only from the two new
  // sources.
  input.beginFrame();
  input.padButtonDown(PadButton::DpadLeft);
  input.namedButtonDown(NamedButton::Prev);
  EXPECT_FALSE(input.buttonWentDown("PrevButton")) << "already held by the Up key";
  // Three sources hold Prev at this point. Letting go of two of them must give no release edge;
  // that comes with the third.
  input.keyUp(Key::Up);
  input.padButtonUp(PadButton::DpadLeft);
  EXPECT_TRUE(input.buttonHeld("PrevButton")) << "the script still holds it";
  EXPECT_FALSE(input.buttonWentUp("PrevButton"));
  input.namedButtonUp(NamedButton::Prev);
  EXPECT_TRUE(input.buttonWentUp("PrevButton"));
  EXPECT_FALSE(input.buttonHeld("PrevButton"));
}

TEST(NamedButtons, UnknownAndMisspelledNamesReadFalse) {
  Input input;
  input.keyDown(Key::Return);
  EXPECT_TRUE(input.buttonHeld("SelectButton"));
  // Lookup by name is case-sensitive, and an unknown name simply reads false.
  EXPECT_FALSE(input.buttonHeld("selectbutton"));
  EXPECT_FALSE(input.buttonWentDown("Fire"));
}

TEST(Keys, EdgesHeldAndRepeats) {
  Input input;
  input.beginFrame();
  // Down and up within one frame leave both edges set and held false. A reader that looks only at
  // held would miss this press.
  input.keyDown(Key::Tab);
  input.keyUp(Key::Tab);
  EXPECT_TRUE(input.keyWentDown(Key::Tab));
  EXPECT_TRUE(input.keyWentUp(Key::Tab));
  EXPECT_FALSE(input.keyHeld(Key::Tab));

  input.beginFrame();
  EXPECT_FALSE(input.keyWentDown(Key::Tab));
  EXPECT_FALSE(input.keyWentUp(Key::Tab));
  input.keyDown(Key::Space);
  // Drops the first press edge, so the repeated keyDown is tested by itself.
  input.beginFrame();
  input.keyDown(Key::Space);  // a second down without an up (key repeat) is no new press
  EXPECT_FALSE(input.keyWentDown(Key::Space));
  EXPECT_TRUE(input.keyHeld(Key::Space));
  input.keyUp(Key::Tab);  // an up without a down is no release
  EXPECT_FALSE(input.keyWentUp(Key::Tab));
}

TEST(Keys, NamesRoundTripAndAliases) {
  // Starts at 1, so value 0 is not part of the round trip. A key added without a name fails here.
  for (std::size_t k = 1; k < KEY_COUNT; ++k) {
    const auto key = static_cast<Key>(k);
    ASSERT_FALSE(keyName(key).empty()) << k;
    EXPECT_EQ(keyFromName(keyName(key)), key) << keyName(key);
  }
  // Lookup ignores case and also accepts aliases such as Enter for Return, and a digit names its
  // number key. A longer word such as "Tabs" must not match by its beginning.
  EXPECT_EQ(keyFromName("tab"), Key::Tab);
  EXPECT_EQ(keyFromName("Enter"), Key::Return);
  EXPECT_EQ(keyFromName("esc"), Key::Escape);
  EXPECT_EQ(keyFromName("q"), Key::Q);
  EXPECT_EQ(keyFromName("7"), Key::Num7);
  EXPECT_EQ(keyFromName("Tabs"), std::nullopt);
  EXPECT_EQ(keyFromName(""), std::nullopt);
}

TEST(Platforms, ParseAcceptsTheThreeNamesAndRejectsOthers) {
  const std::pair<const char*, Platform> good[] = {
      {"desktop", Platform::Desktop}, {"android", Platform::Android}, {"iphone", Platform::IPhone}};
  for (const auto& [name, platform] : good) {
    // Starts from a platform other than the expected one, so a parse that returns true without
    // writing the result is caught.
    Platform out = platform == Platform::Desktop ? Platform::IPhone : Platform::Desktop;
    std::string error;
    EXPECT_TRUE(parsePlatform(name, out, error)) << name;
    EXPECT_EQ(out, platform) << name;
    EXPECT_EQ(platformName(platform), name);
  }
  // Platform names must match exactly: capitals, a trailing space and the empty string are all
  // refused.
  for (const char* bad : {"Android", "ios", "", "desktop ", "windows"}) {
    Platform out = Platform::Android;
    std::string error;
    EXPECT_FALSE(parsePlatform(bad, out, error)) << bad;
    EXPECT_EQ(out, Platform::Android) << "left unchanged on error";
    // The rejected name is quoted in the message, so even an empty one shows up, as "".
    EXPECT_NE(error.find("\"" + std::string(bad) + "\""), std::string::npos) << error;
    EXPECT_NE(error.find("desktop, android or iphone"), std::string::npos) << error;
  }
  EXPECT_EQ(buildPlatform(), Platform::Desktop);  // this suite is built for Linux
  EXPECT_TRUE(isHandheld(Platform::Android));
  EXPECT_TRUE(isHandheld(Platform::IPhone));
  EXPECT_FALSE(isHandheld(Platform::Desktop));
}

TEST(Axes, ScaledPerPixelYUpAndResetForTheRestOfTheFrame) {
  Input input;
  input.beginFrame();
  // The two moves add up to (10, 10) pixels. At 0.1 per pixel Mouse X reads 1.0, and Mouse Y reads
  // -1.0 because screen y grows downwards while the axis points up.
  input.pointerMovedBy({12.0f, 5.0f});
  input.pointerMovedBy({-2.0f, 5.0f});
  EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 1.0f);
  EXPECT_FLOAT_EQ(input.getAxis("Mouse Y"), -1.0f) << "moving down the screen reads negative";
  EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), 0.0f);

  // Clears the movement gathered so far in this frame, not the position.
  input.resetAxes();
  EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 0.0f);
  EXPECT_FLOAT_EQ(input.getAxis("Mouse Y"), 0.0f);
  EXPECT_EQ(input.pointerPosition(), glm::vec2(10.0f, 10.0f)) << "the pointer itself stays put";

  // An absolute move counts as movement from the last position: (10, 10) to (13, 6) is +3 and -4
  // pixels, which reads as 0.3 and 0.4.
  input.pointerMovedTo({13.0f, 6.0f});
  EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 0.3f);
  EXPECT_FLOAT_EQ(input.getAxis("Mouse Y"), 0.4f);
  input.beginFrame();
  EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 0.0f);
}

TEST(Pointer, AWarpMovesThePointerWithoutMovement) {
  Input input;
  input.pointerMovedTo({10.0f, 10.0f});
  input.beginFrame();
  // Unlike pointerMovedTo, a warp sets the position without adding the jump of 390 pixels to the
  // axis.
  input.pointerWarpTo({400.0f, 300.0f});
  EXPECT_EQ(input.pointerPosition(), glm::vec2(400.0f, 300.0f));
  EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 0.0f);
  EXPECT_FLOAT_EQ(input.getAxis("Mouse Y"), 0.0f);
  // Later movement continues from the warped position: 400 + 5 = 405, and the axis holds just
  // those 5 pixels.
  input.pointerMovedBy({5.0f, 0.0f});
  EXPECT_EQ(input.pointerPosition(), glm::vec2(405.0f, 300.0f));
  EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 0.5f);
}

TEST(Pointer, BottomLeftOriginUsesTheScreenHeight) {
  Input input;
  input.setScreenSize(800, 480);
  input.pointerMovedTo({100.0f, 30.0f});
  EXPECT_EQ(input.pointerPosition(), glm::vec2(100.0f, 30.0f));
  // Only y is flipped, using the screen height set above: 480 - 30 = 450.
  EXPECT_EQ(input.pointerPositionBottomLeft(), glm::vec2(100.0f, 450.0f));
}

TEST(Touches, ATapInsideOneFrameReadsBeganThenEnded) {
  Input input;
  input.beginFrame();
  input.touchBegin(3, {10.0f, 20.0f});
  input.touchMove(3, {14.0f, 20.0f});
  input.touchEnd(3);
  ASSERT_EQ(input.touchCount(), 1);
  // The finger has already lifted, yet this frame reports Began so that the landing isn't lost.
  // The movement before the lift is kept in the delta.
  EXPECT_EQ(input.touch(0).phase, TouchPhase::Began);
  EXPECT_EQ(input.touch(0).deltaPosition, glm::vec2(4.0f, 0.0f));
  input.beginFrame();
  ASSERT_EQ(input.touchCount(), 1);
  // The postponed end appears one frame later, at the last position and with no movement; the
  // touch is gone in the frame after that.
  EXPECT_EQ(input.touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(input.touch(0).position, glm::vec2(14.0f, 20.0f));
  EXPECT_EQ(input.touch(0).deltaPosition, glm::vec2(0.0f));
  input.beginFrame();
  EXPECT_EQ(input.touchCount(), 0);
}

TEST(Touches, FingersKeepTheirOrderAndIdsAndUnknownIdsAreIgnored) {
  Input input;
  input.touchBegin(5, {1.0f, 1.0f});
  input.touchBegin(2, {2.0f, 2.0f});
  // Moves the touches past Began, so the untouched finger reads Stationary and the other one
  // Moved.
  input.beginFrame();
  input.touchMove(2, {4.0f, 1.0f});
  // Finger 9 never landed. Its move and end must neither create a touch nor disturb the two that
  // exist.
  input.touchMove(9, {0.0f, 0.0f});
  input.touchEnd(9);
  ASSERT_EQ(input.touchCount(), 2);
  // Touches are listed in the order they landed, not sorted by id: finger 5 stays ahead of finger
  // 2.
  EXPECT_EQ(input.touch(0).id, 5);
  EXPECT_EQ(input.touch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(input.touch(1).id, 2);
  EXPECT_EQ(input.touch(1).phase, TouchPhase::Moved);
  EXPECT_EQ(input.touch(1).deltaPosition, glm::vec2(2.0f, -1.0f));
  ASSERT_NE(input.findTouch(2), nullptr);
  EXPECT_EQ(input.findTouch(2)->position, glm::vec2(4.0f, 1.0f));
  EXPECT_EQ(input.findTouch(9), nullptr);
}

TEST(Touches, OnDesktopTouchesLeaveThePointerAlone) {
  Input input;
  input.setPlatform(Platform::Desktop);
  input.touchBegin(0, {400.0f, 300.0f});
  input.touchMove(0, {430.0f, 300.0f});
  EXPECT_FALSE(input.pointerHeld(PointerButton::Primary));
  EXPECT_EQ(input.pointerPosition(), glm::vec2(0.0f));
  EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 0.0f);
  // Pressing the mouse adds no second touch on desktop; the count stays at the one real finger.
  input.pointerButtonDown(PointerButton::Primary);
  EXPECT_EQ(input.touchCount(), 1) << "and the mouse makes no touch";
}

TEST(Touches, OnPhonesTheFirstFingerDrivesThePointer) {
  Input input;
  input.setPlatform(Platform::Android);
  input.beginFrame();
  input.touchBegin(7, {400.0f, 300.0f});
  // The first finger to land acts as the primary button and takes the pointer with it.
  EXPECT_TRUE(input.pointerWentDown(PointerButton::Primary));
  EXPECT_EQ(input.pointerPosition(), glm::vec2(400.0f, 300.0f));
  EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 0.0f) << "landing is a jump, not movement";
  input.touchBegin(8, {100.0f, 100.0f});  // a second finger: a touch only
  input.beginFrame();
  input.touchMove(8, {150.0f, 100.0f});
  EXPECT_EQ(input.pointerPosition(), glm::vec2(400.0f, 300.0f));
  // The finger moves 30 pixels right and 10 up, so the axes read 3.0 and +1.0. Finger 8 moved
  // earlier in this frame and must not have added to them.
  input.touchMove(7, {430.0f, 290.0f});
  EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(input.getAxis("Mouse Y"), 1.0f);
  EXPECT_EQ(input.touchCount(), 2) << "the pointer made no touch of its own";
  // Lifting the second finger doesn't release the button; just the finger that drives the pointer
  // does.
  input.touchEnd(8);
  EXPECT_TRUE(input.pointerHeld(PointerButton::Primary));
  input.touchEnd(7);
  EXPECT_TRUE(input.pointerWentUp(PointerButton::Primary));
  EXPECT_FALSE(input.pointerHeld(PointerButton::Primary));
}

TEST(Touches, OnPhonesTheMouseMakesATouch) {
  Input input;
  input.setPlatform(Platform::IPhone);
  input.pointerMovedTo({50.0f, 60.0f});
  EXPECT_EQ(input.touchCount(), 0) << "no touch while no button is held";
  input.beginFrame();
  input.pointerButtonDown(PointerButton::Primary);
  ASSERT_EQ(input.touchCount(), 1);
  // The touch made by the mouse carries a reserved id, which tells it apart from a finger's.
  EXPECT_EQ(input.touch(0).id, Input::MOUSE_TOUCH_ID);
  EXPECT_EQ(input.touch(0).phase, TouchPhase::Began);
  EXPECT_EQ(input.touch(0).position, glm::vec2(50.0f, 60.0f));
  input.beginFrame();
  input.pointerMovedBy({-8.0f, 0.0f});
  EXPECT_EQ(input.touch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(input.touch(0).deltaPosition, glm::vec2(-8.0f, 0.0f));
  input.beginFrame();
  input.pointerButtonUp(PointerButton::Primary);
  EXPECT_EQ(input.touch(0).phase, TouchPhase::Ended);
  // The ended touch leaves the list at the next beginFrame, and the secondary button, held by
  // then, must not put a new one there.
  input.pointerButtonDown(PointerButton::Secondary);
  input.beginFrame();
  EXPECT_EQ(input.touchCount(), 0) << "only the primary button touches";
}

TEST(ReleaseAll, EverythingHeldGoesUpWithItsEdge) {
  Input input;
  // On a phone platform the touch below also holds the primary pointer button, so one releaseAll
  // covers keys, pad, script, pointer and touch.
  input.setPlatform(Platform::Android);
  input.keyDown(Key::Escape);
  input.padButtonDown(PadButton::A);
  input.namedButtonDown(NamedButton::Next);
  input.touchBegin(1, {5.0f, 5.0f});
  // Without this the press edges would still be set, and the touch would still be in its Began
  // frame.
  input.beginFrame();
  input.releaseAll();
  EXPECT_TRUE(input.keyWentUp(Key::Escape));
  EXPECT_FALSE(input.keyHeld(Key::Escape));
  // Pause comes from the Escape key, Select from pad button A and Next from the script's own
  // press.
  EXPECT_TRUE(input.buttonWentUp(NamedButton::Pause));
  EXPECT_TRUE(input.buttonWentUp(NamedButton::Select));
  EXPECT_TRUE(input.buttonWentUp(NamedButton::Next));
  EXPECT_FALSE(input.padHeld(PadButton::A));
  EXPECT_TRUE(input.pointerWentUp(PointerButton::Primary));
  ASSERT_EQ(input.touchCount(), 1);
  // A touch cut off this way reads Canceled, so it can be told from a finger that really lifted.
  EXPECT_EQ(input.touch(0).phase, TouchPhase::Canceled);
}

TEST(ReleaseAll, ReleasingPadsLeavesTheKeyboardAlone) {
  Input input;
  input.keyDown(Key::Down);
  input.padButtonDown(PadButton::A);
  // Next now has two sources, the Down key and the pad. Releasing the pads may remove just one of
  // them.
  input.padButtonDown(PadButton::DpadDown);
  input.beginFrame();
  input.releasePads();
  EXPECT_FALSE(input.padHeld(PadButton::A));
  EXPECT_TRUE(input.buttonWentUp(NamedButton::Select));
  EXPECT_TRUE(input.keyHeld(Key::Down));
  EXPECT_TRUE(input.buttonHeld(NamedButton::Next)) << "the Down key still holds it";
  EXPECT_FALSE(input.buttonWentUp(NamedButton::Next));
}

TEST(Text, CollectsTheFramesTextAndClearsIt) {
  Input input;
  input.textEntered("An");
  // The two escaped bytes are one UTF-8 character. Text is appended as bytes, in the order it
  // arrives.
  input.textEntered("n\xC3\xA9");
  EXPECT_EQ(input.textThisFrame(), "Ann\xC3\xA9");
  input.beginFrame();
  EXPECT_EQ(input.textThisFrame(), "");
}

TEST(PadSticks, ReadWithADeadZoneAndClearWhenThePadGoes) {
  Input input;
  // A small deflection reads as exactly zero, while a value beyond the range is limited to -1.
  input.padAxisMoved(PadAxis::LeftX, 0.1f);
  EXPECT_EQ(input.padAxis(PadAxis::LeftX), 0.0f) << "inside the dead zone";
  input.padAxisMoved(PadAxis::LeftX, -3.0f);
  EXPECT_EQ(input.padAxis(PadAxis::LeftX), -1.0f) << "clamped";
  input.releasePads();
  EXPECT_EQ(input.padAxis(PadAxis::LeftX), 0.0f) << "an unplugged pad leaves the stick centred";
}

TEST(Capture, HidesEveryKeyUntilTheFrameAfterItEnds) {
  Input input;
  // Capture hides input from ordinary readers, but the state is still tracked underneath.
  input.setCaptured(true);
  input.keyDown(Key::Return);
  input.padButtonDown(PadButton::B);
  input.textEntered("x");
  EXPECT_FALSE(input.keyWentDown(Key::Return));
  EXPECT_FALSE(input.keyHeld(Key::Return));
  EXPECT_FALSE(input.buttonWentDown(NamedButton::Select));
  EXPECT_FALSE(input.padHeld(PadButton::B));
  EXPECT_TRUE(input.textThisFrame().empty());
  EXPECT_TRUE(input.capturedButtonWentDown(NamedButton::Select)) << "the capturing layer still reads it";
  EXPECT_TRUE(input.capturedButtonWentDown(NamedButton::Pause));
  // Ending the capture takes effect at the next beginFrame. Otherwise the Return press that closed
  // a layer would also act on the game in the same frame.
  input.setCaptured(false);
  EXPECT_FALSE(input.buttonWentDown(NamedButton::Select)) << "the press that ended the capture stays hidden";
  input.beginFrame();
  // The key was never released during the capture, so it reads held as soon as the capture is
  // over.
  EXPECT_TRUE(input.keyHeld(Key::Return)) << "next frame the game reads the keys again";
}

TEST(Consume, APressAControlTookIsGoneForLaterReadersOfTheFrame) {
  Input input;
  input.keyDown(Key::Return);
  EXPECT_TRUE(input.buttonWentDown(NamedButton::Select));
  // Removes the press edge for readers later in the frame. The held state stays, because the key
  // is still physically down.
  input.consume(NamedButton::Select);
  EXPECT_FALSE(input.buttonWentDown(NamedButton::Select));
  EXPECT_TRUE(input.buttonHeld(NamedButton::Select)) << "still held";
}

}  // namespace
}  // namespace engine
