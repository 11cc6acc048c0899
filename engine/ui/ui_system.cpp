// The UI system: widget order, hit tests, pointer and touch clicks, scripted clicks and
// typing, and the drawing of the canvas; see ui_system.h.
//
// [SECTION] set-up   [SECTION] order and hit tests   [SECTION] clicks   [SECTION] script
// [SECTION] frame    [SECTION] drawing
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include <imgui.h>
#include <imgui_internal.h>

#include "engine/components/input_system.h"
#include "engine/components/render_system.h"
#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/ui/legacy.h"
#include "engine/ui/detail/painter.h"

namespace engine {

namespace {

// The key of the mouse pointer among the touch ids.
constexpr std::int64_t MOUSE_POINTER = std::numeric_limits<std::int64_t>::min();

// True when some part of the rectangle lies on the screen. The comparisons are strict, so a box
// that only touches an edge does not count: x -50 with width 50 is off screen.
bool overlaps(const PixelRect& a, glm::vec2 screen) {
  return a.width > 0.0f && a.height > 0.0f && a.x < screen.x && a.y < screen.y && a.x + a.width > 0.0f &&
         a.y + a.height > 0.0f;
}

// Disabled handlers do not count, which lets handlerAt carry on to a parent that can react.
bool hasLiveHandler(const GameObject& object) {
  for (Component* component : object.getComponents<Component>())
    if (dynamic_cast<PointerClickHandler*>(component) != nullptr && component->isActiveAndEnabled()) return true;
  return false;
}

}  // namespace

// [SECTION] set-up ----------------------------------------------------------------------------

UISystem& UISystem::install(Runtime& runtime) {
  // Calling this again returns the system already there, so there is one UISystem per runtime.
  if (UISystem* existing = runtime.system<UISystem>()) return *existing;
  UISystem& ui = runtime.addSystem(std::make_unique<UISystem>());
  ui.connect(runtime);
  return ui;
}

void UISystem::connect(Runtime& runtime) {
  m_runtime = &runtime;
  // The callbacks capture this, so the system must outlive their use by the renderer and the
  // script. Either system may be absent, and the rest still works.
  if (RenderSystem* renderer = runtime.system<RenderSystem>())
    renderer->setOverlay([this](RenderSystem& drawing) { draw(drawing); });
  if (InputSystem* input = runtime.system<InputSystem>()) {
    if (ScriptedInput* script = input->script())
      script->setWidgetSink([this](const WidgetRequest& request) { return handleScriptRequest(request); });
  }
}

UISystem* currentUi() {
  Runtime* runtime = Runtime::current();
  return runtime ? runtime->system<UISystem>() : nullptr;
}

// The size in pixels used for layout and hit tests. The renderer is asked first, then the input
// system if it knows a real size; the fixed size at the end keeps layout working without either.
glm::vec2 UISystem::screenSize() const {
  Runtime* runtime = m_runtime ? m_runtime : Runtime::current();
  if (runtime != nullptr) {
    if (RenderSystem* renderer = runtime->system<RenderSystem>()) return renderer->screenSize();
    if (InputSystem* input = runtime->system<InputSystem>()) {
      const Input& in = input->input();
      if (in.screenWidth() > 0 && in.screenHeight() > 0)
        return glm::vec2(static_cast<float>(in.screenWidth()), static_cast<float>(in.screenHeight()));
    }
  }
  return glm::vec2(800.0f, 480.0f);
}

// [SECTION] order and hit tests ---------------------------------------------------------------

std::vector<UISystem::Entry> UISystem::widgetsInDrawOrder(Scene& scene, glm::vec2 screen) const {
  std::vector<Entry> order;
  // The walk goes down only the branches that hold a live widget: the rest of the scene (the
  // course, thousands of objects) has nothing to lay out.
  std::unordered_set<const GameObject*> branches;
  for (Widget* widget : scene.findObjectsOfType<Widget>()) {
    // Marks the widget's object and its ancestors. Reaching one already marked ends the climb,
    // because everything above it was marked by an earlier widget.
    for (const Transform* at = &widget->transform(); at != nullptr; at = at->parent())
      if (!branches.insert(&at->gameObject()).second) break;
  }
  struct Walker {
    glm::vec2 screen;
    std::vector<Entry>& out;
    const std::unordered_set<const GameObject*>& branches;
    void visit(const GameObject& object, const UiSpace& parent) {
      // An inactive or destroyed object hides its whole subtree, since the walk does not go below
      // it.
      if (!object.activeInHierarchy() || object.isDestroyed() || !branches.contains(&object)) return;
      const UiSpace space = uiChildSpace(parent, object, screen);
      // A disabled widget is left out, but its object's children are still visited with the space
      // computed here.
      for (Widget* widget : object.getComponents<Widget>())
        if (widget->isActiveAndEnabled()) out.push_back({widget, space});
      for (const Transform* child : object.transform().children()) visit(child->gameObject(), space);
    }
  } walker{screen, order, branches};
  const UiSpace root = uiRootSpace(screen);
  for (GameObject* object : scene.rootObjects()) walker.visit(*object, root);
  // The sort must be stable: widgets with equal sortingOrder keep hierarchy order, parents before
  // children and earlier siblings first, so later ones are drawn on top.
  std::stable_sort(order.begin(), order.end(),
                   [](const Entry& a, const Entry& b) { return a.space.sortingOrder < b.space.sortingOrder; });
  return order;
}

Widget* UISystem::widgetAt(glm::vec2 point) const {
  Runtime* runtime = m_runtime ? m_runtime : Runtime::current();
  if (runtime == nullptr) return nullptr;
  const std::vector<Entry> order = widgetsInDrawOrder(runtime->scene(), screenSize());
  // Walks the draw order backwards so that the topmost widget wins. Widgets that are not raycast
  // targets let the point through to those below.
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (it->widget->raycastTarget && it->space.pixelRect().contains(point)) return it->widget;
  return nullptr;
}

// Only the topmost widget is considered, then its ancestors, so a label on a button leads to the
// button. A widget with no live handler above it blocks whatever lies underneath.
GameObject* UISystem::handlerAt(glm::vec2 point) const {
  Widget* hit = widgetAt(point);
  for (const Transform* at = hit ? &hit->transform() : nullptr; at != nullptr; at = at->parent())
    if (hasLiveHandler(at->gameObject())) return &at->gameObject();
  return nullptr;
}

bool UISystem::pointerOverWidget() const {
  Runtime* runtime = m_runtime ? m_runtime : Runtime::current();
  InputSystem* input = runtime ? runtime->system<InputSystem>() : nullptr;
  if (input == nullptr) return false;
  RenderSystem* renderer = runtime->system<RenderSystem>();
  // Pointer positions are in points while layout is in pixels: at 2 pixels per point, (100, 50) is
  // tested at (200, 100).
  const float ppp = renderer ? renderer->device().pixelsPerPoint() : 1.0f;
  return widgetAt(input->input().pointerPosition() * ppp) != nullptr;
}

// [SECTION] clicks ----------------------------------------------------------------------------

bool UISystem::click(GameObject& object) {
  // Collects weak references before calling anything, because a click handler may destroy
  // components, including those still waiting for their turn.
  std::vector<Ref<Component>> handlers;
  for (Component* component : object.getComponents<Component>())
    if (dynamic_cast<PointerClickHandler*>(component) != nullptr) handlers.emplace_back(component);
  bool heard = false;
  for (const Ref<Component>& ref : handlers) {
    Component* component = ref.get();
    // Checked just before each call, so a handler removed or disabled by an earlier one is
    // skipped. The result tells whether at least one handler ran.
    if (component == nullptr || !component->isActiveAndEnabled()) continue;
    dynamic_cast<PointerClickHandler*>(component)->onPointerClick();
    heard = true;
  }
  return heard;
}

void UISystem::setFocus(InputField* field) {
  InputField* previous = m_focused.get();
  if (previous == field) return;
  // Stored before the two calls below, so code they run already sees the new focus.
  m_focused = field;
  if (previous != nullptr) previous->deactivate();
  if (field != nullptr) field->activate();
}

void UISystem::pressAt(std::int64_t pointer, glm::vec2 point) {
  GameObject* handler = handlerAt(point);
  // Pressing anywhere but on the focused field takes the focus away, empty space included.
  if (InputField* focused = m_focused.get(); focused && (handler == nullptr || &focused->gameObject() != handler))
    setFocus(nullptr);
  Press press;
  press.handler = handler;
  if (handler != nullptr) {
    // The press is remembered even without a Selectable, or with one that is not interactable;
    // only the pressed look depends on it.
    press.selectable = handler->getComponent<Selectable>();
    if (Selectable* selectable = press.selectable.get(); selectable && selectable->interactable)
      selectable->m_pressed = true;
  }
  cancel(pointer);
  m_presses[pointer] = press;
}

void UISystem::releaseAt(std::int64_t pointer, glm::vec2 point) {
  auto it = m_presses.find(pointer);
  if (it == m_presses.end()) return;
  // Copied first, because cancel erases the entry. The press is also over before any handler runs,
  // so handlers find the state already cleaned up.
  const Press press = it->second;
  cancel(pointer);
  GameObject* pressed = press.handler.get();
  // A click needs press and release on the same handler object. Sliding off and letting go
  // elsewhere does nothing, while sliding off and back still clicks.
  if (pressed != nullptr && handlerAt(point) == pressed) click(*pressed);
}

void UISystem::cancel(std::int64_t pointer) {
  auto it = m_presses.find(pointer);
  if (it == m_presses.end()) return;
  Ref<Selectable> selectable = it->second.selectable;
  m_presses.erase(it);
  if (Selectable* s = selectable.get()) {
    // Two fingers can hold the same button; it stays pressed until the last of them is gone.
    const bool stillHeld = std::any_of(m_presses.begin(), m_presses.end(),
                                       [s](const auto& entry) { return entry.second.selectable.get() == s; });
    if (!stillHeld) s->m_pressed = false;
  }
}

void UISystem::dispatchPointers(Runtime& runtime, Input& input) {
  RenderSystem* renderer = runtime.system<RenderSystem>();
  const float ppp = renderer ? renderer->device().pixelsPerPoint() : 1.0f;
  const bool handheld = isHandheld(input.platform());
  // On a handheld the touches below are the only source of presses. Elsewhere the mouse is handled
  // here under its own key.
  if (!handheld) {
    const glm::vec2 at = input.pointerPosition() * ppp;
    if (input.pointerWentDown(PointerButton::Primary)) pressAt(MOUSE_POINTER, at);
    if (input.pointerWentUp(PointerButton::Primary)) releaseAt(MOUSE_POINTER, at);
  }
  for (int i = 0; i < input.touchCount(); ++i) {
    const Touch& touch = input.touch(i);
    // The mouse also shows up as a touch; without this skip a desktop click would be dispatched
    // twice.
    if (!handheld && touch.id == Input::MOUSE_TOUCH_ID) continue;
    const glm::vec2 at = touch.position * ppp;
    switch (touch.phase) {
      case TouchPhase::Began: pressAt(touch.id, at); break;
      case TouchPhase::Ended: releaseAt(touch.id, at); break;
      case TouchPhase::Canceled: cancel(touch.id); break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary: break;
    }
  }
  // A touch that began and ended within one frame reads Began now and Ended next frame, so
  // it is pressed here and released on the next frame: nothing more to do.

  // Hover only tints what is drawn: a run that shows nothing skips its hit test.
  Selectable* hovered = nullptr;
  if (!handheld && !(renderer && renderer->device().headless())) {
    if (GameObject* over = handlerAt(input.pointerPosition() * ppp)) hovered = over->getComponent<Selectable>();
  }
  // The old widget is cleared before the new one is marked, so one Selectable at most is shown as
  // hovered. In headless and handheld runs hovered is null, which clears a leftover mark.
  if (Selectable* previous = m_hovered.get(); previous && previous != hovered) previous->m_hovered = false;
  if (hovered != nullptr) hovered->m_hovered = true;
  m_hovered = hovered;
}

// [SECTION] script ----------------------------------------------------------------------------

WidgetResult UISystem::handleScriptRequest(const WidgetRequest& request) {
  Runtime* runtime = m_runtime ? m_runtime : Runtime::current();
  if (runtime == nullptr) return WidgetResult::Unmatched;
  const glm::vec2 screen = screenSize();
  const std::vector<Entry> order = widgetsInDrawOrder(runtime->scene(), screen);

  if (request.action == WidgetRequest::Action::Click) {
    Selectable* notInteractable = nullptr;
    // Searches from the top down for a name or label match that is at least partly on screen.
    // Input fields are left out, as they are addressed by typing requests.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      auto* selectable = dynamic_cast<Selectable*>(it->widget);
      if (selectable == nullptr || dynamic_cast<InputField*>(selectable) != nullptr) continue;
      if (!overlaps(it->space.pixelRect(), screen)) continue;
      const GameObject& object = selectable->gameObject();
      const Text* label = labelOf(object);
      if (object.name() != request.target && (label == nullptr || label->text != request.target)) continue;
      if (!selectable->interactable) {
        // Remembered while the search continues, because an interactable match further down should
        // still get the click.
        if (notInteractable == nullptr) notInteractable = selectable;
        continue;
      }
      m_queue.push_back({request, Ref<GameObject>(selectable->gameObject())});
      return WidgetResult::Handled;
    }
    if (notInteractable != nullptr) {
      Log::info("UI: \"" + request.target + "\" is not interactable; the click is ignored");
      // Reported as handled although nothing is queued: the widget was found, it just does not
      // react.
      return WidgetResult::Handled;
    }
    return WidgetResult::Unmatched;
  }

