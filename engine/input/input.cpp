// Input: the frame-based state that events are applied to and game code reads.
//
// Sections: [Frame] [Keys and pads] [Pointer] [Touches] [Queries]
#include "engine/input/input.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {
namespace {

template <typename Enum>
std::size_t idx(Enum value) {
  return static_cast<std::size_t>(value);
}

// A touch whose end is still held in `pendingEnd` does not count as over here; callers that care
// test `pendingEnd` as well.
bool isOver(TouchPhase phase) { return phase == TouchPhase::Ended || phase == TouchPhase::Canceled; }

}  // namespace

Input::Input() : m_platform(buildPlatform()) {}

// [Frame] --------------------------------------------------------------------------------------

void Input::beginFrame() {
  // A released capture stops blocking queries here, one frame after `setCaptured(false)`; events
  // applied later this frame are then readable.
  m_blocked = m_capture;
  m_pointerEdges = {};
  // Only the finished part of holds is reset. `m_pointerHeldSince` stays, because a button may be
  // held across many frames.
  m_pointerHeldBefore = {};
  m_keyEdges = {};
  m_namedEdges = {};
  m_pointerDelta = glm::vec2(0.0f);
  m_text.clear();
  // Must run before the loop below: a held-over end becomes Ended or Canceled there and has to
  // stay readable for this whole frame, to be dropped by the next call.
  std::erase_if(m_touches, [](const TouchState& t) { return isOver(t.touch.phase); });
  for (TouchState& t : m_touches) {
    t.touch.deltaPosition = glm::vec2(0.0f);
    if (t.pendingEnd) {
      t.touch.phase = *t.pendingEnd;
      t.pendingEnd.reset();
    } else {
      t.touch.phase = TouchPhase::Stationary;
    }
  }
}

void Input::setScreenSize(int width, int height) {
  m_screenWidth = std::max(0, width);
  m_screenHeight = std::max(0, height);
}

// Goes through the ordinary release calls, so game code sees up edges instead of state that
// silently vanishes. Pointer buttons go before touches, so the mouse's touch finishes as Ended and
// only the remaining touches are canceled.
void Input::releaseAll() {
  for (std::size_t k = 0; k < KEY_COUNT; ++k) {
    if (m_keyHeld[k]) keyUp(static_cast<Key>(k));
  }
  for (std::size_t b = 0; b < POINTER_BUTTON_COUNT; ++b) {
    if (m_pointerHeld[b]) releasePointer(static_cast<PointerButton>(b), true);
  }
  releasePads();
  // Taken after keys and pads have let go, so only buttons that the script alone still holds get
  // their up edge here.
  const std::uint8_t before = namedHeldMask();
  m_namedDirect = {};
  updateNamedEdges(before);
  std::vector<std::int64_t> live;
  for (const TouchState& t : m_touches) {
    if (!isOver(t.touch.phase) && !t.pendingEnd) live.push_back(t.touch.id);
  }
  for (std::int64_t id : live) touchCancel(id);
}

// Drops the counts of all pads at once and centres the sticks. A named button that a key or the
// script also holds stays held and gets no up edge.
void Input::releasePads() {
  const std::uint8_t before = namedHeldMask();
  m_padHeld = {};
  m_padAxes = {};
  updateNamedEdges(before);
}

// [Keys and pads] ------------------------------------------------------------------------------

