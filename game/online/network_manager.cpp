// The match flow manager; see network_manager.h.
#include "game/online/network_manager.h"

#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_file.h"
#include "engine/log/log.h"
#include "game/ball/ball_script.h"
#include "game/core/game_script.h"
#include "game/frontend/saved_data.h"
#include "game/game_info.h"
#include "game/presentation/hole_screens.h"
#include "game/online/room_service.h"
#include "game/presentation/widgets.h"
#include "net/client/client.h"

namespace game {

void NetworkManager::start() {
  initState = engine::Ref<InitState>(gameObject().getComponentInChildren<InitState>(true));
  gameScript = engine::Ref<GameScript>(gameObject().getComponentInChildren<GameScript>(true));
  if (!SavedData::isSinglePlayer()) {
    engine::Log::error("Online matches are not available in this build");
    return;
  }
  OfflineMode();
  if (GameScript* controller = gameScript.get()) {
    if (engine::GameObject* label = controller->NextLevelText.get()) {
      label->transform().setLocalScale(label->transform().localScale() / 1.5f);
      widgets::setText(label, "NEXT");
    }
  }
}

void NetworkManager::OfflineMode() {
  if (spawnPoints.empty() || !spawnPoints[0]) {
    engine::Log::error("NetworkManager: the hole has no spawn point 0");
    return;
  }
  const engine::Transform& spawn = spawnPoints[0]->transform();
  // A hole cannot be played without its ball: a missing, unreadable or ball-less template is
  // a content error that stops the load, not a hole that runs with nothing to hit.
  const std::string templatePath = "Offline/" + SavedData::selectedPlayer();
  engine::Runtime& runtime = scene().runtime();
  const std::string& file = engine::SceneFile::sourceFile(gameObject());
  const std::string sceneFile =
      file.empty() ? "scene " + std::to_string(runtime.currentSceneIndex()) : file;
  if (!runtime.resources().hasTemplate(templatePath))
    throw engine::ContentError(sceneFile + ": the ball template \"" + templatePath + "\" is missing");
  engine::GameObject* copy = runtime.instantiate(templatePath, spawn.position(), spawn.rotation());
  BallScript* ball = copy ? copy->getComponent<BallScript>() : nullptr;
  if (!ball)
    throw engine::ContentError(sceneFile + ": the ball template \"" + templatePath +
                               "\" has no BallScript");
  ball->setEnabled(true);
  m_ball = engine::Ref<BallScript>(ball);
  findBall(*ball);
}

void NetworkManager::LoadNextLevel() {
  if (!SavedData::isSinglePlayer()) return;
  // One request per hole: a second press before the next scene is in place must not raise
  // the selected hole a second time.
  if (m_nextHoleRequested) return;
  m_nextHoleRequested = true;
  engine::Runtime& runtime = scene().runtime();
  const int current = runtime.currentSceneIndex();
  if (current >= SCENE_LAST_HOLE) {
    if (GameScript* controller = gameScript.get())
      controller->returnToMain();
    else
      runtime.loadScene(SCENE_CONSENT);
    return;
  }
  runtime.loadScene(current + 1);
  SavedData::setSelectedLevel(SavedData::selectedLevel(0) + 1);
}

void NetworkManager::LoadNewLevel() {
  if (IsLoading) return;
  IsLoading = true;
  if (GameScript* controller = gameScript.get()) controller->NextLevel();
}

void NetworkManager::UpdateInfoText(const std::string& text) {
  if (GameScript* controller = gameScript.get()) widgets::setText(controller->NextLevelText.get(), text);
}

void NetworkManager::disconnectIfConnected() {
  if (RoomService* rooms = RoomService::current())
    if (rooms->client().isConnected() || rooms->client().isConnecting()) rooms->client().disconnect();
}

PUTT_COMPONENT(NetworkManager) {
  type.field("gameScript", &NetworkManager::gameScript)
      .field("spawnPoints", &NetworkManager::spawnPoints)
      .field("initState", &NetworkManager::initState);
  type.method("LoadNewLevel", &NetworkManager::LoadNewLevel)
      .method("LoadNextLevel", &NetworkManager::LoadNextLevel);
}

}  // namespace game
