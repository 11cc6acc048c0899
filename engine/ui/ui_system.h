// The UI system in the frame: draws every live widget of the scene, turns pointer presses,
// touches and scripted `click` / `type` lines into widget clicks and text, and feeds the
// focused input field with what is typed.
//
// Setting up (the main loop, or a test), after the input and render systems:
//   UISystem& ui = UISystem::install(runtime);
// install adds the system, draws through the renderer's overlay (after every onGUI, into a
// canvas window kept behind the GUI pass's own drawing) and answers the input script's click
// and type lines. A script given to the input system later is connected at the end of the next
// frame; call connect() right after InputSystem::setScript to serve its very first frame too.
//
// When things happen within a frame:
//   - systems.beginFrame (input): scripted `click` / `type` lines are matched at once (so the
//     script can log an unmatched name) and queued;
//   - systems.afterFixedSteps (after the scene's starts and fixed steps, before update): queued
//     script requests run in file order, then this frame's pointer and touch presses and
//     releases are dispatched to widgets, then the focused field takes the typed text. Listeners
//     therefore run before any update() of the frame, on started components.
//   - the GUI pass: widgets are drawn in hierarchy order (canvases by sortingOrder), then legacy
//     textures, then legacy texts.
//
// Pointers. On Desktop the mouse pointer and every touch are pointers; on phones and tablets
// (Android, iPhone) only the touches are (the first finger also moves the mouse pointer there,
// which would click twice). A press and a release over the same click handler is one click.
//
// Scripted lines (engine/input/input.h):
//   click "X"  presses the front-most interactable Button or Toggle on screen (its rectangle
//              overlaps the screen, so panels slid away do not count) whose object name or
//              label text (the first Text on it or among its children) is X, exactly as a tap
//              would: every click handler on its object hears it. A match that is not
//              interactable is logged and ignored.
//   type "X" "T" replaces the text of the live InputField whose object is named X (on screen
//              first), then ends editing: onValueChanged and onEndEdit hear T.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"

namespace engine {

class RenderSystem;

class UISystem final : public System {
 public:
  UISystem() = default;

  // Adds a UISystem to `runtime` (once; a second call returns the first) and connects it to the
  // runtime's renderer and input script when they exist.
  static UISystem& install(Runtime& runtime);
  // (Re)connects the overlay and the input script's widget sink; install and every frame's end
  // do it too.
  void connect(Runtime& runtime);

  // Delivers a click to `object` as a tap would: onPointerClick on every live click handler on
  // it (a Button calls its listeners if it is interactable). Returns whether any handler heard it.
  static bool click(GameObject& object);

  // The screen in frame pixels: the renderer's frame, else the input's screen, else 800 x 480.
  glm::vec2 screenSize() const;
  // The front-most raycast-target widget under `point` (frame pixels), or null.
  Widget* widgetAt(glm::vec2 point) const;
  // Whether the mouse pointer is over a raycast-target widget (game code that aims with the
  // pointer can leave such presses to the UI).
  bool pointerOverWidget() const;
  InputField* focusedField() const { return m_focused.get(); }
  // Whether this frame's keys went to an input field being edited (also in the frame in which
  // Return or Escape ended the edit): key navigation leaves them alone then.
  bool keysWentToAField() const;
  // Gives `field` the keyboard (ending the previous field's edit); null ends any edit.
  void setFocus(InputField* field);

  // The answer to a script's click / type line (see the top of this file).
  WidgetResult handleScriptRequest(const WidgetRequest& request);

  // --- System ---
  void afterFixedSteps(Runtime& runtime) override;
  void endFrame(Runtime& runtime) override;
  void beforeSceneUnload(Runtime& runtime) override;
  // Draws every widget; called through the renderer's overlay.
  void draw(RenderSystem& renderer);

  struct Entry {
    Widget* widget = nullptr;
    UiSpace space;
  };
  // Live widgets of the scene, back to front, laid out on `screen`.
  std::vector<Entry> widgetsInDrawOrder(Scene& scene, glm::vec2 screen) const;

 private:
  struct Press {
    Ref<GameObject> handler;  // the object whose handlers hear the click; null: pressed on nothing
    Ref<Selectable> selectable;
  };
  struct Queued {
    WidgetRequest request;
    Ref<GameObject> target;
  };

  void dispatchPointers(Runtime& runtime, Input& input);
  GameObject* handlerAt(glm::vec2 point) const;
  void pressAt(std::int64_t pointer, glm::vec2 point);
  void releaseAt(std::int64_t pointer, glm::vec2 point);
  void cancel(std::int64_t pointer);

  Runtime* m_runtime = nullptr;
  std::map<std::int64_t, Press> m_presses;
  std::deque<Queued> m_queue;
  Ref<InputField> m_focused;
  Ref<Selectable> m_hovered;
  std::int64_t m_fieldKeysFrame = -1;
};

// The current runtime's UI system; null when there is none.
UISystem* currentUi();

}  // namespace engine
