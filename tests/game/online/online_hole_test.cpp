// The online half of a hole, in a room of the client's offline mode (a local room with this
// client as master client; calls and scene loads run locally): the networked ball on its spawn
// slot, the automatic start, the finish report sent once, the waiting count with its time-out,
// the next-hole countdown that loads the next hole, and the winner after the last hole.
#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "engine/ui/ui.h"
#include "game/core/game_config.h"
#include "game/core/saved_data.h"
#include "game/online/network_manager.h"
#include "game/online/network_player.h"
#include "game/online/player_scores.h"
#include "game/online/return_to_home.h"
#include "game/online/room_service.h"
#include "game/presentation/hole_screens.h"
#include "net/client/client.h"
#include "tests/game/support/hole_scene.h"

namespace game::test {
namespace {

// Carries a NetworkPlayer beside the BallScript, so one object is both the ball in play and the
// player's presence in the room. BallScript again starts disabled.
constexpr const char* ONLINE_BALL = R"({
  "name": "Ball 1", "tag": "Player",
  "components": [
    { "type": "SphereCollider", "radius": 0.1 },
    { "type": "Rigidbody", "useGravity": false },
    { "type": "BallScript", "enabled": false },
    { "type": "NetworkPlayer" }
  ],
  "children": [ { "name": "Aim Trail" } ] })";

// Attaches a new T and returns it typed. The object takes over the unique_ptr, so callers hold a
// plain reference that they must not delete.
template <class T>
T& attach(engine::GameObject& object) {
  return static_cast<T&>(object.attach(std::make_unique<T>(), nullptr));
}

struct OnlineHole {
  // Order matters: the room is joined and the player's slot, ball and avatar are set before the
  // hole is loaded and built, because the ball is placed from these properties in the first frame.
  explicit OnlineHole(int sceneIndex, int spawn = 1) : hole(content()) {
    hole.runtime.setBuildList(std::vector<std::string>(25, "scenes/empty.json"));
    rooms = &hole.runtime.addSystem(std::make_unique<RoomService>("127.0.0.1:1"));
    net::Client& client = rooms->client();
    // Offline mode is on before the join, so the room is made locally and no server has to answer
    // at the address given above.
    client.setOfflineMode(true);
    client.setNickname("Ann");
    client.joinRandomRoom();
    // "spawn" is an index into the manager's spawn points: 1 means SPAWNS[1]. The explicit int32
    // and string types fix which kind of value is stored.
    client.setPlayerProperties(client.localPlayerId(), {{"spawn", net::Value(std::int32_t{spawn})},
                                                        {"ball", net::Value(std::string("Ball 1"))},
                                                        {"avatar", net::Value(std::string("avatars_3"))}});
    client.service();
    SavedData::setMode("MultiPlayer");
    hole.runtime.loadSceneNow(sceneIndex);
    hole.recorder = &hole.scene().createObject("Recorder").addComponent<HubRecorder>();
    build();
  }

  // Builds the texts and panels first and the match subtree last, so that everything the match
  // writes to exists when it comes to life.
  void build() {
    engine::Scene& scene = hole.scene();
    waiting = &attach<engine::Text>(scene.createObject("Waiting"));
    next = &attach<engine::Text>(scene.createObject("Next"));
    engine::GameObject& winner = scene.createObject("Winner");
    winnerText = &attach<engine::Text>(winner);
    // Both panels start inactive, so a later activeSelf() check shows that the code under test
    // opened them.
    winner.setActive(false);
    engine::GameObject& homeObject = scene.createDormant("Home", nullptr);
    home = &attach<ReturnToHomeOnDisconnect>(homeObject);
    home->WinnerPanel = engine::Ref<engine::GameObject>(winner);
    home->WinnerText = engine::Ref<engine::Text>(*winnerText);
    engine::GameObject& messagePanel = scene.createObject("Message");
    messageText = &attach<engine::Text>(messagePanel);
    messagePanel.setActive(false);
    home->MessagePanel = engine::Ref<engine::GameObject>(messagePanel);
    home->message = engine::Ref<engine::Text>(*messageText);
    // Woken only after its panels and texts are assigned, so it never runs with empty references.
    scene.bringToLife(homeObject);
    scene.bringToLife(scene.createDormant("Board", nullptr));
    attach<PlayerScores>(*scene.findByPath("Board"));

    engine::GameObject& match = scene.createDormant("Match", nullptr);
    for (int i = 0; i < 2; ++i) {
      engine::GameObject& spawn = scene.createDormant("Spawn " + std::to_string(i), &match.transform());
      spawn.transform().setPosition(SPAWNS[i]);
      spawns.push_back(&spawn);
    }
    engine::GameObject& gameObject = scene.createDormant("Game", &match.transform());
    gameObject.setTag("Game");
    game = &attach<GameScript>(gameObject);
    // The controller is given the objects that hold the texts, while the tests read the same texts
    // through waiting and next.
    game->CountDown = engine::Ref<engine::GameObject>(waiting->gameObject());
    game->NextLevelText = engine::Ref<engine::GameObject>(next->gameObject());
    attach<InitState>(scene.createDormant("Intro", &match.transform()));
    manager = &attach<NetworkManager>(match);
    // Listed in order, so slot i of the manager is SPAWNS[i].
    for (engine::GameObject* spawn : spawns) manager->spawnPoints.emplace_back(*spawn);
    scene.bringToLife(match);
  }

