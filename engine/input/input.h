// The input layer: what the player pressed, moved and touched in this frame.
//
// `Input` owns the frame-based input state: pointer, pointer buttons, keys, touches, the named
// buttons of the menus and of the pause key, text typed for input fields, the cursor flag and
// the platform the game believes it runs on. Events are applied to it from SDL (see
// engine/input/sdl_input.h, used by the main loop only) or from a scripted timeline
// (`ScriptedInput`, below); game code only reads it.
//
// Sections: [Keys and buttons] [Platform] [Input] [Scripted input]
//
// Frame protocol (the main loop):
//   input.beginFrame();              // clears this frame's edges, axes, text; ends finished touches
//   bridge.handleEvent(input, &ev);  // for every pending SDL event
//   script.advance(gameTime, input); // with --input FILE
//   ... game code reads input ...
//
// Units and conventions:
//   - Positions are in pixels with the origin at the top left of the window, y down.
//     `pointerPositionBottomLeft()` gives the same point with the origin at the bottom left,
//     y up (needs `setScreenSize`).
//   - The axes "Mouse X" and "Mouse Y" are this frame's pointer movement times
//     MOUSE_AXIS_PER_PIXEL (0.1 per pixel), positive to the right and UP (so a move of 12
//     pixels right and 5 pixels down reads Mouse X = 1.2, Mouse Y = -0.5).
//   - "went down" / "went up" are true for the one frame in which the change was applied; a
//     press and release inside one frame reads down and up in that frame and not held.
//
// Named buttons (the menus' and the pause key's input mapping; the README copies this table):
//
//   name           keyboard                       game pad (SDL game controller)
//   SelectButton   Return, keypad Enter (not      A
//                  with Alt: Alt+Return switches fullscreen)
//   PrevButton     Up arrow, Left arrow           D-pad up, D-pad left, left shoulder
//   NextButton     Down arrow, Right arrow        D-pad down, D-pad right, right shoulder
//   PauseGame      Escape, P, Android Back        Start, B
//
//   Each named button may have one key more, the player's own (`setAddedKey`, the options'
//   key remap): it counts as one of the button's keys, beside the ones above, which stay so
//   that the menus can always be reached.
//
//   A named button is held while any of its keys or pad buttons is held (any pad counts) or
//   while a script holds it (`button_down NAME`); it goes down when the first source presses it
//   and up when the last one lets go. Space is left out of the mapping on purpose: it takes
//   screenshots in scenes that carry the screenshot component.
//
// Touch and pointer on phones and tablets (platform Android or iPhone):
//   - The first finger on the screen also drives the pointer, as phones do: its position, the
//     primary button (down at begin, up at end) and the Mouse X / Mouse Y axes. Later fingers
//     are touches only. On Desktop touches never drive the pointer.
//   - Pointer events that come from a mouse (a desktop run with --platform android, or a script's
//     pointer_* lines) also produce a touch with id MOUSE_TOUCH_ID while the primary button is
//     held, so the touch paths can be played and tested from a desktop.
//
// Touch phases, per frame: Began in the frame the finger went down (also when it moved in that
// frame), Moved in a frame it moved, Stationary otherwise, Ended / Canceled in the frame it was
// lifted or lost. A touch that begins and ends inside one frame reads Began in that frame and
// Ended in the next, so a short tap is never lost. Ended and Canceled touches are dropped at the
// next `beginFrame()`. `deltaPosition` is the movement applied in this frame.
//
// When a finger drives the pointer, the jump of the pointer to where the finger lands is not
// movement (it feeds no axis); the finger's later moves are.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

// [Keys and buttons] ---------------------------------------------------------------------------

enum class Key : std::uint8_t {
  Unknown,
  Tab, Space, Escape, Return, Backspace, Delete, Home, End,
  Up, Down, Left, Right,
  LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
  Back,  // the Android back button
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};
inline constexpr std::size_t KEY_COUNT = static_cast<std::size_t>(Key::Count);

// Names as scripts and logs spell them: "Tab", "Space", "Escape", "Return", "Up", "A", "0",
// "F1", ... `keyFromName` ignores case and also takes "Enter" (Return), "Esc" and "Backspace".
std::string_view keyName(Key key);
std::optional<Key> keyFromName(std::string_view name);

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle, Count };
inline constexpr std::size_t POINTER_BUTTON_COUNT = static_cast<std::size_t>(PointerButton::Count);

