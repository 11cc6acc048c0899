// The connection manager on small scenes: switched on by NetworkCreate in scene 0, it lives on
// across loads (a later scene's own copy gives way to it), starts a single-player game in
// offline mode with the hole start but no shot clock, and against a real room server on a free
// port: the multiplayer start in a full room, the hole start sent buffered to a late joiner,
// the master's shot clock seen by the others, the finish count that ends with
// "allPlayersFinishedRPC", and the way back through scene 0 when another player leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/log/log.h"
#include "engine/ui/legacy.h"
#include "game/core/hubs.h"
#include "game/online/connect_manager.h"
#include "game/online/online_ids.h"
#include "game/online/room_service.h"
#include "net/client/client.h"
#include "net/server/server.h"
#include "tests/game/online/room_server.h"
#include "tests/game/support/hole_scene.h"

namespace game::test {
namespace {

// Counts the hole starts the hub announces.
class StartCounter : public engine::Component {
 public:
  int starts = 0;
  void onEnable() override { GolfManager::onStartHole.subscribe(*this, &StartCounter::onStart); }
  void onDisable() override { GolfManager::onStartHole.unsubscribe(*this, &StartCounter::onStart); }

 private:
  void onStart() { ++starts; }
};

// Scene 0 holds the switched-off manager (shot clock of 3 s, a clock text child) and the
// NetworkCreate that turns it on; scene 2 carries a switched-on manager of its own.
constexpr const char* SCENE_ZERO = R"({ "objects": [
  { "name": "TheMainMenu", "position": [5, 5, 0] },
  { "name": "Connect", "active": false,
    "components": [ { "type": "ConnectManager", "shotClock": 3 } ],
    "children": [ { "name": "Clock", "components": [ { "type": "LegacyText" } ] } ] },
  { "name": "Create", "components": [ { "type": "NetworkCreate", "connectManager": "Connect" } ] } ] })";
constexpr const char* SCENE_MENU = R"({ "objects": [ { "name": "Menu" } ] })";
constexpr const char* SCENE_HOLE = R"({ "objects": [
  { "name": "Other Connect", "components": [ { "type": "ConnectManager" } ] } ] })";

// Another player: a bare client that notes the connection manager's calls it receives.
struct Peer {
  explicit Peer(const std::string& name) {
    client.setNickname(name);
    for (const char* call : {"startHoleRPC", "increaseFinishCountRPC", "allPlayersFinishedRPC", "handleMultiplayerStartRPC"})
      client.bindRpc(CONNECT_VIEW_ID, call, [this, call](const net::RpcCall&) { calls.emplace_back(call); });
    client.bindRpc(CONNECT_VIEW_ID, "setTimeRPC",
                   [this](const net::RpcCall& c) { clock.push_back(net::arg<std::int32_t>(c.args, 0, -1)); });
  }
  int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
  net::Client client;
  std::vector<std::string> calls;
  std::vector<int> clock;
};

struct Game {
  explicit Game(const std::string& serverAddress) {
    files.write("scenes/zero.json", SCENE_ZERO);
    files.write("scenes/menu.json", SCENE_MENU);
    files.write("scenes/hole.json", SCENE_HOLE);
    hole.runtime.setBuildList({"scenes/zero.json", "scenes/menu.json", "scenes/hole.json"});
    rooms = &hole.runtime.addSystem(std::make_unique<RoomService>(serverAddress));
    counter = &hole.scene().createObject("Counter").addComponent<StartCounter>();
    hole.scene().keepAcrossLoads(counter->gameObject());
    hole.runtime.loadSceneNow(0);
  }