  const std::filesystem::path& content() {
    files.write("scenes/empty.json", R"({ "objects": [] })");
    files.write("resources/Online/Ball 1.json", ONLINE_BALL);
    return files.dir();
  }

  // Returns the first networked ball found, or null when none was placed. The local room holds one
  // player, so the first is this client's own.
  NetworkPlayer* ball() {
    for (NetworkPlayer* player : hole.scene().findObjectsOfType<NetworkPlayer>(true)) return player;
    return nullptr;
  }
  // Runs whole frames of 0.02 s, 50 to the second. Adding 0.5 before the cast rounds to the
  // nearest frame, so a product that lands just under 95 for 1.9 s does not lose one.
  void runSeconds(float seconds) { hole.run(static_cast<int>(seconds * 50.0f + 0.5f), 0.02f); }

  // The slots lie 0.4 apart, far more than the 1e-4 the tests allow, so the ball's position tells
  // which slot was used.
  inline static const glm::vec3 SPAWNS[2] = {{0, 0.12f, 0}, {0.4f, 0.12f, 0}};

  // Must stay above hole, whose construction already writes the content through it.
  TempContent files;
  HoleScene hole;
  RoomService* rooms = nullptr;
  std::vector<engine::GameObject*> spawns;
  engine::Text* waiting = nullptr;
  engine::Text* next = nullptr;
  engine::Text* winnerText = nullptr;
  engine::Text* messageText = nullptr;
  ReturnToHomeOnDisconnect* home = nullptr;
  GameScript* game = nullptr;
  NetworkManager* manager = nullptr;
};

TEST(OnlineHole, PlacesTheNetworkedBallOnItsSpawnSlotAndStartsByItselfAfterTwoSeconds) {
  OnlineHole online(3, 1);
  online.hole.run(1);
  NetworkPlayer* player = online.ball();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(online.manager->isOnline());
  EXPECT_TRUE(player->isMine());
  EXPECT_EQ(player->gameObject().name(), "avatars_3") << "named after the avatar";
  EXPECT_LT(glm::length(player->transform().position() - OnlineHole::SPAWNS[1]), 1e-4f);
  auto* ball = player->getComponent<BallScript>();
  EXPECT_TRUE(ball->enabled());
  EXPECT_EQ(online.game->ball(), ball);
  EXPECT_EQ(online.next->text, "Waiting For Player...");
  // With the first frame this makes 96 frames, or 1.92 s, just short of the start. The ten frames
  // that follow reach 2.12 s, so the two checks enclose the two-second mark.
  online.runSeconds(1.9f);
  EXPECT_EQ(online.hole.recorder->gameStarts, 0);
  online.runSeconds(0.2f);
  EXPECT_EQ(online.hole.recorder->gameStarts, 1) << "the hole starts with no press of the start control";
}

TEST(OnlineHole, AStartingSlotTheHoleDoesNotHaveStillPutsTheBallOnTheCourse) {
  // The hole has two spawn points, so 99 is no index into them. This client is alone and therefore
  // first in the room, which leads to slot 0.
  OnlineHole online(3, 99);  // as a hostile master client may set it
  online.hole.run(1);
  NetworkPlayer* player = online.ball();
  ASSERT_NE(player, nullptr) << "no ball for a slot out of range";
  EXPECT_LT(glm::length(player->transform().position() - OnlineHole::SPAWNS[0]), 1e-4f)
      << "the slot of the player's place in the room";
}