  // Typing matches the object's name only. A field on screen is preferred, and the topmost one off
  // screen is used when no other matches.
  InputField* offScreen = nullptr;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    auto* field = dynamic_cast<InputField*>(it->widget);
    if (field == nullptr || field->gameObject().name() != request.target) continue;
    if (!overlaps(it->space.pixelRect(), screen)) {
      if (offScreen == nullptr) offScreen = field;
      continue;
    }
    m_queue.push_back({request, Ref<GameObject>(field->gameObject())});
    return WidgetResult::Handled;
  }
  if (offScreen != nullptr) {
    m_queue.push_back({request, Ref<GameObject>(offScreen->gameObject())});
    return WidgetResult::Handled;
  }
  return WidgetResult::Unmatched;
}

// [SECTION] frame -----------------------------------------------------------------------------

void UISystem::afterFixedSteps(Runtime& runtime) {
  // The frame's UI work in order: scripted requests, then real pointers, then typing into the
  // field that has focus after both.
  m_runtime = &runtime;
  while (!m_queue.empty()) {
    // Taken off the queue before it runs, since a handler may add requests or unload the scene,
    // which clears the queue. Requests added meanwhile run in this same loop.
    const Queued queued = std::move(m_queue.front());
    m_queue.pop_front();
    GameObject* target = queued.target.get();
    // The target may have gone or been switched off since it was queued; the request is then
    // dropped.
    if (target == nullptr || !target->activeInHierarchy()) continue;
    if (queued.request.action == WidgetRequest::Action::Click) {
      click(*target);
      continue;
    }
    if (InputField* field = target->getComponent<InputField>()) {
      field->setText(queued.request.text);
      // A field being edited is finished through deactivate; any other has its end-of-edit event
      // invoked directly with the text it now holds.
      if (field->isFocused())
        field->deactivate();
      else
        field->onEndEdit.invoke(*target, field->text);
    }
  }

  InputSystem* inputSystem = runtime.system<InputSystem>();
  if (inputSystem == nullptr) return;
  Input& input = inputSystem->input();
  dispatchPointers(runtime, input);
  InputField* focused = m_focused.get();
  // A field that was disabled or hidden must not go on swallowing keys, so it loses focus before
  // typing is handled.
  if (focused != nullptr && !focused->isActiveAndEnabled()) {
    setFocus(nullptr);
    focused = nullptr;
  }
  if (focused != nullptr) {
    // Recorded before typing is handled, so keysWentToAField stays true for this frame even if a
    // key ends the editing.
    m_fieldKeysFrame = runtime.time().frameCount();
    focused->handleTyping(input);
  }
  // Asks for m_focused again, because handling the keys may have changed the focus.
  input.setTextInputWanted(m_focused.get() != nullptr);
}