// Game pad buttons in the SDL game controller layout (A at the bottom of the face buttons).
enum class PadButton : std::uint8_t {
  A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight, Count
};
inline constexpr std::size_t PAD_BUTTON_COUNT = static_cast<std::size_t>(PadButton::Count);

// The sticks of a game pad, each axis from -1 to 1 (right and down positive, as SDL reports).
enum class PadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, Count };
inline constexpr std::size_t PAD_AXIS_COUNT = static_cast<std::size_t>(PadAxis::Count);

enum class NamedButton : std::uint8_t { Select, Prev, Next, Pause, Count };
inline constexpr std::size_t NAMED_BUTTON_COUNT = static_cast<std::size_t>(NamedButton::Count);

// Pad buttons as scripts spell them: "A", "B", "X", "Y", "Back", "Guide", "Start",
// "LeftStick", "RightStick", "LeftShoulder", "RightShoulder", "DpadUp", "DpadDown", "DpadLeft",
// "DpadRight" (case ignored); pad axes "LeftX", "LeftY", "RightX", "RightY".
std::string_view padButtonName(PadButton pad);
std::optional<PadButton> padButtonFromName(std::string_view name);
std::optional<PadAxis> padAxisFromName(std::string_view name);

// "SelectButton", "PrevButton", "NextButton", "PauseGame" (exact, case-sensitive).
std::string_view namedButtonName(NamedButton button);
std::optional<NamedButton> namedButtonFromName(std::string_view name);

// The mapping in the table above.
bool keyTriggers(Key key, NamedButton button);
bool padButtonTriggers(PadButton pad, NamedButton button);

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };
std::string_view touchPhaseName(TouchPhase phase);

struct Touch {
  std::int64_t id = 0;          // finger id, stable while the finger is down
  glm::vec2 position{0.0f};     // pixels, origin top left
  glm::vec2 deltaPosition{0.0f};  // movement since the last frame, pixels (y down)
  TouchPhase phase = TouchPhase::Began;
};

// [Platform] -----------------------------------------------------------------------------------

// Which platform's input paths the game takes: pointer aim and pointer fire on Desktop, touch aim
// and the on-screen fire button on Android and IPhone (phones and tablets alike).
enum class Platform : std::uint8_t { Desktop, Android, IPhone };

// The platform of this build: Android or IPhone when built for them, Desktop otherwise.
Platform buildPlatform();
// "desktop", "android", "iphone".
std::string_view platformName(Platform platform);
// Parses a --platform value (exact lower-case names above). On an unknown name returns false and
// sets `error` to a message naming the value and the accepted names.
bool parsePlatform(std::string_view name, Platform& out, std::string& error);
// Android or IPhone.
bool isHandheld(Platform platform);

// [Input] --------------------------------------------------------------------------------------

class Input {
 public:
  static constexpr float MOUSE_AXIS_PER_PIXEL = 0.1f;
  static constexpr std::int64_t MOUSE_TOUCH_ID = -1;

  Input();

  // --- frame and set-up (main loop) ---
  // Starts a frame: clears went-down / went-up edges, axes and text, drops touches that ended or
  // were canceled, turns the rest Stationary, and ends touches whose end was held over.
  void beginFrame();
  void setPlatform(Platform platform) { m_platform = platform; }
  Platform platform() const { return m_platform; }
  // Window size in pixels; used by `pointerPositionBottomLeft` and by the SDL bridge to turn
  // normalised finger positions into pixels.
  void setScreenSize(int width, int height);
  int screenWidth() const { return m_screenWidth; }
  int screenHeight() const { return m_screenHeight; }
  // Releases everything held (window lost focus, pad unplugged): held keys, buttons, pad buttons
  // and script-held named buttons go up, touches are canceled.
  void releaseAll();
  // Releases the game pad buttons only (a pad was unplugged; SDL sends no button-up then).
  void releasePads();

  // --- the clock of this frame's events (main loop) ---
  // The frame covers input time (start, end], in seconds of the clock the script runs on.
  // Events are taken to happen at the frame's start unless the player of a timeline says when
  // (`setEventTime`, clamped into the frame); that way a hold is measured to the event, not to
  // the frame that applied it, and one hold gives the same time held at any frame rate.
  void setFrameSpan(double start, double end);
  void setEventTime(double time);

