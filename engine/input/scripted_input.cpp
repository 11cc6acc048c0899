// Playing a scripted input timeline into Input, frame by frame.
#include "engine/log/log.h"
#include "engine/input/input.h"

namespace engine {

// Plays a parsed script into Input as game time passes. advance applies, in order, each event that
// has come due and stops at the first that has not. m_next marks the next event, while m_section
// and m_sectionStart say which section is running and when it began. On reaching a new section the
// start is cleared, and playback holds until sceneLoaded reports the awaited scene.
ScriptedInput::ScriptedInput(InputScript script) : m_script(std::move(script)) {}

// Counted from the start of the last event's own section, not from the start of play; 0 for a
// script with no events.
double ScriptedInput::endTime() const {
  return m_script.events.empty() ? 0.0 : m_script.events.back().time;
}

void ScriptedInput::advance(double gameTime, Input& input) {
  while (m_next < m_script.events.size()) {
    const ScriptEvent& next = m_script.events[m_next];
    if (next.section != m_section) {
      // Every event of the sections before has been applied: this one waits for its scene.
      m_section = next.section;
      m_sectionStart.reset();
    }
    // The tolerance keeps rounding from pushing an event to the next frame. With a section start
    // of 10, an event at 0.5 is due at 10.5, so a game time of 10.4 stops the loop.
    if (!m_sectionStart || next.time + *m_sectionStart > gameTime + TIME_EPSILON) break;
    // Advance first: a sink may call back into this player's owner.
    const ScriptEvent& event = m_script.events[m_next++];
    // Input gets the scheduled moment, not the frame's time, so events applied in one frame keep
    // their spacing.
    input.setEventTime(event.time + *m_sectionStart);
    apply(event, input);
  }
}

void ScriptedInput::sceneLoaded(int sceneIndex, double gameTime) {
  if (m_next >= m_script.events.size()) return;
  const ScriptEvent& next = m_script.events[m_next];
  // True in two cases: advance has not yet looked at the new section's first event, or it has and
  // cleared the start. A load reported while earlier events are still pending is not remembered.
  const bool waiting = next.section != m_section || !m_sectionStart;
  // Loading a different scene leaves the player waiting.
  if (waiting && next.afterScene == sceneIndex) {
    m_section = next.section;
    m_sectionStart = gameTime;
  }
}

bool ScriptedInput::waitingForScene() const {
  if (m_next >= m_script.events.size()) return false;
  return m_script.events[m_next].section != m_section || !m_sectionStart;
}

void ScriptedInput::apply(const ScriptEvent& event, Input& input) {
  using Kind = ScriptEvent::Kind;
  switch (event.kind) {
    case Kind::KeyDown: input.keyDown(event.key); break;
    case Kind::KeyUp: input.keyUp(event.key); break;
    case Kind::PointerDown: input.pointerButtonDown(event.pointer); break;
    case Kind::PointerUp: input.pointerButtonUp(event.pointer); break;
    case Kind::PointerMove: input.pointerMovedBy(event.value); break;
    case Kind::PointerTo: input.pointerWarpTo(event.value); break;
    case Kind::TouchBegin: input.touchBegin(event.touchId, event.value); break;
    case Kind::TouchMove: input.touchMove(event.touchId, event.value); break;
    case Kind::TouchEnd: input.touchEnd(event.touchId); break;
    case Kind::ButtonDown: input.namedButtonDown(event.button); break;
    case Kind::ButtonUp: input.namedButtonUp(event.button); break;
    case Kind::PadDown: input.padButtonDown(event.pad); break;
    case Kind::PadUp: input.padButtonUp(event.pad); break;
    case Kind::PadAxisMove: input.padAxisMoved(event.axis, event.value.x); break;
    case Kind::Text: input.textEntered(event.text); break;
    case Kind::Click:
    case Kind::Type: {
      WidgetRequest request;
      request.action = event.kind == Kind::Click ? WidgetRequest::Action::Click
                                                 : WidgetRequest::Action::Type;
      request.target = event.target;
      request.text = event.text;
      request.line = event.line;
      // Without a sink the request counts as Unmatched. Only that result is logged; the others
      // pass silently.
      const WidgetResult result = m_sink ? m_sink(request) : WidgetResult::Unmatched;
      if (result == WidgetResult::Unmatched) {
        Log::info(request.action == WidgetRequest::Action::Click
                      ? "Input: no widget matches \"" + event.target + "\""
                      : "Input: no input field matches \"" + event.target + "\"");
      }
      break;
    }
  }
}

}  // namespace engine
