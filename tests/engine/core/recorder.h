// A component that writes every hook it receives into a shared journal, so that tests can
// check the order of calls across objects.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace engine::test {

using Journal = std::vector<std::string>;

class Recorder : public Component {
 public:
  Journal* journal = nullptr;
  std::string label;
  // Optional actions run from inside a hook, to test changes made during callbacks.
  std::function<void(Recorder&)> onAwake, onStart, onUpdate, onLateUpdate;

  void awake() override { note("awake", onAwake); }
  void onEnable() override { note("onEnable", {}); }
  void start() override { note("start", onStart); }
  void fixedUpdate() override { note("fixedUpdate", {}); }
  void update() override { note("update", onUpdate); }
  void lateUpdate() override { note("lateUpdate", onLateUpdate); }
  void onGUI() override { note("onGUI", {}); }
  void onDisable() override { note("onDisable", {}); }
  void onDestroy() override { note("onDestroy", {}); }
  void onSceneLoaded(int index) override { note("onSceneLoaded " + std::to_string(index), {}); }

 private:
  void note(const std::string& hook, const std::function<void(Recorder&)>& action) {
    if (journal) journal->push_back(label + "." + hook);
    if (action) action(*this);
  }
};

// A system that writes every hook it receives into the same journal as the recorders, so that
// a test sees where the systems' hooks fall among the components' ones. Its render writes
// "render" and "render done"; with `drawsTheGUI` it runs the scene's GUI pass in between, as a
// drawing system does.
class SystemRecorder : public System {
 public:
  SystemRecorder(Journal& journal, std::string label, bool drawsTheGUI = false)
      : m_journal(journal), m_label(std::move(label)), m_drawsGUI(drawsTheGUI) {}

  void beginFrame(Runtime& /*runtime*/) override { note("beginFrame"); }
  void fixedStep(Runtime& /*runtime*/) override { note("fixedStep"); }
  void afterFixedSteps(Runtime& /*runtime*/) override { note("afterFixedSteps"); }
  void lateFrame(Runtime& /*runtime*/) override { note("lateFrame"); }
  void render(Runtime& runtime) override;
  bool drawsGUI() const override { return m_drawsGUI; }
  void endFrame(Runtime& /*runtime*/) override { note("endFrame"); }
  void beforeSceneUnload(Runtime& /*runtime*/) override { note("beforeSceneUnload"); }
  void afterSceneLoad(Runtime& /*runtime*/, int sceneIndex) override {
    note("afterSceneLoad " + std::to_string(sceneIndex));
  }

 private:
  void note(const std::string& hook) { m_journal.push_back(m_label + "." + hook); }

  Journal& m_journal;
  std::string m_label;
  bool m_drawsGUI;
};

// Adds a recorder to a new object in one line. The object is created dormant first so that
// the recorder's journal is set before awake runs.
Recorder& addRecorder(class Scene& scene, Journal& journal, const std::string& label,
                      Transform* parent = nullptr);

// Entries of `journal` that end with `hook`, in order (e.g. all ".update" calls).
std::vector<std::string> only(const Journal& journal, const std::string& hookSuffix);

}  // namespace engine::test