  // Frames of 0.1 s of game time (the other clients served too) until `done` or the time is up.
  template <class Done>
  bool runUntil(Done done, std::vector<Peer*> others = {}, double seconds = 5.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      hole.run(1, 0.1f);
      for (Peer* other : others) other->client.service();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  int scene() const { return hole.runtime.currentSceneIndex(); }
  net::Client& client() { return rooms->client(); }
  std::string clockText() const {
    const engine::LegacyText* text = ConnectManager::live()->m_shoClockGUIText.get();
    return text ? text->text : "(none)";
  }

  TempContent files;
  HoleScene hole{files.dir()};
  RoomService* rooms = nullptr;
  StartCounter* counter = nullptr;
};

bool connectPeer(Peer& peer, Game& game, const std::string& address, const std::string& version = "2.5f") {
  if (!peer.client.connect(address, version)) return false;
  return game.runUntil([&] { return peer.client.isConnected(); }, {&peer});
}

TEST(ConnectManager, NetworkCreateSwitchesItOnAndItLivesOnWhileALaterCopyGivesWay) {
  Game game("");
  ConnectManager* manager = ConnectManager::live();
  ASSERT_NE(manager, nullptr) << "switched on by NetworkCreate";
  EXPECT_EQ(game.hole.scene().find("Create"), nullptr) << "NetworkCreate leaves the scene";
  EXPECT_EQ(game.hole.scene().find("TheMainMenu")->transform().localPosition(), glm::vec3(0.0f));
  ASSERT_NE(manager->m_shoClockGUIText.get(), nullptr) << "the clock text is its child's";
  EXPECT_EQ(manager->m_netView, CONNECT_VIEW_ID);

  manager->loadLevel(2);
  ASSERT_TRUE(game.runUntil([&] { return game.scene() == 2; }));
  game.hole.run(2, 0.1f);
  EXPECT_EQ(ConnectManager::live(), manager) << "the same manager carries on";
  EXPECT_EQ(game.hole.scene().find("Other Connect"), nullptr) << "the hole's own copy gave way";
  EXPECT_EQ(game.hole.scene().findObjectsOfType<ConnectManager>(true).size(), 1u);

  manager->loadLevel(2);  // the current scene: nothing happens
  game.hole.run(3, 0.1f);
  EXPECT_EQ(game.scene(), 2);
}

TEST(ConnectManager, TheSinglePlayerStartIsOfflineStartsTheHoleAndRunsNoClock) {
  engine::LogCapture log;
  Game game("");
  ConnectManager* manager = ConnectManager::live();
  ASSERT_NE(manager, nullptr);
  manager->handleSinglePlayer();
  EXPECT_TRUE(game.client().isOfflineMode());
  EXPECT_TRUE(game.client().inRoom()) << "a local room at once";
  EXPECT_EQ(game.scene(), 0) << "the load waits one frame";
  ASSERT_TRUE(game.runUntil([&] { return game.scene() == 1; }));
  game.hole.run(40, 0.1f);  // 4 s: a clock of 3 s would have run out
  EXPECT_EQ(game.counter->starts, 1) << "the hole start on the load of scene 1";
  EXPECT_EQ(log.count("startHole"), 1);
  EXPECT_EQ(log.count("startGame"), 1);
  EXPECT_EQ(manager->m_shotClock, 0) << "no shot clock offline";
  EXPECT_EQ(game.clockText(), "");

  GolfManager::finishHole();  // alone in the room: all players finished at once
  EXPECT_EQ(log.count("m_playerFinishedCount1"), 1);
  EXPECT_EQ(manager->m_playerFinishedCount, 0);
}

TEST(ConnectManager, TheMultiplayerStartWaitsForAFullRoomAndTheMasterLoadsForAll) {
  RoomServer server;
  ASSERT_TRUE(server.started);
  Game game(server.address);
  ConnectManager* manager = ConnectManager::live();
  ASSERT_NE(manager, nullptr);

  // A room made by a player of another game version cannot be met.
  Peer stranger("Stranger");
  ASSERT_TRUE(connectPeer(stranger, game, server.address, "v1.0"));
  stranger.client.createRoom("Lobby room", net::RoomOptions{2, true, true});
  ASSERT_TRUE(game.runUntil([&] { return stranger.client.inRoom(); }, {&stranger}));
  manager->handleMultiplayer();
  EXPECT_TRUE(manager->m_startMultiPlayer);
  ASSERT_TRUE(game.runUntil([&] { return game.client().inLobby(); }, {&stranger}));
  game.runUntil([] { return false; }, {&stranger}, 0.5);
  EXPECT_FALSE(game.client().inRoom()) << "a failed random join is not retried, and no room is made";

  Peer bob("Bob");
  ASSERT_TRUE(connectPeer(bob, game, server.address));
  bob.client.createRoom("Bob", net::RoomOptions{2, true, true});
  ASSERT_TRUE(game.runUntil([&] { return bob.client.inRoom(); }, {&bob, &stranger}));
  manager->handleMultiplayer();  // again: disconnects, connects, joins the now open room
  ASSERT_TRUE(game.runUntil([&] { return bob.count("handleMultiplayerStartRPC") == 1; }, {&bob, &stranger}));
  EXPECT_FALSE(manager->m_startMultiPlayer);
  EXPECT_FALSE(game.client().room()->isOpen) << "closed before the start";
  EXPECT_EQ(game.scene(), 0) << "only the master client loads";

  // Bob is the master client: his load takes the game along; the manager lives on.
  bob.client.loadSceneForAll(1);
  ASSERT_TRUE(game.runUntil([&] { return game.scene() == 1; }, {&bob}));
  EXPECT_EQ(ConnectManager::live(), manager);
  // His hole start reaches the game, which runs no clock: it is not the master client.
  bob.client.rpc(CONNECT_VIEW_ID, "startHoleRPC", {}, true);
  ASSERT_TRUE(game.runUntil([&] { return game.counter->starts == 1; }, {&bob}));
  game.runUntil([] { return false; }, {&bob}, 0.5);
  EXPECT_TRUE(bob.clock.empty()) << "a client that is not the master client never runs the clock";
  EXPECT_EQ(manager->m_shotClock, 0);

  // Bob leaves during play: back through scene 0.
  bob.client.leaveRoom();
  ASSERT_TRUE(game.runUntil([&] { return game.scene() == 0; }, {&bob}));
}

TEST(ConnectManager, TheMastersClockAndTheFinishCountReachEveryPlayerAndALateJoinerGetsTheHoleStart) {
  RoomServer server;
  ASSERT_TRUE(server.started);
  engine::LogCapture log;
  Game game(server.address);
  ConnectManager* manager = ConnectManager::live();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(game.client().connect(server.address, "2.5f"));
  ASSERT_TRUE(game.runUntil([&] { return game.client().isConnected(); }));
  game.client().createRoom("Three", net::RoomOptions{3, true, true});
  ASSERT_TRUE(game.runUntil([&] { return game.client().inRoom(); }));
  Peer bob("Bob");
  ASSERT_TRUE(connectPeer(bob, game, server.address));
  bob.client.joinRoom("Three");
  ASSERT_TRUE(game.runUntil([&] { return game.client().room()->players.size() == 2; }, {&bob}));

  manager->loadLevel(2);
  ASSERT_TRUE(game.runUntil([&] { return bob.count("startHoleRPC") == 1; }, {&bob}));
  EXPECT_EQ(game.scene(), 2);
  EXPECT_EQ(game.counter->starts, 1);
  // 3, 2, 1, 0, one a second of the master's game time; then the text is cleared.
  ASSERT_TRUE(game.runUntil([&] { return bob.clock.size() == 4; }, {&bob}));
  EXPECT_EQ(bob.clock, (std::vector<int>{3, 2, 1, 0}));
  game.runUntil([] { return false; }, {&bob}, 0.5);
  EXPECT_EQ(bob.clock.size(), 4u) << "the clock ended at 0";
  EXPECT_EQ(game.clockText(), "");

  // A third player arrives after the hole started: the buffered start reaches her too.
  Peer carol("Carol");
  ASSERT_TRUE(connectPeer(carol, game, server.address));
  carol.client.joinRoom("Three");
  ASSERT_TRUE(game.runUntil([&] { return carol.count("startHoleRPC") == 1; }, {&bob, &carol}));

  // The finish count: each player reports once; the master compares with the room's 3.
  GolfManager::finishHole();
  ASSERT_TRUE(game.runUntil([&] { return bob.count("increaseFinishCountRPC") == 1 && carol.count("increaseFinishCountRPC") == 1; },
                            {&bob, &carol}));
  bob.client.rpc(CONNECT_VIEW_ID, "increaseFinishCountRPC");
  ASSERT_TRUE(game.runUntil([&] { return manager->m_playerFinishedCount == 2; }, {&bob, &carol}));
  EXPECT_EQ(bob.count("allPlayersFinishedRPC"), 0) << "two of three";
  carol.client.rpc(CONNECT_VIEW_ID, "increaseFinishCountRPC");
  ASSERT_TRUE(game.runUntil([&] { return bob.count("allPlayersFinishedRPC") == 1 && carol.count("allPlayersFinishedRPC") == 1; },
                            {&bob, &carol}));
  EXPECT_EQ(manager->m_playerFinishedCount, 0);
  EXPECT_EQ(log.count("m_playerFinishedCount3"), 1);

  // The next hole's start restarts the clock from its full length.
  manager->loadLevel(1);
  ASSERT_TRUE(game.runUntil([&] { return bob.count("startHoleRPC") == 2 && !bob.clock.empty() && bob.clock.back() == 3; },
                            {&bob, &carol}));
  EXPECT_FALSE(game.clockText().empty()) << "the master shows its own clock too";
  // Carol leaves during play: the clock stops and the game goes back through scene 0.
  carol.client.leaveRoom();
  ASSERT_TRUE(game.runUntil([&] { return game.scene() == 0; }, {&bob, &carol}));
  EXPECT_EQ(game.clockText(), "");
}

}  // namespace
}  // namespace game::test
