// A component that writes every hook it receives into a shared journal, so that tests can
// check the order of calls across objects.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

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

// Adds a recorder to a new object in one line. The object is created dormant first so that
// the recorder's journal is set before awake runs.
Recorder& addRecorder(class Scene& scene, Journal& journal, const std::string& label,
                      Transform* parent = nullptr);

// Entries of `journal` that end with `hook`, in order (e.g. all ".update" calls).
std::vector<std::string> only(const Journal& journal, const std::string& hookSuffix);

}  // namespace engine::test