std::uint8_t Input::namedHeldMask() const {
  // Bit n stands for NamedButton n, so Select and Next held together give 1 + 4 = 5. The mask is
  // computed afresh from the sources on each call; nothing caches it.
  std::uint8_t mask = 0;
  for (std::size_t n = 0; n < NAMED_BUTTON_COUNT; ++n) {
    const auto button = static_cast<NamedButton>(n);
    bool held = m_namedDirect[n];
    // Alt+Return is the desktop's fullscreen switch, not a press of SelectButton.
    const bool alt = m_keyHeld[idx(Key::LeftAlt)] || m_keyHeld[idx(Key::RightAlt)];
    for (std::size_t k = 0; k < KEY_COUNT && !held; ++k) {
      const auto key = static_cast<Key>(k);
      // An added key of Unknown means that there is none, so it must never match. The Alt
      // exception covers Return in either role, as a usual key or as the added one.
      held = m_keyHeld[k] && (keyTriggers(key, button) || (key == m_addedKeys[n] && key != Key::Unknown)) &&
             !(alt && key == Key::Return);
    }
    for (std::size_t p = 0; p < PAD_BUTTON_COUNT && !held; ++p) {
      held = m_padHeld[p] > 0 && padButtonTriggers(static_cast<PadButton>(p), button);
    }
    if (held) mask = static_cast<std::uint8_t>(mask | (1u << n));
  }
  return mask;
}

// Callers take `before` from `namedHeldMask()`, change one source, then call this. With before = 1
// and after = 5 only Next (bit 2) gets a down edge. Edges are only set, never cleared, so a press
// and release in one frame leave both.
void Input::updateNamedEdges(std::uint8_t before) {
  const std::uint8_t after = namedHeldMask();
  for (std::size_t n = 0; n < NAMED_BUTTON_COUNT; ++n) {
    const bool was = ((static_cast<unsigned>(before) >> n) & 1u) != 0;
    const bool is = ((static_cast<unsigned>(after) >> n) & 1u) != 0;
    if (!was && is) m_namedEdges[n].down = true;
    if (was && !is) m_namedEdges[n].up = true;
  }
}

// Changing the key while the old or new one is held can itself press or release the named button,
// hence the edge update. Key::Count is stored as Unknown, and `button` values outside the table
// are ignored.
void Input::setAddedKey(NamedButton button, Key key) {
  const auto n = static_cast<std::size_t>(button);
  if (n >= NAMED_BUTTON_COUNT) return;
  const std::uint8_t before = namedHeldMask();
  m_addedKeys[n] = key == Key::Count ? Key::Unknown : key;
  updateNamedEdges(before);
}

Key Input::addedKey(NamedButton button) const {
  const auto n = static_cast<std::size_t>(button);
  return n < NAMED_BUTTON_COUNT ? m_addedKeys[n] : Key::Unknown;
}

void Input::keyDown(Key key) {
  // A repeated down for a held key is dropped, so key repeat makes no new edge.
  if (key == Key::Unknown || key == Key::Count || m_keyHeld[idx(key)]) return;
  const std::uint8_t before = namedHeldMask();
  m_keyHeld[idx(key)] = true;
  m_keyEdges[idx(key)].down = true;
  updateNamedEdges(before);
}

void Input::keyUp(Key key) {
  if (key == Key::Unknown || key == Key::Count || !m_keyHeld[idx(key)]) return;
  const std::uint8_t before = namedHeldMask();
  m_keyHeld[idx(key)] = false;
  m_keyEdges[idx(key)].up = true;
  updateNamedEdges(before);
}

void Input::padButtonDown(PadButton pad) {
  if (pad == PadButton::Count) return;
  const std::uint8_t before = namedHeldMask();
  // A second pad pressing the same button raises the count from 1 to 2; the named button was
  // already held and gets no second down edge.
  ++m_padHeld[idx(pad)];
  updateNamedEdges(before);
}

void Input::padAxisMoved(PadAxis axis, float value) {
  // NaN would pass through `std::clamp` unchanged, so values that are not finite are refused and
  // the last position stays.
  if (axis == PadAxis::Count || !std::isfinite(value)) return;
  m_padAxes[idx(axis)] = std::clamp(value, -1.0f, 1.0f);
}

void Input::padButtonUp(PadButton pad) {
  // An up with no matching down, such as one arriving after `releasePads`, must not take the count
  // below zero.
  if (pad == PadButton::Count || m_padHeld[idx(pad)] == 0) return;
  const std::uint8_t before = namedHeldMask();
  --m_padHeld[idx(pad)];
  updateNamedEdges(before);
}

