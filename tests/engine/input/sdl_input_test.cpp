// The SDL bridge: events built by hand (no SDL_Init needed) reach Input as the header says,
// and a virtual pad plugged in and pulled out through SDL itself.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/input/sdl_input.h"

namespace engine {
namespace {

// Hand-built SDL events go through SdlInputBridge::handleEvent into an Input, and the tests then
// ask Input what it made of them. The two builders here zero the event and fill in the fields the
// bridge needs, so keys, mouse buttons, fingers and window events can be tested without a window.
// Input keeps went-down and went-up edges until beginFrame, so a test calls it wherever an earlier
// edge would blur the next check. The last test takes its events from SDL's own queue through a
// virtual pad.
SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}

// A which of 0 stands for a real mouse; pass SDL_TOUCH_MOUSEID to build the copy SDL makes of a
// finger.
SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}

TEST(SdlBridge, KeycodesMapToEngineKeys) {
  // Both Return and keypad Enter land on Key::Return, so the mapping can't be inverted. Caps Lock
  // stands for the keys the engine has no name for, which must come out as Unknown.
  const std::pair<SDL_Keycode, Key> table[] = {
      {SDLK_TAB, Key::Tab},       {SDLK_SPACE, Key::Space},   {SDLK_ESCAPE, Key::Escape},
      {SDLK_RETURN, Key::Return}, {SDLK_KP_ENTER, Key::Return}, {SDLK_UP, Key::Up},
      {SDLK_LEFT, Key::Left},     {SDLK_a, Key::A},           {SDLK_z, Key::Z},
      {SDLK_0, Key::Num0},        {SDLK_9, Key::Num9},        {SDLK_F12, Key::F12},
      {SDLK_AC_BACK, Key::Back},  {SDLK_CAPSLOCK, Key::Unknown}};
  for (const auto& [sym, key] : table) EXPECT_EQ(keyFromSdlKeycode(sym), key) << sym;
}

TEST(SdlBridge, KeysIgnoreRepeatsAndDriveNamedButtons) {
  SdlInputBridge bridge;
  Input input;
  SDL_Event down = keyEvent(SDL_KEYDOWN, SDLK_RETURN);
  EXPECT_TRUE(bridge.handleEvent(input, &down));
  EXPECT_TRUE(input.buttonWentDown("SelectButton"));
  // Clears the went-down edge of the first press. Without it the check after the repeat would see
  // that edge and fail even if the repeat was ignored.
  input.beginFrame();
  SDL_Event repeat = keyEvent(SDL_KEYDOWN, SDLK_RETURN, 1);
  bridge.handleEvent(input, &repeat);
  EXPECT_FALSE(input.keyWentDown(Key::Return));
  SDL_Event up = keyEvent(SDL_KEYUP, SDLK_RETURN);
  bridge.handleEvent(input, &up);
  // The release edge shows that the key was still held after the ignored repeat.
  EXPECT_TRUE(input.buttonWentUp("SelectButton"));
}

TEST(SdlBridge, PadButtonsDriveNamedButtons) {
  SdlInputBridge bridge;
  Input input;
  SDL_Event e{};
  e.type = SDL_CONTROLLERBUTTONDOWN;
  e.cbutton.button = SDL_CONTROLLER_BUTTON_START;
  bridge.handleEvent(input, &e);
  EXPECT_TRUE(input.buttonWentDown("PauseGame"));
  // The same event is sent again with just its type changed, so the button is still START. No
  // beginFrame comes between, so press and release fall in one frame.
  e.type = SDL_CONTROLLERBUTTONUP;
  bridge.handleEvent(input, &e);
  EXPECT_TRUE(input.buttonWentUp("PauseGame"));
}

TEST(SdlBridge, FingersArePixelsAndTouchMouseIsDroppedOnPhonesOnly) {
  for (Platform platform : {Platform::Desktop, Platform::Android}) {
    SCOPED_TRACE(std::string(platformName(platform)));
    SdlInputBridge bridge;
    Input input;
    input.setPlatform(platform);
    // SDL gives finger positions as fractions of the window, so the bridge needs the size: 0.5 *
    // 800 = 400 and 0.25 * 400 = 100.
    input.setScreenSize(800, 400);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 11;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    bridge.handleEvent(input, &finger);
    // Stops this test here if no touch arrived, since the next lines read touch(0).
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touch(0).id, 11);
    EXPECT_EQ(input.touch(0).position, glm::vec2(400.0f, 100.0f));

    // SDL's own mouse copy of that finger.
    SDL_Event synth = mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 400, 100, SDL_TOUCH_MOUSEID);
    bridge.handleEvent(input, &synth);
    // Either way exactly one primary press: from SDL's copy on desktop, from Input on phones.
    EXPECT_TRUE(input.pointerHeld(PointerButton::Primary));
    EXPECT_EQ(input.touchCount(), 1) << "no extra mouse touch from SDL's copy";
  }
}