  // --- events (the SDL bridge and the script player) ---
  void keyDown(Key key);
  void keyUp(Key key);
  // From a mouse (or a script's pointer_* lines). `position` is the new pointer position.
  void pointerMovedTo(glm::vec2 position);
  void pointerMovedBy(glm::vec2 delta);
  // Puts the pointer at `position` without movement: no axis sees the jump (script pointer_to).
  void pointerWarpTo(glm::vec2 position);
  void pointerButtonDown(PointerButton button);
  void pointerButtonUp(PointerButton button);
  void touchBegin(std::int64_t id, glm::vec2 position);
  void touchMove(std::int64_t id, glm::vec2 position);
  void touchEnd(std::int64_t id);
  void touchCancel(std::int64_t id);
  void padButtonDown(PadButton pad);
  void padButtonUp(PadButton pad);
  // The stick position of one pad axis, clamped to [-1, 1].
  void padAxisMoved(PadAxis axis, float value);
  // Drives a named button directly (script `button_down NAME`), independent of its keys.
  void namedButtonDown(NamedButton button);
  void namedButtonUp(NamedButton button);
  // UTF-8 text typed this frame, for the focused input field.
  void textEntered(std::string_view utf8);

  // --- queries (game code) ---
  glm::vec2 pointerPosition() const { return m_pointer; }
  // Origin at the bottom left, y up: (x, screenHeight - y).
  glm::vec2 pointerPositionBottomLeft() const;
  // "Mouse X", "Mouse Y"; any other name reads 0.
  float getAxis(std::string_view name) const;
  // Clears the axes for the rest of this frame (movement applied later in the frame counts again).
  void resetAxes();

  bool pointerHeld(PointerButton button) const;
  bool pointerWentDown(PointerButton button) const;
  bool pointerWentUp(PointerButton button) const;
  // Seconds of this frame during which `button` was held: the whole frame while it is held
  // throughout, less the part before a press or after a release that fell inside the frame.
  float pointerHeldSeconds(PointerButton button) const;

  bool keyHeld(Key key) const;
  bool keyWentDown(Key key) const;
  bool keyWentUp(Key key) const;

  bool padHeld(PadButton pad) const;
  // A stick axis, with a small dead zone around the centre (PAD_DEAD_ZONE reads 0).
  static constexpr float PAD_DEAD_ZONE = 0.2f;
  float padAxis(PadAxis axis) const;

  // By name ("SelectButton", ...); an unknown name reads false.
  bool buttonHeld(std::string_view name) const;
  bool buttonWentDown(std::string_view name) const;
  bool buttonWentUp(std::string_view name) const;
  bool buttonHeld(NamedButton button) const;
  bool buttonWentDown(NamedButton button) const;
  bool buttonWentUp(NamedButton button) const;

  // Touches in the order their fingers went down.
  int touchCount() const { return static_cast<int>(m_touches.size()); }
  // Precondition: 0 <= index < touchCount().
  const Touch& touch(int index) const;
  // The touch of finger `id` in this frame (the live one if the id was reused), or null.
  const Touch* findTouch(std::int64_t id) const;

  const std::string& textThisFrame() const { return m_blocked ? m_noText : m_text; }

  // --- capture (a full-screen layer that takes every key, such as an ad) ---
  // While captured, game code reads no key, pad button, named button or typed text: every
  // query above answers "not held, not pressed" and the text is empty. Pointers and touches
  // are left alone (the layer's widgets take those). Releasing the capture takes effect at the
  // next frame, so the key that closed the layer does not also press what lies beneath it.
  void setCaptured(bool captured);
  bool captured() const { return m_blocked; }
  // The owner of the capture reads through it: the named button's edge as if nothing captured.
  bool capturedButtonWentDown(NamedButton button) const;

  // A control that acted on this frame's press of `button` takes it: code that reads the
  // button later in the same frame sees no press (the Return that pressed "Resume" does not
  // also start a swing in the hole behind the panel).
  void consume(NamedButton button);

  // The player's own key for `button`, beside its usual keys (Key::Unknown: none).
  void setAddedKey(NamedButton button, Key key);
  Key addedKey(NamedButton button) const;

  // --- flags the main loop applies to the window ---
  void setCursorVisible(bool visible) { m_cursorVisible = visible; }
  bool cursorVisible() const { return m_cursorVisible; }
  // An input field has the focus: the platform should deliver text (and show a keyboard on phones).
  void setTextInputWanted(bool wanted) { m_textInputWanted = wanted; }
  bool textInputWanted() const { return m_textInputWanted; }

 private:
  struct Edges {
    bool down = false;
    bool up = false;
  };
  struct TouchState {
    Touch touch;
    // Lifted in the frame it began: reads Began now and this phase (Ended or Canceled) next frame.
    std::optional<TouchPhase> pendingEnd;
  };