TEST(OnlineHole, TheFinishReportIsSentOnceAndTheNextHoleLoadsTwentySecondsLater) {
  OnlineHole online(5, 0);
  online.runSeconds(3.0f);
  NetworkPlayer* player = online.ball();
  ASSERT_NE(player, nullptr);
  // Capture begins after the hole has started, so the counts below cover only what follows the
  // finish.
  engine::LogCapture log;
  player->GameFinished = true;  // what the cup does
  // Three frames give a repeated report the chance to show itself: the flag stays set, yet a
  // single "Countdown" line may appear.
  online.hole.run(3);
  EXPECT_EQ(log.count("Countdown"), 1) << "one finish report, one waiting count";
  EXPECT_FALSE(player->gameObject().activeSelf()) << "the holed ball leaves the hole";
  EXPECT_TRUE(online.manager->startCounter);
  // Time since the finish adds up as 0.06 s for the three frames, then 1, 9, 5.5 and 5 s. At about
  // 10.06 s the waiting count is over, at 15.56 s the next-hole count shows 4, and at 20.56 s the
  // next scene is loaded.
  online.runSeconds(1.0f);
  EXPECT_EQ(online.waiting->text, "8");
  online.runSeconds(9.0f);
  EXPECT_EQ(online.waiting->text, "Times Up");
  EXPECT_EQ(online.hole.recorder->timeouts, 1);
  EXPECT_EQ(online.next->text, "Loading Next Level in    9");
  online.runSeconds(5.5f);
  EXPECT_EQ(online.next->text, "GET READY                4");
  EXPECT_EQ(online.hole.runtime.currentSceneIndex(), 5);
  online.runSeconds(5.0f);
  EXPECT_EQ(online.hole.runtime.currentSceneIndex(), 6) << "the master client took the room on";
  EXPECT_EQ(log.count("Countdown"), 1);
}

TEST(OnlineHole, PausingShowsTheMenuOverAMatchThatRunsOn) {
  OnlineHole online(4, 0);
  online.runSeconds(3.0f);
  // Called directly in place of a report from a second player, which the local room does not have.
  // This client's own ball stays unfinished.
  online.manager->StartCountdown(0.0, true);  // the other player's ball is in the cup
  GameConfig::setPaused(true);                 // what the pause control does
  EXPECT_TRUE(GameConfig::getPaused()) << "this player's input waits for the menu";
  EXPECT_EQ(online.hole.runtime.time().timeScale(), 1.0f);
  online.runSeconds(5.0f);
  EXPECT_EQ(online.waiting->text, "4") << "the waiting count goes on under the menu";
  // Brings the total to 10.5 s, half a second into the next-hole countdown, whose first text is
  // the one with 9.
  online.runSeconds(5.5f);
  EXPECT_EQ(online.next->text, "Loading Next Level in    9") << "and so does the next-hole countdown";
  GameConfig::setPaused(false);
  // A hole played alone keeps its pause: time stands still.
  SavedData::setMode("SinglePlayer");
  GameConfig::setMatchRunsOn(false);
  GameConfig::setPaused(true);
  EXPECT_EQ(online.hole.runtime.time().timeScale(), 0.0f);
  // Lifts the pause before the test ends, since GameConfig is set through static calls and is not
  // a member of this fixture.
  GameConfig::setPaused(false);
}

TEST(OnlineHole, ABallStillInPlayAtTheTimeOutGivesUpAndSendsNoFinishReport) {
  OnlineHole online(4, 0);
  online.runSeconds(3.0f);
  NetworkPlayer* player = online.ball();
  ASSERT_NE(player, nullptr);
  engine::LogCapture log;
  online.manager->StartCountdown(0.0, true);  // the other player's ball is in the cup
  // Half a second beyond the ten-second waiting count, so the time-out has been handled but the
  // next hole is not yet due.
  online.runSeconds(10.5f);
  EXPECT_TRUE(player->GameFinished);
  // Sets a time-out apart from a holed ball, as GameFinished is true in both cases.
  EXPECT_TRUE(player->notCompleted);
  EXPECT_TRUE(player->gameObject().activeSelf()) << "no finish report";
  EXPECT_EQ(online.hole.recorder->finishHoles, 1) << "the hole controller gave up";
  // The one line comes from the direct StartCountdown call. A finish report from this ball would
  // have added a second.
  EXPECT_EQ(log.count("Countdown"), 1);
  EXPECT_EQ(SavedData::holeResult(4), SavedData::holeTimeOutText(online.game->getNomStrokes()));
}

