// Animation parameters and the panel slide; see animator.h.
#include "engine/ui/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"

namespace engine {

// Holds named parameters in maps and turns one boolean into horizontal motion of the panel's
// transform. awake() records the rest place and the starting offset, setBool() chooses a target,
// beginMove() sets up the move, and update() advances it until finishSlide() lands on the target.
// They share m_offset, measured in parent widths, which applyOffset() turns into a position. A
// value set before awake() is only stored, and awake() then starts from it.
PUTT_COMPONENT(Animator) {
  type.field("slide", &Animator::slide);
  type.field("slideParameter", &Animator::slideParameter);
  type.field("slideSeconds", &Animator::slideSeconds);
  type.field("startShown", &Animator::startShown);
  type.field("inFrom", &Animator::inFrom);
  type.field("outTo", &Animator::outTo);
  type.field("deactivateWhenOut", &Animator::deactivateWhenOut);
  type.field("bools", &Animator::bools);
}

namespace {

// Tolerance in parent widths: under an 800-unit parent it is 0.8 units.
constexpr float OUT_EPSILON = 1e-3f;

// Cubic ease whose halves meet at 0.5: t = 0.25 gives 0.0625 and t = 0.75 gives 0.9375. The clamp
// keeps a late frame from overshooting.
float easeInOut(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) * 0.5f;
}

float sideOf(float value) { return value < 0.0f ? -1.0f : 1.0f; }

// The width of the panel's parent rectangle in the parent's canvas units.
float parentWidth(const GameObject& object) {
  const Transform* parent = object.transform().parent();
  const UISystem* ui = currentUi();
  const glm::vec2 screen = ui ? ui->screenSize() : glm::vec2(800.0f, 480.0f);
  if (parent == nullptr) return uiSpaceOf(object, screen).rectSize.x;  // a root panel: the default canvas
  return uiSpaceOf(parent->gameObject(), screen).rectSize.x;
}

}  // namespace

void Animator::setBool(std::string_view name, bool value) {
  auto it = m_bools.find(name);
  // A name that was never set counts as changed, even when the new value is false.
  const bool changed = it == m_bools.end() || it->second != value;
  if (it == m_bools.end())
    m_bools.emplace(std::string(name), value);
  else
    it->second = value;
  if (!slide || !m_awake || name != slideParameter) return;
  if (!changed && !m_moving && std::abs(m_offset - (value ? 0.0f : outTo)) < OUT_EPSILON) return;
  if (value) {
    // Fully out on the far side: come in from the in side.
    if (std::abs(m_offset) >= 1.0f - OUT_EPSILON && sideOf(m_offset) != sideOf(inFrom)) {
      // This must precede beginMove(), which copies m_offset as the start. With the defaults a
      // panel at -1 jumps to +1 and then moves to 0; otherwise it would enter from the left.
      m_offset = sideOf(inFrom);
      applyOffset();
    }
    beginMove(0.0f);
  } else {
    beginMove(outTo);
  }
}

bool Animator::getBool(std::string_view name, bool fallback) const {
  auto it = m_bools.find(name);
  return it == m_bools.end() ? fallback : it->second;
}

bool Animator::hasBool(std::string_view name) const { return m_bools.find(name) != m_bools.end(); }

void Animator::setFloat(std::string_view name, float value) {
  auto it = m_floats.find(name);
  if (it == m_floats.end())
    m_floats.emplace(std::string(name), value);
  else
    it->second = value;
}

float Animator::getFloat(std::string_view name, float fallback) const {
  auto it = m_floats.find(name);
  return it == m_floats.end() ? fallback : it->second;
}

void Animator::setTrigger(std::string_view name) {
  auto it = m_triggers.find(name);
  if (it == m_triggers.end())
    m_triggers.emplace(std::string(name), true);
  else
    it->second = true;
}

void Animator::resetTrigger(std::string_view name) {
  if (auto it = m_triggers.find(name); it != m_triggers.end()) it->second = false;
}

// True once per set flag: several setTrigger() calls before a consume count as one.
bool Animator::consumeTrigger(std::string_view name) {
  auto it = m_triggers.find(name);
  if (it == m_triggers.end() || !it->second) return false;
  it->second = false;
  return true;
}

void Animator::awake() {
  // Listed names are added before the slide parameter, so listing that parameter here makes it
  // true whatever startShown says.
  for (const std::string& name : bools)
    if (!hasBool(name)) m_bools.emplace(name, true);
  // Must be read before applyOffset() shifts the panel, or the shifted place would become the
  // rest.
  m_rest = transform().localPosition();
  m_awake = true;
  if (!slide) return;
  if (!hasBool(slideParameter)) m_bools.emplace(slideParameter, startShown);
  if (getBool(slideParameter)) {
    m_offset = 0.0f;
  } else {
    m_offset = sideOf(inFrom);
    applyOffset();
  }
}

void Animator::beginMove(float target) {
  // A panel at rest may have been placed anew by code since it woke: that is its rest now.
  if (!m_moving && m_offset == 0.0f) m_rest = transform().localPosition();
  // Starting at the current offset lets a reversal continue without a jump, though it again takes
  // the full slideSeconds.
  m_from = m_offset;
  m_to = target;
  m_elapsed = 0.0f;
  m_moving = std::abs(m_to - m_from) > OUT_EPSILON;
  if (!m_moving) {
    m_offset = target;
    applyOffset();
  }
}

void Animator::finishSlide() {
  if (!m_moving) return;
  m_elapsed = slideSeconds;
  // Taking m_to itself, not an interpolated value, ends an entry at exactly 0, which beginMove()
  // and applyOffset() test for.
  m_offset = m_to;
  m_moving = false;
  applyOffset();
  if (deactivateWhenOut && std::abs(m_offset) >= 1.0f - OUT_EPSILON) gameObject().setActive(false);
}

void Animator::update() {
  if (!slide) return;
  if (!m_moving) {
    if (m_offset != 0.0f) applyOffset();  // keep an out panel out when the screen changes
    return;
  }
  Runtime* runtime = Runtime::current();
  const float dt = runtime ? runtime->time().unscaledDeltaTime() : 0.0f;
  m_elapsed += dt;
  // Testing slideSeconds first also keeps a zero duration out of the division below.
  if (slideSeconds <= 0.0f || m_elapsed >= slideSeconds) {
    finishSlide();
    return;
  }
  // From -1 to 0, a quarter of the time eases to 0.0625, so the offset is -0.9375.
  m_offset = m_from + (m_to - m_from) * easeInOut(m_elapsed / slideSeconds);
  applyOffset();
}

void Animator::applyOffset() {
  glm::vec3 position = transform().localPosition();
  // The width is looked up on each call, so an out panel follows a resized parent. Rest x 20,
  // offset -1 and width 800 give -780.
  position.x = m_offset == 0.0f ? m_rest.x : m_rest.x + m_offset * parentWidth(gameObject());
  transform().setLocalPosition(position);
}

}  // namespace engine
