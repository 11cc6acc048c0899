// The frame and scene loads of one runtime; see runtime.h.
#include "engine/core/runtime.h"

#include <nlohmann/json.hpp>

#include "engine/core/field_codecs.h"
#include "engine/core/scene_file.h"
#include "engine/log/log.h"

namespace engine {
namespace {
Runtime* g_current = nullptr;
}

// Runtimes nest like a stack: the new one becomes current and remembers the one before it. The
// scene is built first, so current() still gives the outer runtime during the Scene constructor.
Runtime::Runtime(std::filesystem::path contentDir)
    : m_resources(std::move(contentDir)), m_scene(std::make_unique<Scene>(*this)) {
  m_previous = g_current;
  g_current = this;
}

Runtime::~Runtime() {
  // Give every component its onDisable / onDestroy before the systems go.
  for (GameObject* root : m_scene->rootObjects()) m_scene->markForDestruction(*root);
  // Deletes the objects just marked, while systems and services still exist for their hooks to
  // use.
  m_scene->endFrame();
  m_scene.reset();
  m_systems.clear();
  m_services.clear();
  // Restores the outer runtime only if this one is still current; nested runtimes should therefore
  // be destroyed in reverse order of creation.
  if (g_current == this) g_current = m_previous;
}

Runtime* Runtime::current() { return g_current; }

void Runtime::loadBuildList() {
  auto document = m_resources.document("build.json");
  const std::string file = (m_resources.contentDir() / "build.json").string();
  if (!document->is_object() || !document->contains("scenes") ||
      !(*document)["scenes"].is_array())
    throw ContentError(file + ": needs a \"scenes\" array of scene file paths");
  // Collected in a local list first, so a bad entry throws with the old build list intact. A
  // scene's index is its position in this array, from 0.
  std::vector<std::string> scenes;
  for (const auto& entry : (*document)["scenes"]) {
    if (!entry.is_string()) throw ContentError(file + ": every scene entry must be a path string");
    scenes.push_back(entry.get<std::string>());
  }
  m_buildList = std::move(scenes);
}

// Only records the request; frame() carries it out after the scene's endFrame, so the calling
// component is not unloaded in the middle of a pass. A second request in the same frame replaces
// the first.
void Runtime::loadScene(int index) {
  if (index < 0 || index >= sceneCount()) {
    Log::error("Scene " + std::to_string(index) + " is not in the build list (" +
               std::to_string(sceneCount()) + " scenes)");
    return;
  }
  m_pendingScene = index;
}

// Loads at once and throws on a bad index, so it belongs outside the frame's passes; code running
// within a frame should use loadScene.
void Runtime::loadSceneNow(int index) {
  if (index < 0 || index >= sceneCount())
    throw ContentError("scene " + std::to_string(index) + " is not in the build list (" +
                       std::to_string(sceneCount()) + " scenes)");
  performSceneLoad(index);
}

void Runtime::performSceneLoad(int index) {
  const std::string& path = m_buildList[static_cast<std::size_t>(index)];
  // Parse before unloading, so that a bad file leaves the old scene standing.
  auto document = m_resources.document(path);
  // Systems are told while the old objects still exist, so they can let go of them.
  for (auto& system : m_systems) system->beforeSceneUnload(*this);
  m_scene->unloadForSceneChange();
  // Set before the load, so code that runs while objects are being built already sees the new
  // index.
  m_currentScene = index;
  m_time.markLevelLoad();
  SceneFile::load(*m_scene, document, (m_resources.contentDir() / path).string());
  // Systems catch up with the new scene before its components are notified.
  for (auto& system : m_systems) system->afterSceneLoad(*this, index);
  m_scene->notifySceneLoaded(index);
}

// A missing template is logged and gives null, but a template file that exists and cannot be
// parsed throws ContentError.
GameObject* Runtime::instantiate(const std::string& templatePath, glm::vec3 position,
                                 glm::quat rotation, Transform* parent) {
  auto node = m_resources.templateNode(templatePath);
  if (!node) {
    Log::error("No template \"" + templatePath + "\"");
    return nullptr;
  }
  const std::string file = (m_resources.contentDir() / "resources" / (templatePath + ".json")).string();
  return &SceneFile::instantiate(*m_scene, node, file, parent, SpawnPose{position, rotation}, "(Clone)");
}

// Builds the copy from the original's file description, so field values changed since loading are
// not carried over. The name is the exception: it comes from the live object, and copying
// "Ball(Clone)" gives "Ball(Clone)(Clone)".
GameObject* Runtime::instantiate(const GameObject& original, glm::vec3 position,
                                 glm::quat rotation, Transform* parent) {
  auto node = SceneFile::sourceNode(original);
  if (!node) {
    Log::error("\"" + original.name() + "\" was not built from a file and cannot be copied");
    return nullptr;
  }
  GameObject& copy = SceneFile::instantiate(*m_scene, node, SceneFile::sourceFile(original), parent,
                                            SpawnPose{position, rotation}, "");
  copy.setName(original.name() + "(Clone)");
  return &copy;
}

void Runtime::frame(float unscaledSeconds) {
  m_time.beginFrame(unscaledSeconds);
  for (auto& system : m_systems) system->beginFrame(*this);

  m_scene->runStarts();
  // May run no times or several in one frame, depending on the time gathered; afterFixedSteps
  // below still runs exactly once.
  while (m_time.nextFixedStep()) {
    m_scene->runFixedUpdate();
    for (auto& system : m_systems) system->fixedStep(*this);
  }
  m_time.endFixedSteps();
  for (auto& system : m_systems) system->afterFixedSteps(*this);

  m_scene->runUpdate();
  m_scene->runRoutinesAndDelayedCalls();
  m_scene->runLateUpdate();
  for (auto& system : m_systems) system->lateFrame(*this);

  bool guiDrawn = false;
  for (auto& system : m_systems) {
    system->render(*this);
    // Every system renders, but the scene's own GUI pass runs only if none of them reports drawing
    // it.
    guiDrawn = guiDrawn || system->drawsGUI();
  }
  if (!guiDrawn) m_scene->runGUI();

  m_scene->endFrame();
  if (m_pendingScene) {
    const int index = *m_pendingScene;
    // Cleared before loading, so a loadScene call made during the load survives until the next
    // frame, and a load that throws is not retried.
    m_pendingScene.reset();
    performSceneLoad(index);
  }
  // Runs after any scene change, so systems end the frame with the new scene in place.
  for (auto& system : m_systems) system->endFrame(*this);
}

}  // namespace engine