  std::uint8_t namedHeldMask() const;
  void updateNamedEdges(std::uint8_t before);
  void movePointer(glm::vec2 position, bool fromMouse);
  void pressPointer(PointerButton button, bool fromMouse);
  void releasePointer(PointerButton button, bool fromMouse);
  void beginTouch(std::int64_t id, glm::vec2 position, bool fromMouse);
  void moveTouch(std::int64_t id, glm::vec2 position, bool fromMouse);
  void finishTouch(std::int64_t id, TouchPhase phase, bool fromMouse);
  TouchState* liveTouch(std::int64_t id);

  Platform m_platform = Platform::Desktop;
  int m_screenWidth = 0;
  int m_screenHeight = 0;

  glm::vec2 m_pointer{0.0f};
  glm::vec2 m_pointerDelta{0.0f};  // pixels this frame, y down
  std::array<bool, POINTER_BUTTON_COUNT> m_pointerHeld{};
  std::array<Edges, POINTER_BUTTON_COUNT> m_pointerEdges{};
  std::array<double, POINTER_BUTTON_COUNT> m_pointerHeldSince{};  // event time of the press
  std::array<double, POINTER_BUTTON_COUNT> m_pointerHeldBefore{};  // held and let go this frame
  double m_frameStart = 0.0;
  double m_frameEnd = 0.0;
  double m_eventTime = 0.0;

  std::array<bool, KEY_COUNT> m_keyHeld{};
  std::array<Edges, KEY_COUNT> m_keyEdges{};

  std::array<int, PAD_BUTTON_COUNT> m_padHeld{};  // count: several pads may hold one button
  std::array<float, PAD_AXIS_COUNT> m_padAxes{};
  std::array<bool, NAMED_BUTTON_COUNT> m_namedDirect{};
  std::array<Key, NAMED_BUTTON_COUNT> m_addedKeys{};
  std::array<Edges, NAMED_BUTTON_COUNT> m_namedEdges{};

  std::vector<TouchState> m_touches;
  std::optional<std::int64_t> m_pointerFinger;  // the finger that drives the pointer on phones

  std::string m_text;
  std::string m_noText;  // what a captured frame types
  bool m_capture = false;  // asked for by the capturing layer
  bool m_blocked = false;  // in force this frame
  bool m_cursorVisible = true;
  bool m_textInputWanted = false;
};

// [Scripted input] -----------------------------------------------------------------------------
//
// A timeline file (`--input FILE`), one event a line, by game time in seconds:
//
//   # seconds  event         arguments
//   0.50       key_down      Tab
//   0.55       key_up        Tab
//   1.00       pointer_down  left            # left | right | middle
//   1.10       pointer_to    400 300         # put the pointer there; a warp, feeds no axis
//   1.20       pointer_move  12 0            # dx dy in pixels: feeds Mouse X / Mouse Y
//   1.30       pointer_up    left
//   2.00       touch_begin   0 400 300       # finger id, x, y
//   2.10       touch_move    0 430 300
//   2.20       touch_end     0
//   3.00       button_down   PauseGame
//   3.05       button_up     PauseGame
//   3.10       pad_down      A               # a game pad's button (names above)
//   3.15       pad_up        A
//   3.20       pad_axis      LeftX 0.8       # a stick axis, -1 to 1
//   3.30       text          "Ann"           # text typed on the keyboard
//   4.00       click         "Start"         # a click on the widget with this name or label
//   5.00       type          "NickName" "Ann"  # replaces the text of that input field
//
// '#' starts a comment outside quotes; strings may be quoted ("a b", with \" and \\ escapes) or
// bare words. Times never go backwards; events at the same time apply in file order. A touch must
// be begun before it is moved or ended. The whole file is checked when loaded.
//
// Sections. A line `after_scene N` (no time in front) starts a section whose times count from
// the moment scene N is loaded, instead of from the program's start: the first load of scene N
// that happens once every event before the line has been applied. Until then the section waits.
// So a menu walk-through can click a hole's button and then replay that hole's own timeline
// (whose times count from the hole's start) unchanged:
//
//   0.50       click         "Hole 1"
//   after_scene 2
//   0.50       click         "Start"         # 0.5 s after scene 2 was loaded
//
// Times never go backwards within a section; each section starts again from 0.

