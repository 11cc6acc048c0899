// SDL event translation for engine::Input (see sdl_input.h).
#include "engine/input/sdl_input.h"

#include <SDL.h>

#include <cmath>
#include <map>

#include "engine/input/browser_text_entry.h"

namespace engine {

// Translates SDL events into calls on Input and carries Input's cursor and text-entry wishes back
// to SDL. Polling drains the queue through the event handler, which converts keys, buttons, axes
// and finger positions with the small mapping functions. Open controllers are kept by joystick
// instance id, from their added event until removal or the bridge's destruction. Applying the
// platform state also decides whether typing goes through SDL or a field of the web page, and the
// next poll collects text from that field while it is active.
struct SdlInputBridge::Pads {
  std::map<SDL_JoystickID, SDL_GameController*> open;
};

namespace {

// Buttons not listed give nullopt, and handleEvent then consumes their events without telling
// Input.
std::optional<PadButton> padFromSdl(Uint8 button) {
  switch (static_cast<SDL_GameControllerButton>(button)) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE: return PadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
    default: return std::nullopt;
  }
}

std::optional<PointerButton> pointerFromSdl(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return PointerButton::Primary;
    case SDL_BUTTON_RIGHT: return PointerButton::Secondary;
    case SDL_BUTTON_MIDDLE: return PointerButton::Middle;
    default: return std::nullopt;
  }
}

// SDL gives finger positions as fractions of the window, so x = 0.5 in a window 800 wide becomes
// 400. The result is only as current as the screen size stored in Input, which the resize event
// updates.
glm::vec2 fingerPixels(const Input& input, float x, float y) {
  return {x * static_cast<float>(input.screenWidth()), y * static_cast<float>(input.screenHeight())};
}

// The triggers are axes in SDL as well, but they have no PadAxis here and fall to the default.
std::optional<PadAxis> padAxisFromSdl(Uint8 axis) {
  switch (static_cast<SDL_GameControllerAxis>(axis)) {
    case SDL_CONTROLLER_AXIS_LEFTX: return PadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY: return PadAxis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX: return PadAxis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY: return PadAxis::RightY;
    default: return std::nullopt;
  }
}

}  // namespace

// Letters, digits and function keys are mapped by offset: SDLK_c is SDLK_a + 2, so it becomes
// Key::A + 2. This relies on Key listing A to Z, Num0 to Num9 and F1 to F12 without gaps and in
// that order.
Key keyFromSdlKeycode(int code) {
  if (code >= SDLK_a && code <= SDLK_z) {
    return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  }
  if (code >= SDLK_0 && code <= SDLK_9) {
    return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
  }
  if (code >= SDLK_F1 && code <= SDLK_F12) {
    return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
  }
  switch (code) {
    case SDLK_TAB: return Key::Tab;
    case SDLK_SPACE: return Key::Space;
    case SDLK_ESCAPE: return Key::Escape;
    // Both Enter keys become one Key, so Input cannot tell them apart.
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftCtrl;
    case SDLK_RCTRL: return Key::RightCtrl;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_RALT: return Key::RightAlt;
    case SDLK_AC_BACK: return Key::Back;
    default: return Key::Unknown;
  }
}