void Input::namedButtonDown(NamedButton button) {
  if (button == NamedButton::Count) return;
  const std::uint8_t before = namedHeldMask();
  m_namedDirect[idx(button)] = true;
  updateNamedEdges(before);
}

void Input::namedButtonUp(NamedButton button) {
  if (button == NamedButton::Count) return;
  const std::uint8_t before = namedHeldMask();
  m_namedDirect[idx(button)] = false;
  updateNamedEdges(before);
}

void Input::textEntered(std::string_view utf8) { m_text.append(utf8); }

// [Pointer] ------------------------------------------------------------------------------------
// `fromMouse` tells a real pointer (which on handheld platforms also makes a touch) from the
// pointer a finger drives (which must not make one, or each would feed the other).

void Input::pointerMovedTo(glm::vec2 position) { movePointer(position, true); }

void Input::pointerMovedBy(glm::vec2 delta) { movePointer(m_pointer + delta, true); }

void Input::pointerWarpTo(glm::vec2 position) {
  m_pointer = position;
  // The mouse's touch follows the warp, but its `deltaPosition` and phase are left alone, so touch
  // code sees no movement either.
  if (TouchState* t = liveTouch(MOUSE_TOUCH_ID)) t->touch.position = position;
}

void Input::setFrameSpan(double start, double end) {
  m_frameStart = start;
  // An end before the start gives an empty frame. This also keeps the bounds in order for the
  // clamp in `setEventTime`.
  m_frameEnd = std::max(start, end);
  m_eventTime = start;
}

void Input::setEventTime(double time) { m_eventTime = std::clamp(time, m_frameStart, m_frameEnd); }

void Input::pointerButtonDown(PointerButton button) { pressPointer(button, true); }

void Input::pointerButtonUp(PointerButton button) { releasePointer(button, true); }

void Input::movePointer(glm::vec2 position, bool fromMouse) {
  // Adds up over the events of a frame: moves of (5, 0) and (0, 3) leave (5, 3). The difference
  // must be taken before `m_pointer` is overwritten.
  m_pointerDelta += position - m_pointer;
  m_pointer = position;
  if (fromMouse && isHandheld(m_platform) && m_pointerHeld[idx(PointerButton::Primary)]) {
    moveTouch(MOUSE_TOUCH_ID, position, true);
  }
}

// A press of a button already held changes nothing, so the start time of the first press is kept.
void Input::pressPointer(PointerButton button, bool fromMouse) {
  if (button == PointerButton::Count || m_pointerHeld[idx(button)]) return;
  m_pointerHeld[idx(button)] = true;
  m_pointerEdges[idx(button)].down = true;
  m_pointerHeldSince[idx(button)] = m_eventTime;
  if (fromMouse && button == PointerButton::Primary && isHandheld(m_platform)) {
    beginTouch(MOUSE_TOUCH_ID, m_pointer, true);
  }
}

void Input::releasePointer(PointerButton button, bool fromMouse) {
  if (button == PointerButton::Count || !m_pointerHeld[idx(button)]) return;
  m_pointerHeld[idx(button)] = false;
  m_pointerEdges[idx(button)].up = true;
  // Counts only the part of the hold inside this frame, and adds because a button may be pressed
  // more than once in it. For a frame from 1.00 to 1.02 and a release at 1.015, a press at 1.005
  // adds 0.010, and one at 0.90 adds 0.015.
  m_pointerHeldBefore[idx(button)] +=
      std::max(0.0, m_eventTime - std::max(m_pointerHeldSince[idx(button)], m_frameStart));
  if (fromMouse && button == PointerButton::Primary) {
    // Also when the platform changed while the button was held: the mouse touch must not linger.
    if (liveTouch(MOUSE_TOUCH_ID) != nullptr) finishTouch(MOUSE_TOUCH_ID, TouchPhase::Ended, true);
  }
}

// [Touches] ------------------------------------------------------------------------------------