TEST(SdlBridge, TouchesSdlMakesFromTheMouseAreDroppedOnPhones) {
  for (Platform platform : {Platform::Desktop, Platform::IPhone}) {
    SCOPED_TRACE(std::string(platformName(platform)));
    SdlInputBridge bridge;
    Input input;
    input.setPlatform(platform);
    input.setScreenSize(100, 100);
    // A real mouse click at (10, 20). The finger built below is at the same place: 0.1 and 0.2 of
    // a 100 by 100 screen.
    SDL_Event click = mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20);
    bridge.handleEvent(input, &click);
    SDL_Event synth{};
    synth.type = SDL_FINGERDOWN;
    // This id is how SDL marks a touch it made from the mouse; the bridge has nothing else here to
    // tell it from a real finger.
    synth.tfinger.touchId = SDL_MOUSE_TOUCHID;
    synth.tfinger.x = 0.1f;
    synth.tfinger.y = 0.2f;
    // True on both platforms: a dropped event still counts as handled.
    EXPECT_TRUE(bridge.handleEvent(input, &synth));
    // Phones: Input's own mouse touch only. Desktop: SDL's touch, Input makes none.
    ASSERT_EQ(input.touchCount(), 1);
    // Compares two booleans, so it checks both ways: on the phone the one touch must carry Input's
    // mouse id, and on desktop it must not.
    EXPECT_EQ(input.touch(0).id == Input::MOUSE_TOUCH_ID, isHandheld(platform));
  }
}

TEST(SdlBridge, MouseButtonsMoveThePointerAndPress) {
  SdlInputBridge bridge;
  Input input;
  SDL_Event down = mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 30, 40);
  bridge.handleEvent(input, &down);
  EXPECT_TRUE(input.pointerWentDown(PointerButton::Secondary));
  // No motion event came first, so the position is taken from the button event itself.
  EXPECT_EQ(input.pointerPosition(), glm::vec2(30.0f, 40.0f));
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  // The relative fields xrel and yrel stay zero, so the axis value has to come from the change in
  // absolute position.
  motion.motion.x = 40;
  motion.motion.y = 40;
  bridge.handleEvent(input, &motion);
  EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 4.0f);
}

TEST(SdlBridge, LosingFocusReleasesHeldKeys) {
  SdlInputBridge bridge;
  Input input;
  SDL_Event down = keyEvent(SDL_KEYDOWN, SDLK_SPACE);
  bridge.handleEvent(input, &down);
  // Ends the frame of the press, leaving the key held with no edge, so the went-up below can come
  // from nothing but the focus loss.
  input.beginFrame();
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  EXPECT_FALSE(bridge.handleEvent(input, &focus)) << "window events stay the main loop's too";
  EXPECT_TRUE(input.keyWentUp(Key::Space));
  EXPECT_FALSE(input.keyHeld(Key::Space));

  bridge.setReleaseOnFocusLoss(false);  // a scripted run
  // The focus loss above released the key, so the same event presses it anew. This time the focus
  // loss must leave it held.
  bridge.handleEvent(input, &down);
  bridge.handleEvent(input, &focus);
  EXPECT_TRUE(input.keyHeld(Key::Space));
}

// A pad plugged in while the game runs: SDL's virtual joystick stands in for it. The bridge
// starts the controller subsystem itself, opens the pad when it is added, and its buttons and
// sticks reach Input; pulled out, everything it held is let go.
TEST(SdlBridge, AGamePadPluggedInWhileRunningIsOpenedAndLetGoWhenPulledOut) {
  // Has to exist before the pad is attached, because this test never initialises SDL's joystick
  // code itself.
  SdlInputBridge bridge;
  Input input;
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  auto pump = [&] {
    SDL_PumpEvents();
    // Drains the whole queue, since one change to the pad can produce several events.
    SDL_Event e;
    while (SDL_PollEvent(&e)) bridge.handleEvent(input, &e);
  };
  pump();
  // SDL finds a joystick by instance id only while it is open, so a non-null result proves the
  // bridge opened it. The test borrows the pointer and must not close it.
  SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  ASSERT_NE(stick, nullptr) << "the bridge opened the pad it was told of";

  input.beginFrame();
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, SDL_JOYSTICK_AXIS_MAX);
  // Virtual buttons and axes take effect at the next joystick update, which then queues the events
  // that pump hands over.
  SDL_JoystickUpdate();
  pump();
  EXPECT_TRUE(input.buttonWentDown(NamedButton::Select));
  EXPECT_TRUE(input.padHeld(PadButton::A));
  // The top of SDL's axis range, 32767, must scale to exactly full deflection.
  EXPECT_FLOAT_EQ(input.padAxis(PadAxis::LeftX), 1.0f);

  // The pad goes away with A down and the stick pushed over, and the test never sets them back.
  // The stick pointer must not be used from here on.
  SDL_JoystickDetachVirtual(index);
  pump();
  EXPECT_FALSE(input.buttonHeld(NamedButton::Select));
  EXPECT_EQ(input.padAxis(PadAxis::LeftX), 0.0f);
}

}  // namespace
}  // namespace engine