// Game pads: the controller subsystem reports the pads already plugged in, and every pad
// plugged in later, as "device added" events, which open it.
SdlInputBridge::SdlInputBridge() : m_pads(std::make_unique<Pads>()) {
  // A failure here is not fatal: keyboard, mouse and touch still work, and the flag stops the
  // destructor from shutting down a subsystem that was never started.
  m_padsReady = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlInputBridge::~SdlInputBridge() {
  // The pads must be closed while the controller subsystem is still running, so this comes before
  // the shutdown.
  for (auto& [id, pad] : m_pads->open) SDL_GameControllerClose(pad);
  if (m_padsReady) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlInputBridge::handleEvent(Input& input, const void* sdlEvent) {
  const auto& e = *static_cast<const SDL_Event*>(sdlEvent);
  // On handheld platforms the first finger drives the pointer inside Input; SDL's own copy of
  // that finger as a mouse would count twice.
  // The same holds the other way for the touches SDL makes from a mouse.
  const bool dropTouchMouse = isHandheld(input.platform());
  const bool isFinger =
      e.type == SDL_FINGERDOWN || e.type == SDL_FINGERMOTION || e.type == SDL_FINGERUP;
  // The event is a union, so tfinger may be read only once the type is known to be a finger event.
  // Returning true marks the event as consumed although nothing was applied.
  if (isFinger && dropTouchMouse && e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
  switch (e.type) {
    case SDL_KEYDOWN:
      // Holding a key makes SDL repeat the key-down; only the first one, with repeat 0, reaches
      // Input.
      if (e.key.repeat == 0) input.keyDown(keyFromSdlKeycode(e.key.keysym.sym));
      return true;
    case SDL_KEYUP:
      input.keyUp(keyFromSdlKeycode(e.key.keysym.sym));
      return true;
    case SDL_MOUSEMOTION:
      if (!(dropTouchMouse && e.motion.which == SDL_TOUCH_MOUSEID)) {
        input.pointerMovedTo({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
      }
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (!(dropTouchMouse && e.button.which == SDL_TOUCH_MOUSEID)) {
        // The position is sent before the button, so that the press or release happens where the
        // mouse was at that moment. A button with no mapping still moves the pointer.
        input.pointerMovedTo({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        if (const auto b = pointerFromSdl(e.button.button)) {
          if (e.type == SDL_MOUSEBUTTONDOWN) {
            input.pointerButtonDown(*b);
          } else {
            input.pointerButtonUp(*b);
          }
        }
      }
      return true;
    case SDL_MOUSEWHEEL:
      return true;
    case SDL_FINGERDOWN:
      input.touchBegin(static_cast<std::int64_t>(e.tfinger.fingerId),
                       fingerPixels(input, e.tfinger.x, e.tfinger.y));
      return true;
    case SDL_FINGERMOTION:
      input.touchMove(static_cast<std::int64_t>(e.tfinger.fingerId),
                      fingerPixels(input, e.tfinger.x, e.tfinger.y));
      return true;
    case SDL_FINGERUP:
      // The lift can carry a newer position than the last motion event, so it is applied while the
      // touch still exists, before touchEnd.
      input.touchMove(static_cast<std::int64_t>(e.tfinger.fingerId),
                      fingerPixels(input, e.tfinger.x, e.tfinger.y));
      input.touchEnd(static_cast<std::int64_t>(e.tfinger.fingerId));
      return true;
    case SDL_CONTROLLERDEVICEADDED: {
      // In an added event, which is a device index, while the removed event carries an instance
      // id. The pad is therefore stored under the id read from its joystick.
      if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        // Opening a pad that is already open returns the same controller with its reference count
        // raised. When the id is already in the map, this close gives back the extra reference and
        // leaves the pad open.
        if (!m_pads->open.emplace(id, pad).second) SDL_GameControllerClose(pad);
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const auto it = m_pads->open.find(e.cdevice.which);
      if (it != m_pads->open.end()) {
        SDL_GameControllerClose(it->second);
        m_pads->open.erase(it);
        // Input is never told which pad an event came from, so the release cannot be limited to
        // the one removed.
        input.releasePads();  // SDL sends no button-up for a pad pulled out mid-press
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION:
      // Raw values run from -32768 to 32767: 32767 becomes 1.0, 16384 about 0.5, and -32768 falls
      // slightly below -1.
      if (const auto axis = padAxisFromSdl(e.caxis.axis)) input.padAxisMoved(*axis, static_cast<float>(e.caxis.value) / 32767.0f);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const auto pad = padFromSdl(e.cbutton.button)) {
        if (e.type == SDL_CONTROLLERBUTTONDOWN) {
          input.padButtonDown(*pad);
        } else {
          input.padButtonUp(*pad);
        }
      }
      return true;
    case SDL_TEXTINPUT:
      input.textEntered(e.text.text);
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        input.setScreenSize(e.window.data1, e.window.data2);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && m_releaseOnFocusLoss) {
        input.releaseAll();
      }
      return false;  // the main loop may want window events too
    default:
      return false;
  }
}

bool SdlInputBridge::pollEvents(Input& input) {
  bool quit = false;
  SDL_Event event;
  // The queue is emptied even after a quit request, so input queued behind it is still applied.
  // Other events that handleEvent leaves alone are discarded here; a main loop that needs them has
  // to pump SDL itself and call handleEvent.
  while (SDL_PollEvent(&event)) {
    if (handleEvent(input, &event)) continue;
    if (event.type == SDL_QUIT) quit = true;
  }
  // Runs after the queue is drained, and only while applyToPlatform has the page's field switched
  // on.
  if (m_pageTextField) browser_text_entry::deliver(input);
  return quit;
}

void SdlInputBridge::applyToPlatform(const Input& input) {
  const int cursor = input.cursorVisible() ? 1 : 0;
  // The stored state starts at -1, which matches neither 0 nor 1, so the first call always sets
  // the cursor.
  if (cursor != m_cursorShown) {
    SDL_ShowCursor(cursor == 1 ? SDL_ENABLE : SDL_DISABLE);
    m_cursorShown = cursor;
  }
  const int text = input.textInputWanted() ? 1 : 0;
#ifdef __EMSCRIPTEN__
  // A phone's browser types into a field of the page (browser_text_entry.h), not through SDL.
  const bool pageField = isHandheld(input.platform());
#else
  const bool pageField = false;
#endif
  // Storing the new state here makes the comparison below find no change, so SDL's own text input
  // is not started or stopped as well.
  if (pageField && text != m_textInputOn) {
    browser_text_entry::setActive(text == 1);
    m_pageTextField = text == 1;
    m_textInputOn = text;
  }
  // Because of the same -1 start, the first frame calls SDL_StopTextInput when no text is wanted,
  // instead of assuming it is already off.
  if (text != m_textInputOn) {
    if (text == 1) {
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
    }
    m_textInputOn = text;
  }
}

}  // namespace engine