Input::TouchState* Input::liveTouch(std::int64_t id) {
  for (TouchState& t : m_touches) {
    if (t.touch.id == id && !isOver(t.touch.phase) && !t.pendingEnd) return &t;
  }
  return nullptr;
}

void Input::touchBegin(std::int64_t id, glm::vec2 position) { beginTouch(id, position, false); }

void Input::touchMove(std::int64_t id, glm::vec2 position) { moveTouch(id, position, false); }

void Input::touchEnd(std::int64_t id) { finishTouch(id, TouchPhase::Ended, false); }

void Input::touchCancel(std::int64_t id) { finishTouch(id, TouchPhase::Canceled, false); }

void Input::beginTouch(std::int64_t id, glm::vec2 position, bool fromMouse) {
  if (TouchState* existing = liveTouch(id)) {
    // A begin for a finger we think is still down: its end was lost; start it afresh.
    existing->touch.position = position;
    existing->touch.deltaPosition = glm::vec2(0.0f);
    existing->touch.phase = TouchPhase::Began;
  } else {
    TouchState state;
    state.touch.id = id;
    state.touch.position = position;
    state.touch.phase = TouchPhase::Began;
    m_touches.push_back(state);
  }
  // Only a begin can claim the pointer: when the driving finger lifts, fingers already down do not
  // take over, but the next one to land does. Passing false keeps the press from creating a mouse
  // touch.
  if (!fromMouse && isHandheld(m_platform) && !m_pointerFinger) {
    m_pointerFinger = id;
    m_pointer = position;  // a jump, not movement
    pressPointer(PointerButton::Primary, false);
  }
}

void Input::moveTouch(std::int64_t id, glm::vec2 position, bool fromMouse) {
  TouchState* t = liveTouch(id);
  if (t == nullptr) return;
  // Accumulates before the position is replaced, so several moves in a frame add up to the whole
  // distance.
  t->touch.deltaPosition += position - t->touch.position;
  t->touch.position = position;
  if (t->touch.phase != TouchPhase::Began) t->touch.phase = TouchPhase::Moved;
  if (!fromMouse && m_pointerFinger == id) movePointer(position, false);
}

void Input::finishTouch(std::int64_t id, TouchPhase phase, bool fromMouse) {
  TouchState* t = liveTouch(id);
  if (t == nullptr) return;
  // Overwriting Began would hide a tap shorter than a frame, so the end waits for `beginFrame`.
  if (t->touch.phase == TouchPhase::Began) {
    t->pendingEnd = phase;
  } else {
    t->touch.phase = phase;
  }
  // The pointer is released at once, even when the touch's end is held over: for a short tap the
  // primary button reads down and up in the frame where the touch reads Began.
  if (!fromMouse && m_pointerFinger == id) {
    m_pointerFinger.reset();
    releasePointer(PointerButton::Primary, false);
  }
}

// [Queries] ------------------------------------------------------------------------------------

glm::vec2 Input::pointerPositionBottomLeft() const {
  // With a height of 600, y = 100 from the top becomes 500.
  return {m_pointer.x, static_cast<float>(m_screenHeight) - m_pointer.y};
}

float Input::pointerHeldSeconds(PointerButton button) const {
  if (button == PointerButton::Count) return 0.0f;
  double held = m_pointerHeldBefore[idx(button)];
  // A hold still going on counts up to the frame's end: pressed at 1.005 in a frame from 1.00 to
  // 1.02, it gives 0.015, on top of holds already let go this frame.
  if (m_pointerHeld[idx(button)])
    held += std::max(0.0, m_frameEnd - std::max(m_pointerHeldSince[idx(button)], m_frameStart));
  return static_cast<float>(held);
}

float Input::getAxis(std::string_view name) const {
  if (name == "Mouse X") return m_pointerDelta.x * MOUSE_AXIS_PER_PIXEL;
  // Negated because the pointer's y grows downward while the axis is positive upward.
  if (name == "Mouse Y") return -m_pointerDelta.y * MOUSE_AXIS_PER_PIXEL;
  return 0.0f;
}

