/*
 * Puts recorders into a scene with their journal and label filled in before attaching, and
 * provides the render hook and the suffix filter that tests use to read the order of calls.
 */
#include "recorder.h"

#include "engine/core/scene.h"

namespace engine::test {

Recorder& addRecorder(Scene& scene, Journal& journal, const std::string& label, Transform* parent) {
  GameObject& object = scene.createDormant(label, parent);
  auto recorder = std::make_unique<Recorder>();
  recorder->journal = &journal;
  recorder->label = label;
  // Taken before the move, which leaves `recorder` null; the component itself stays where it is.
  Recorder& added = *recorder;
  object.attach(std::move(recorder), nullptr);
  scene.bringToLife(object);
  return added;
}

void SystemRecorder::render(Runtime& runtime) {
  note("render");
  if (m_drawsGUI) runtime.scene().runGUI();
  note("render done");
}

// The size check comes first because an entry shorter than the suffix would make the unsigned
// subtraction wrap.
std::vector<std::string> only(const Journal& journal, const std::string& hookSuffix) {
  std::vector<std::string> matching;
  for (const std::string& entry : journal)
    if (entry.size() >= hookSuffix.size() &&
        entry.compare(entry.size() - hookSuffix.size(), hookSuffix.size(), hookSuffix) == 0)
      matching.push_back(entry);
  return matching;
}

}  // namespace engine::test
