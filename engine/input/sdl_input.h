// The bridge from SDL's event queue to engine::Input, for the main loop only.
//
// Game code never includes this header. It names no SDL type: events are passed as
// `const SDL_Event*` converted to `const void*`, so the main loop can pump SDL itself.
//
// What it does with each event:
//   - keys (layout keycodes, repeats ignored) -> Input::keyDown / keyUp
//   - mouse motion and buttons -> pointer; mouse events SDL synthesises from touches are dropped
//     on handheld platforms, where Input makes the first finger drive the pointer itself
//   - finger down / motion / up -> touches, positions in pixels of the window (setScreenSize);
//     touches SDL synthesises from the mouse are dropped on handheld platforms, where Input
//     makes the mouse touch itself
//   - game controller added / removed -> opens / closes the pad (Input::releasePads on removal);
//     pad buttons and stick axes -> Input. The bridge starts SDL's controller subsystem itself,
//     so pads plugged in before or while the game runs are picked up
//   - text input -> Input::textEntered
//   - window resized -> Input::setScreenSize; focus lost -> Input::releaseAll, unless turned off
//     with setReleaseOnFocusLoss(false) (a scripted run: its held keys must not depend on the
//     window manager)
//
#pragma once

#include <memory>

#include "engine/input/input.h"

namespace engine {

class SdlInputBridge {
 public:
  SdlInputBridge();
  ~SdlInputBridge();  // closes the pads it opened
  SdlInputBridge(const SdlInputBridge&) = delete;
  SdlInputBridge& operator=(const SdlInputBridge&) = delete;

  // `sdlEvent` points at an SDL_Event. Returns true when the event was input (applied or
  // deliberately dropped), false for events the main loop handles itself (quit, ...).
  bool handleEvent(Input& input, const void* sdlEvent);
  // Takes every event waiting in SDL's queue and applies the input ones; returns true when one
  // of the others was the user asking to quit (the window closed, say).
  bool pollEvents(Input& input);

  // Applies the cursor visibility and the text-input request of `input` to SDL; call once a
  // frame after game code ran. Only calls SDL when a value changed.
  void applyToPlatform(const Input& input);

  void setReleaseOnFocusLoss(bool release) { m_releaseOnFocusLoss = release; }

 private:
  struct Pads;
  std::unique_ptr<Pads> m_pads;
  int m_cursorShown = -1;      // -1: not applied yet
  int m_textInputOn = -1;
  bool m_pageTextField = false;  // typing goes through the page's own field (a phone's browser)
  bool m_releaseOnFocusLoss = true;
  bool m_padsReady = false;  // the controller subsystem is up
};

// The engine key for an SDL keycode (SDL_Keycode passed as int); Key::Unknown if not mapped.
Key keyFromSdlKeycode(int sdlKeycode);

}  // namespace engine