TEST(OnlineHole, AHoleEndedAtTheStrokeLimitIsReportedSoTheMatchMovesOn) {
  OnlineHole online(4, 0);
  online.runSeconds(3.0f);
  engine::LogCapture log;
  NetworkPlayer* player = online.ball();
  ASSERT_NE(player, nullptr);
  // Ends the hole through the controller instead of setting GameFinished on the ball, so the test
  // covers the way from the controller to the report.
  online.game->giveUp();
  online.hole.run(3);
  EXPECT_EQ(log.count("Countdown"), 1);
  EXPECT_FALSE(player->gameObject().activeSelf()) << "reported like a ball in the cup";
  EXPECT_EQ(player->strokes, online.game->maxNomStrokes);
}

TEST(OnlineHole, AfterTheLastHoleTheWinnerIsShownAndNoSceneIsLoaded) {
  OnlineHole online(24, 0);
  online.runSeconds(3.0f);
  online.ball()->GameFinished = true;
  // Longer than the roughly 20 s that a hole needs from finish to next scene, so a load would have
  // shown by now. Index 24 is the last of the 25 scenes.
  online.runSeconds(22.0f);
  EXPECT_EQ(online.hole.runtime.currentSceneIndex(), 24);
  EXPECT_TRUE(online.winnerText->gameObject().activeSelf());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // score itself is left open.
  EXPECT_EQ(online.winnerText->text.rfind("Ann WINS \n \n Ann Score = ", 0), 0u) << online.winnerText->text;
  // The other player leaving the finished match is a line under the result, not a way home.
  net::Player bob;
  bob.id = 2;
  bob.nickname = "Bob";
  online.home->onPlayerLeft(bob);
  // Outlasts the five seconds after which a leaving player normally sends this client home, so
  // staying in scene 24 shows that no return was scheduled.
  online.runSeconds(6.0f);
  EXPECT_EQ(online.hole.runtime.currentSceneIndex(), 24);
  EXPECT_TRUE(online.winnerText->gameObject().activeInHierarchy());
  EXPECT_FALSE(online.messageText->gameObject().activeSelf());
  EXPECT_NE(online.winnerText->text.find("Bob left the match"), std::string::npos) << online.winnerText->text;
}

TEST(OnlineHole, WhenTheOtherPlayerLeavesTheMessageNamesThemAndTheMenuFollowsFiveSecondsLater) {
  OnlineHole online(6, 0);
  online.runSeconds(3.0f);
  engine::LogCapture log;
  net::Player bob;
  bob.id = 2;
  bob.nickname = "Bob";
  online.home->onPlayerLeft(bob);  // the room now holds this client alone
  EXPECT_TRUE(online.messageText->gameObject().activeSelf());
  EXPECT_EQ(online.messageText->text, "Bob Disconnected from the game \nReturning to Mainmenu...");
  EXPECT_EQ(log.count("Player disconnected, Returning home"), 1);
  // The checks at 4.9 s and 5.1 s enclose the five-second delay: still in scene 6 at the first, in
  // scene 0 at the second.
  online.runSeconds(4.9f);
  EXPECT_EQ(online.hole.runtime.currentSceneIndex(), 6);
  online.runSeconds(0.2f);
  EXPECT_EQ(online.hole.runtime.currentSceneIndex(), 0) << "back through the consent scene";
}

TEST(OnlineHole, ALostServerSaysSoAndGoesHomeButLeavingOnPurposeDoesNot) {
  OnlineHole online(6, 0);
  online.runSeconds(3.0f);
  // The deliberate disconnect has to be tried first. Once the timeout has opened the message
  // panel, its absence could no longer be checked.
  online.home->onDisconnected(net::DisconnectCause::ClientRequest);
  EXPECT_FALSE(online.messageText->gameObject().activeSelf());
  online.home->onDisconnected(net::DisconnectCause::Timeout);
  EXPECT_TRUE(online.messageText->gameObject().activeSelf());
  EXPECT_EQ(online.messageText->text.rfind("Lost the connection to the room server", 0), 0u);
  online.runSeconds(5.1f);
  EXPECT_EQ(online.hole.runtime.currentSceneIndex(), 0);
}

}  // namespace
}  // namespace game::test