void Input::resetAxes() { m_pointerDelta = glm::vec2(0.0f); }

bool Input::pointerHeld(PointerButton b) const { return b != PointerButton::Count && m_pointerHeld[idx(b)]; }
bool Input::pointerWentDown(PointerButton b) const { return b != PointerButton::Count && m_pointerEdges[idx(b)].down; }
bool Input::pointerWentUp(PointerButton b) const { return b != PointerButton::Count && m_pointerEdges[idx(b)].up; }

// Key::Count is one past the last array element and must not be used as an index. Events are still
// recorded while blocked; only the answers are withheld.
bool Input::keyHeld(Key k) const { return !m_blocked && k != Key::Count && m_keyHeld[idx(k)]; }
bool Input::keyWentDown(Key k) const { return !m_blocked && k != Key::Count && m_keyEdges[idx(k)].down; }
bool Input::keyWentUp(Key k) const { return !m_blocked && k != Key::Count && m_keyEdges[idx(k)].up; }

bool Input::padHeld(PadButton p) const { return !m_blocked && p != PadButton::Count && m_padHeld[idx(p)] > 0; }

float Input::padAxis(PadAxis a) const {
  if (m_blocked || a == PadAxis::Count) return 0.0f;
  const float value = m_padAxes[idx(a)];
  // Values beyond the dead zone are not rescaled: 0.19 reads 0, while 0.2 reads 0.2.
  return std::fabs(value) < PAD_DEAD_ZONE ? 0.0f : value;
}

void Input::consume(NamedButton b) {
  // Held state, the up edge and the raw key edges stay, so `keyWentDown` still reports the key
  // behind this press.
  if (b != NamedButton::Count) m_namedEdges[idx(b)].down = false;
}

bool Input::buttonHeld(NamedButton b) const {
  return !m_blocked && b != NamedButton::Count && ((static_cast<unsigned>(namedHeldMask()) >> idx(b)) & 1u) != 0;
}
bool Input::buttonWentDown(NamedButton b) const { return !m_blocked && capturedButtonWentDown(b); }
bool Input::buttonWentUp(NamedButton b) const { return !m_blocked && b != NamedButton::Count && m_namedEdges[idx(b)].up; }

void Input::setCaptured(bool captured) {
  m_capture = captured;
  // Capturing blocks at once; releasing leaves `m_blocked` set until `beginFrame` copies
  // `m_capture`.
  if (captured) m_blocked = true;
}

// Works during capture because edges are recorded whether or not queries are blocked.
// `buttonWentDown` adds the block on top, and a consumed press is gone for both.
bool Input::capturedButtonWentDown(NamedButton b) const {
  return b != NamedButton::Count && m_namedEdges[idx(b)].down;
}

bool Input::buttonHeld(std::string_view name) const {
  const auto b = namedButtonFromName(name);
  return b && buttonHeld(*b);
}
bool Input::buttonWentDown(std::string_view name) const {
  const auto b = namedButtonFromName(name);
  return b && buttonWentDown(*b);
}
bool Input::buttonWentUp(std::string_view name) const {
  const auto b = namedButtonFromName(name);
  return b && buttonWentUp(*b);
}

const Touch& Input::touch(int index) const {
  // Checked only where asserts are enabled. The reference is into `m_touches`, so do not keep it
  // across a touch begin or `beginFrame`.
  assert(index >= 0 && index < touchCount() && "Input::touch: index out of range; check touchCount()");
  return m_touches[static_cast<std::size_t>(index)].touch;
}

const Touch* Input::findTouch(std::int64_t id) const {
  const Touch* found = nullptr;
  for (const TouchState& t : m_touches) {
    if (t.touch.id != id) continue;
    // Later entries replace earlier ones, so if each touch with this id is over, the most recent
    // is returned.
    found = &t.touch;
    if (!isOver(t.touch.phase)) break;  // prefer the live one when an id was reused
  }
  return found;
}

}  // namespace engine
