// The match flow manager in single player: the ball copied from its local template onto spawn
// point 0 and announced, and the next-hole request (next scene, "SelectedLevel" + 1, back to
// the start after the last hole, one request per scene).
#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "game/core/saved_data.h"
#include "game/online/network_manager.h"
#include "tests/game/support/hole_scene.h"

namespace game::test {
namespace {

// Text of a ball template with its name left open. BallScript is stored disabled, so finding it
// enabled on the copy proves that the match flow switched it on.
constexpr const char* BALL_TEMPLATE = R"({
  "name": "%NAME%", "tag": "Player",
  "components": [
    { "type": "SphereCollider", "radius": 0.1 },
    { "type": "Rigidbody", "useGravity": false },
    { "type": "BallScript", "enabled": false }
  ] })";

// Fills in the name by replacing the six characters of %NAME% where they first occur, which is the
// one place the template has them: "Ball 7" turns the field into "name": "Ball 7".
std::string ballTemplate(const std::string& name) {
  std::string text = BALL_TEMPLATE;
  text.replace(text.find("%NAME%"), 6, name);
  return text;
}

// A hole scene at build index `sceneIndex` of a 25-scene build list, with the match flow
// manager, its spawn point 0 and the hole controller beneath it.
struct MatchHole {
  // content() runs while hole is being constructed and writes through files, so files has to stay
  // declared above hole: members are constructed in declaration order, whatever the initialiser
  // list says.
  explicit MatchHole(int sceneIndex) : hole(content()) {
    // Every index from 0 to 24 loads the same empty scene, so a test tells scenes apart by their
    // index alone.
    hole.runtime.setBuildList(std::vector<std::string>(25, "scenes/empty.json"));
    hole.runtime.loadSceneNow(sceneIndex);
    hole.recorder = &hole.scene().createObject("Recorder").addComponent<HubRecorder>();
    engine::GameObject& match = hole.scene().createDormant("Match", nullptr);
    spawn = &hole.scene().createDormant("Spawn 0", &match.transform());
    spawn->transform().setPositionAndRotation(SPAWN_AT, SPAWN_ROTATION);
    engine::GameObject& gameObject = hole.scene().createDormant("Game", &match.transform());
    gameObject.setTag("Game");
    game = &static_cast<GameScript&>(gameObject.attach(std::make_unique<GameScript>(), nullptr));
    auto component = std::make_unique<NetworkManager>();
    // The raw pointer is taken before ownership moves into the match object. It stays usable
    // because the move hands over the pointer, not the component itself.
    manager = component.get();
    manager->spawnPoints.emplace_back(*spawn);
    match.attach(std::move(component), nullptr);
    // Comes last, once the spawn point is listed and the hole controller and manager are attached,
    // so nothing under Match comes to life half wired.
    hole.scene().bringToLife(match);
  }

  const std::filesystem::path& content() {
    files.write("scenes/empty.json", R"({ "objects": [] })");
    files.write("resources/Offline/Ball 1.json", ballTemplate("Ball 1"));
    files.write("resources/Offline/Ball 7.json", ballTemplate("Ball 7"));
    return files.dir();
  }

  static constexpr glm::vec3 SPAWN_AT{1.0f, 0.2f, 3.0f};
  inline static const glm::quat SPAWN_ROTATION = engine::quatFromEuler({0, 90, 0});

  TempContent files;
  HoleScene hole;
  engine::GameObject* spawn = nullptr;
  GameScript* game = nullptr;
  NetworkManager* manager = nullptr;
};

TEST(SinglePlayerMatch, CopiesTheSelectedBallOntoSpawnPointZeroAndAnnouncesIt) {
  for (const char* selected : {"", "Ball 7"}) {
    SCOPED_TRACE(*selected ? selected : "no SelectedPlayer saved");
    MatchHole match(2);
    // Saved after the match objects are alive but before their first frame, so the choice has to
    // be read no earlier than that frame.
    if (*selected) SavedData::setSelectedPlayer(selected);
    match.hole.run(1);
    // The copy is looked up by the template's name plus "(Clone)": "Ball 1(Clone)" when nothing is
    // saved, "Ball 7(Clone)" for the saved choice.
    const std::string expected = std::string(*selected ? selected : "Ball 1") + "(Clone)";
    engine::GameObject* copy = match.hole.scene().find(expected);
    ASSERT_NE(copy, nullptr);
    auto* ball = copy->getComponent<BallScript>();
    ASSERT_NE(ball, nullptr);
    EXPECT_TRUE(ball->enabled()) << "the template carries it off; the match flow switches it on";
    EXPECT_LT(glm::length(copy->transform().position() - MatchHole::SPAWN_AT), 1e-5f);
    // A quaternion and its negative are the same rotation, hence the absolute value. A dot product
    // above 0.9999 allows a difference of about 1.6 degrees.
    EXPECT_GT(std::abs(glm::dot(copy->transform().rotation(), MatchHole::SPAWN_ROTATION)), 0.9999f);
    // Comparing with a list of one checks two things: the announced ball is the copy, and it was
    // announced exactly once.
    EXPECT_EQ(match.hole.recorder->foundBalls, std::vector<BallScript*>{ball});
    EXPECT_EQ(match.game->ball(), ball) << "the hole controller keeps the announced ball";
    EXPECT_EQ(match.manager->placedBall(), ball);
  }
}