bool UISystem::keysWentToAField() const {
  Runtime* runtime = m_runtime ? m_runtime : Runtime::current();
  return runtime != nullptr && m_fieldKeysFrame == runtime->time().frameCount();
}

// Connecting again each frame picks up a renderer, input system or script that appeared after
// install. Repeating it only sets the same callbacks again.
void UISystem::endFrame(Runtime& runtime) { connect(runtime); }

// Forgets presses, requests, focus and hover that belong to the old scene. Focus is reset
// directly, without setFocus, so deactivate is not called on the field.
void UISystem::beforeSceneUnload(Runtime& /*runtime*/) {
  m_presses.clear();
  m_queue.clear();
  m_focused.reset();
  m_hovered.reset();
}

// [SECTION] drawing ---------------------------------------------------------------------------

void UISystem::draw(RenderSystem& renderer) {
  Runtime* runtime = m_runtime ? m_runtime : Runtime::current();
  if (runtime == nullptr || renderer.gui().drawList() == nullptr) return;  // not inside a frame
  if (renderer.device().headless()) return;  // nothing will be shown: build no draw lists
  const glm::vec2 screen = renderer.screenSize();

  // The canvas window: full screen, transparent, deaf to input, behind the GUI pass's window.
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(screen.x, screen.y));
  // Begin reads the padding, so the style is pushed before it and can be popped right after.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::Begin("##Canvas", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
  ImGui::PopStyleVar();
  ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
  // Uses the draw list of the window just begun, so the painter is valid only until End below.
  UiPainter painter(renderer, *ImGui::GetWindowDrawList(), runtime->time().unscaledTime());

  // Canvas widgets go first, then legacy textures, then legacy text, so legacy items cover the
  // canvas and their text covers their textures.
  for (const Entry& entry : widgetsInDrawOrder(runtime->scene(), screen)) entry.widget->draw(painter, entry.space);
  for (LegacyTexture* texture : runtime->scene().findObjectsOfType<LegacyTexture>()) texture->draw(painter, screen);
  for (LegacyText* text : runtime->scene().findObjectsOfType<LegacyText>()) text->draw(painter, screen);
  ImGui::End();
}

}  // namespace engine
