// One board for both players: each player's hole results travel through the room server in
// that player's properties, and the board takes them from there. A client that was paused (or
// anywhere else) when a hole ended holds the same results as the other, the room's results win
// over what its own score rows saw, and both name the same winner.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/core/game_config.h"
#include "game/core/saved_data.h"
#include "game/online/hole_results.h"
#include "game/online/player_scores.h"
#include "game/online/room_service.h"
#include "net/client/client.h"
#include "net/server/server.h"
#include "tests/game/support/hole_scene.h"

namespace game::test {
namespace {

TEST(AgreedBoard, BothBoardsHoldTheRoomsResultsWhateverEitherClientWasDoing) {
  net::ServerConfig config;
  config.host = "127.0.0.1";
  config.port = 0;
  config.logEvents = false;
  net::Server server(config);
  std::string error;
  ASSERT_TRUE(server.start(error)) << error;

  TempContent files;
  files.write("scenes/empty.json", R"({ "objects": [] })");
  HoleScene hole(files.dir());
  hole.runtime.setBuildList(std::vector<std::string>(25, "scenes/empty.json"));
  RoomService& rooms = hole.runtime.addSystem(std::make_unique<RoomService>(""));
  net::Client& mine = rooms.client();
  net::Client other;
  const std::string address = "127.0.0.1:" + std::to_string(server.port());
  mine.setNickname("Ann");
  other.setNickname("Bob");
  ASSERT_TRUE(mine.connect(address, "v1.0"));
  ASSERT_TRUE(other.connect(address, "v1.0"));
  auto until = [&](auto done) {
    for (int i = 0; i < 500; ++i) {
      hole.runtime.frame(0.01f);
      other.service();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  };
  ASSERT_TRUE(until([&] { return mine.isConnected() && other.isConnected(); }));
  mine.createRoom("Board", net::RoomOptions{2, true, true});
  ASSERT_TRUE(until([&] { return mine.inRoom(); }));
  other.joinRoom("Board");
  ASSERT_TRUE(until([&] { return other.inRoom() && mine.room()->players.size() == 2; }));

  SavedData::setMode("MultiPlayer");
  hole.runtime.loadSceneNow(2);
  hole.scene().bringToLife(hole.scene().createDormant("Board", nullptr));
  hole.scene().findByPath("Board")->addComponent<PlayerScores>();
  hole.runtime.frame(0.01f);
  PlayerScores* board = PlayerScores::ins();
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(PlayerScores::playerID[1], other.localPlayerId());

  // Ann is in the pause menu when both holes end; her row for Bob still says he is playing.
  GameConfig::setMatchRunsOn(true);
  GameConfig::setPaused(true);
  hole_results::publish(other, 1, {"125 \n 4 \n 38s", 125});
  hole_results::publish(mine, 1, {"Time Over", 0});
  hole_results::publish(other, 2, {"166 \n 3 \n 20s", 166});
  ASSERT_TRUE(until([&] { return board->holeAgreed(1) && board->getScores(other.localPlayerId())[1] != "--"; }));
  board->addScores(other.localPlayerId(), 1, "Still Playing", 0);
  hole.runtime.frame(0.01f);
  GameConfig::setPaused(false);

  EXPECT_EQ(board->getScores(other.localPlayerId())[0], "125 \n 4 \n 38s") << "the room's result stays";
  EXPECT_EQ(board->getScores(mine.localPlayerId())[0], "Time Over");
  EXPECT_FALSE(board->holeAgreed(2)) << "Ann's second hole is still open";
  // Bob's side of the room holds the same properties, so his board reads the same results.
  for (const net::Player& player : other.room()->players)
    for (int h = 1; h <= 2; ++h) {
      const std::optional<hole_results::Result> seen = hole_results::read(player, h);
      const std::vector<std::string> kept = board->getScores(player.id);
      EXPECT_EQ(seen ? seen->text : std::string(PlayerScores::NOT_PLAYED), kept[static_cast<std::size_t>(h - 1)])
          << player.nickname << " hole " << h;
    }
  EXPECT_EQ(board->outcomeFor(mine.localPlayerId()), PlayerScores::Outcome::Loss);
  EXPECT_EQ(board->outcomeFor(other.localPlayerId()), PlayerScores::Outcome::Win);
  EXPECT_EQ(board->GetWinner().rfind("Bob WINS", 0), 0u) << board->GetWinner();

  // A result text that is not one (a bad or foreign property) is not taken.
  net::Player stranger;
  stranger.properties = {{"hole 4", net::Value(std::string("lots"))}};
  EXPECT_FALSE(hole_results::read(stranger, 4).has_value());
  stranger.properties = {{"hole 4", net::Value(std::string("-5|x"))}};
  EXPECT_FALSE(hole_results::read(stranger, 4).has_value());
}

}  // namespace
}  // namespace game::test