struct ScriptEvent {
  enum class Kind : std::uint8_t {
    KeyDown, KeyUp, PointerDown, PointerUp, PointerMove, PointerTo,
    TouchBegin, TouchMove, TouchEnd, ButtonDown, ButtonUp, Click, Type,
    PadDown, PadUp, PadAxisMove, Text
  };
  double time = 0.0;  // seconds of game time since the start of the event's section
  int line = 0;       // 1-based line in the file
  int section = 0;      // 0 for the lines before the first `after_scene`, then 1, 2, ...
  int afterScene = -1;  // the section's scene (`after_scene N`); -1: the program's start
  Kind kind = Kind::KeyDown;
  Key key = Key::Unknown;                       // KeyDown, KeyUp
  PointerButton pointer = PointerButton::Primary;  // PointerDown, PointerUp
  NamedButton button = NamedButton::Select;     // ButtonDown, ButtonUp
  PadButton pad = PadButton::A;                 // PadDown, PadUp
  PadAxis axis = PadAxis::LeftX;                // PadAxisMove (value.x: the position)
  std::int64_t touchId = 0;                     // Touch*
  glm::vec2 value{0.0f};                        // PointerMove: dx dy; PointerTo, Touch*: x y
  std::string target;                           // Click, Type: widget name or label
  std::string text;                             // Type: the new text; Text: what is typed
};

struct InputScript {
  // A timeline file larger than this is refused before it is read: no real timeline comes
  // near it, and a device or an endless file must not be read without end.
  static constexpr std::uintmax_t MAX_FILE_BYTES = 16u << 20;

  struct SceneWait {
    int scene = 0;  // `after_scene N`
    int line = 0;
  };

  std::string fileName;
  std::vector<ScriptEvent> events;  // in time order
  std::vector<SceneWait> sceneWaits;  // every `after_scene` line, in file order

  // Parses a whole timeline. On the first bad line returns false and sets `error` to
  // "FILE:LINE: what is wrong" (unknown event, wrong argument count, bad number, unterminated
  // quote, time going backwards, ...); `out` is left unchanged then.
  static bool parse(std::string_view text, std::string_view fileName, InputScript& out,
                    std::string& error);
  // Reads and parses FILE; a file that cannot be read, is not a regular file or is larger than
  // MAX_FILE_BYTES is an error naming it.
  static bool load(const std::string& path, InputScript& out, std::string& error);
  // False, with "FILE:LINE: ..." in `error`, when an `after_scene` names a scene outside a
  // build list of `sceneCount` scenes (its section would wait for ever).
  bool checkScenes(int sceneCount, std::string& error) const;
};

// What the script asks of the UI: a click on a widget, or new text for an input field.
struct WidgetRequest {
  enum class Action : std::uint8_t { Click, Type };
  Action action = Action::Click;
  std::string target;  // object name or label
  std::string text;    // Type only
  int line = 0;        // the script line, for messages
};
enum class WidgetResult : std::uint8_t { Handled, Unmatched };
using WidgetSink = std::function<WidgetResult(const WidgetRequest&)>;

// Plays an `InputScript` into an `Input`. Call `advance` once a frame, after the frame's SDL
// events, with the UNSCALED game time at the start of the frame (frames and input go on at time
// scale 0; scaled time would stall a script that pauses the game): every event whose time is at
// or before
// it (within TIME_EPSILON, so that a time like 0.50 is met by frames stepping 0.02) is applied in
// file order. Events due between two frames apply at the first frame at or after their time.
// Clicks and types go to the widget sink; without a sink, or when it answers Unmatched, the log
// gets `Input: no widget matches "NAME"` (a click) or `Input: no input field matches "NAME"`.
class ScriptedInput {
 public:
  static constexpr double TIME_EPSILON = 1e-6;

  explicit ScriptedInput(InputScript script);

  void setWidgetSink(WidgetSink sink) { m_sink = std::move(sink); }
  void advance(double gameTime, Input& input);
  // Tells the player that scene `sceneIndex` was loaded at unscaled game time `gameTime` (the
  // input system calls it after every load); a section waiting for that scene starts there.
  void sceneLoaded(int sceneIndex, double gameTime);

  // Every event has been applied.
  bool finished() const { return m_next >= m_script.events.size(); }
  // The time of the last event in its section's clock (0 for an empty script).
  double endTime() const;
  // Whether the player waits for the scene load that starts the next event's section.
  bool waitingForScene() const;
  const InputScript& script() const { return m_script; }

 private:
  void apply(const ScriptEvent& event, Input& input);

  InputScript m_script;
  std::size_t m_next = 0;
  WidgetSink m_sink;
  // Where the section of the next event starts, in game time; empty while it waits for its scene.
  std::optional<double> m_sectionStart = 0.0;
  int m_section = 0;  // the section m_sectionStart belongs to
};

}  // namespace engine