TEST(SinglePlayerMatch, AHoleWithoutAPlayableBallTemplateIsAContentError) {
  const struct {
    const char* what;
    const char* selected;
    const char* templateText;  // written as resources/Offline/<selected>.json; null: no file
    const char* message;
  } cases[] = {
      {"first ball missing", "Ball 1", nullptr, "the ball template \"Offline/Ball 1\" is missing"},
      {"truncated", "Ball 8", R"({ "name": "Ball 8", "compon)", "not valid JSON"},
      {"no ball script", "Ball 8", R"({ "name": "Ball 8" })", "has no BallScript"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MatchHole match(2);
    const std::string file = std::string("resources/Offline/") + c.selected + ".json";
    // The fixture writes a good "Ball 1" for every case, so the missing-file case has to delete it
    // again. The other cases add a "Ball 8" file that the fixture does not write.
    if (c.templateText) match.files.write(file, c.templateText);
    else std::filesystem::remove(match.files.dir() / file);
    SavedData::setSelectedPlayer(c.selected);
    // A run that does not throw is recorded as a failure without leaving the loop, so the
    // remaining cases still run. Only part of the message is compared, which leaves its other
    // wording free to change.
    try {
      match.hole.run(1);
      ADD_FAILURE() << "the hole ran without its ball";
    } catch (const engine::ContentError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// Unlike the broken templates above, which stop the hole with an error, an unknown name in the
// save falls back to the first ball and leaves a line in the log.
TEST(SinglePlayerMatch, ASavedBallTheGameDoesNotHaveIsPlayedAsTheFirstBall) {
  MatchHole match(2);
  SavedData::setSelectedPlayer("Ball 9");
  engine::LogCapture log;
  match.hole.run(1);
  engine::GameObject* copy = match.hole.scene().find("Ball 1(Clone)");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(match.manager->placedBall(), copy->getComponent<BallScript>());
  EXPECT_TRUE(log.contains("SelectedPlayer \"Ball 9\" is no ball of this game: playing with Ball 1"));
  EXPECT_EQ(SavedData::selectedPlayer(), "Ball 9") << "the save is left as it is";
}

TEST(SinglePlayerMatch, TheNextHoleRequestLoadsTheNextSceneAndRaisesTheSelectedLevelOnce) {
  const struct {
    int scene;
    int savedSelected;  // 0: none saved
    int expectedScene;
    int expectedSelected;
  } cases[] = {
      {7, 6, 8, 7},
      {7, 0, 8, 1},    // read with default 0
      {24, 23, 0, 23},  // after the last hole: back to the start, nothing raised
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("scene " + std::to_string(c.scene));
    MatchHole match(c.scene);
    // A zero in the table skips the write, so that case really runs with no saved level.
    if (c.savedSelected != 0) SavedData::setSelectedLevel(c.savedSelected);
    match.hole.run(1);
    // Both requests are made before the next frame, so they fall in the same scene. Counted twice,
    // the first case would end with level 8 instead of 7.
    match.game->NextLevel();  // the score panel's next control
    match.manager->LoadNextLevel();  // a second press in the same scene is ignored
    match.hole.run(1);
    EXPECT_EQ(match.hole.runtime.currentSceneIndex(), c.expectedScene);
    EXPECT_EQ(SavedData::selectedLevel(0), c.expectedSelected);
  }
}

TEST(SinglePlayerMatch, LoadNewLevelAsksTheHoleControllerOnce) {
  MatchHole match(7);
  SavedData::setSelectedLevel(6);
  match.hole.run(1);
  match.manager->LoadNewLevel();
  // The flag is already up before any frame has run, so the second call arrives during the load.
  // The saved level then goes from 6 to 7, not to 8.
  EXPECT_TRUE(match.manager->IsLoading);
  match.manager->LoadNewLevel();
  match.hole.run(1);
  EXPECT_EQ(match.hole.runtime.currentSceneIndex(), 8);
  EXPECT_EQ(SavedData::selectedLevel(), 7);
}

}  // namespace
}  // namespace game::test
