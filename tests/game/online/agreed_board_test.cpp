// One board for both players: each player's hole results travel through the room server in
// that player's properties, and the board takes them from there. A client that was paused (or
// anywhere else) when a hole ended holds the same results as the other, the room's results win
// over what its own score rows saw, and both name the same winner. And after the match, a
// rematch that both players ask for starts the first hole again in the same room.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/core/game_config.h"
#include "game/core/round_card.h"
#include "game/core/saved_data.h"
#include "game/online/hole_results.h"
#include "game/online/match_card.h"
#include "game/online/player_scores.h"
#include "game/online/return_to_home.h"
#include "game/presentation/score_card.h"
#include "game/game_info.h"
#include "engine/ui/ui.h"
#include "game/online/room_service.h"
#include "net/client/client.h"
#include "tests/game/online/room_server.h"
#include "tests/game/support/hole_scene.h"

namespace game::test {
namespace {

// This game's client (Ann, the room's creator and master) and a bare client for the other
// player (Bob), in one room of a real server.
struct TwoPlayerRoom {
  TwoPlayerRoom() : hole(content()) {
    hole.runtime.setBuildList(std::vector<std::string>(25, "scenes/empty.json"));
    rooms = &hole.runtime.addSystem(std::make_unique<RoomService>(""));
  }
  const std::filesystem::path& content() {
    files.write("scenes/empty.json", R"({ "objects": [] })");
    return files.dir();
  }
  template <class Done>
  bool until(Done done) {
    for (int i = 0; i < 500; ++i) {
      hole.runtime.frame(0.01f);
      other.service();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  bool meet() {
    mine().setNickname("Ann");
    other.setNickname("Bob");
    if (!server.started || !mine().connect(server.address, "v1.0") || !other.connect(server.address, "v1.0"))
      return false;
    if (!until([&] { return mine().isConnected() && other.isConnected(); })) return false;
    mine().createRoom("Board", net::RoomOptions{2, true, true});
    if (!until([&] { return mine().inRoom(); })) return false;
    other.joinRoom("Board");
    return until([&] { return other.inRoom() && mine().room()->players.size() == 2; });
  }
  net::Client& mine() { return rooms->client(); }
  // The first hole of a match with its board, as the match's first scene makes it.
  PlayerScores* startMatchBoard() {
    SavedData::setMode("MultiPlayer");
    hole.runtime.loadSceneNow(2);
    hole.scene().bringToLife(hole.scene().createDormant("Board", nullptr));
    hole.scene().findByPath("Board")->addComponent<PlayerScores>();
    hole.runtime.frame(0.01f);
    return PlayerScores::ins();
  }

  RoomServer server;
  TempContent files;
  HoleScene hole;
  RoomService* rooms = nullptr;
  net::Client other;
};

TEST(AgreedBoard, BothBoardsHoldTheRoomsResultsWhateverEitherClientWasDoing) {
  TwoPlayerRoom room;
  ASSERT_TRUE(room.meet());
  HoleScene& hole = room.hole;
  net::Client& mine = room.mine();
  net::Client& other = room.other;
  auto until = [&](auto done) { return room.until(done); };

  PlayerScores* board = room.startMatchBoard();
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

// A row's card with a cell per hole, on a new object of the hole scene.
struct CardRow {
  CardRow(engine::Scene& scene, const std::string& name, int holes) {
    engine::GameObject& object = scene.createDormant(name, nullptr);
    card = &static_cast<MatchCard&>(object.attach(std::make_unique<MatchCard>(), nullptr));
    card->pars = {3, 2, 4, 3};
    for (int hole = 1; hole <= holes; ++hole) {
      engine::GameObject& cell = scene.createObject(name + " cell " + std::to_string(hole));
      cells.push_back(&static_cast<engine::Text&>(cell.attach(std::make_unique<engine::Text>(), nullptr)));
      card->cells.emplace_back(*cells.back());
    }
    engine::GameObject& total = scene.createObject(name + " total");
    totalText = &static_cast<engine::Text&>(total.attach(std::make_unique<engine::Text>(), nullptr));
    card->totalGT = engine::Ref<engine::GameObject>(total);
    scene.bringToLife(object);
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const engine::Text* cell : cells) out.push_back(cell->text);
    return out;
  }
  MatchCard* card = nullptr;
  std::vector<engine::Text*> cells;
  engine::Text* totalText = nullptr;
};

TEST(MatchCard, BothRowsShowTheRoomsResultsAgainstParAndALeaverKeepsTheirs) {
  TwoPlayerRoom room;
  ASSERT_TRUE(room.meet());
  HoleScene& hole = room.hole;
  PlayerScores* board = room.startMatchBoard();
  ASSERT_NE(board, nullptr);
  CardRow ann(hole.scene(), "Ann's row", 4);
  CardRow bob(hole.scene(), "Bob's row", 4);
  const std::uint32_t annId = room.mine().localPlayerId();
  const std::uint32_t bobId = room.other.localPlayerId();

  hole_results::publish(room.mine(), 1, {"125 \n 4 \n 38s", 125});   // par 3: one over
  hole_results::publish(room.mine(), 2, {"500 \n 1 \n 6s", 500});    // par 2: an ace
  hole_results::publish(room.other, 1, {"250 \n 2 \n 20s", 250});    // par 3: one under
  hole_results::publish(room.other, 2, {"Time Over", 0});
  ASSERT_TRUE(room.until([&] { return board->holeAgreed(1) && board->holeAgreed(2); }));
  // Ann's own row has seen more than the room has agreed: her third hole is not on the card.
  board->addScores(annId, 3, "166 \n 3 \n 30s", 166);
  ann.card->fill(annId);
  bob.card->fill(bobId);
  EXPECT_EQ(ann.texts(), (std::vector<std::string>{"+1", "-1", "", ""}));
  EXPECT_EQ(ann.totalText->text, "E after 2 holes");
  EXPECT_EQ(bob.texts(), (std::vector<std::string>{"-1", "x", "", ""}));
  EXPECT_EQ(bob.totalText->text, "-1 after 1 hole, 1 not holed");

  // The pause panel's card online is Ann's match as the room agreed it, not her last solo round.
  RoundCard solo;
  solo.record({SCENE_FIRST_HOLE, 3, 7, true});
  ASSERT_TRUE(solo.save());
  engine::GameObject& pauseCard = hole.scene().createObject("Pause card");
  ScoreCard& grid = static_cast<ScoreCard&>(pauseCard.attach(std::make_unique<ScoreCard>(), nullptr));
  grid.pars = {3, 2, 4, 3};
  for (int i = 0; i < 4; ++i) {
    engine::GameObject& cell = hole.scene().createObject("Pause cell " + std::to_string(i));
    grid.strokeCells.emplace_back(static_cast<engine::Text&>(cell.attach(std::make_unique<engine::Text>(), nullptr)));
  }
  grid.refresh();
  EXPECT_EQ(grid.strokeCells[0]->text, "7") << "without a source the grid is the saved round";
  grid.entriesSource = MatchCard::localEntries;
  grid.refresh();
  std::vector<std::string> pauseTexts;
  for (const auto& cell : grid.strokeCells) pauseTexts.push_back(cell->text);
  EXPECT_EQ(pauseTexts, (std::vector<std::string>{"4", "1", "-", "-"}));

  // Bob leaves: his row keeps the results the board took from the room.
  ASSERT_TRUE(room.other.leaveRoom());
  ASSERT_TRUE(room.until([&] { return room.mine().player(bobId) == nullptr; }));
  bob.card->fill(bobId);
  EXPECT_EQ(bob.texts(), (std::vector<std::string>{"-1", "x", "", ""}));
}

TEST(MatchCard, ReadsTheStrokesOfAResultAndNothingElse) {
  const struct {
    const char* text;
    bool entry;
    bool holed;
    int strokes;
  } cases[] = {
      {"166 \n 3 \n 36s", true, true, 3}, {"500 \n 1 \n 4s", true, true, 1}, {"Time Over", true, false, 0},
      {"--", false, false, 0},           {"Still Playing", false, false, 0},  {"125 \n x \n 3s", false, false, 0},
      {"125 \n 0 \n 3s", false, false, 0}, {"125 \n 4", false, false, 0},    {"", false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<CardEntry> entry = MatchCard::entryOf(c.text, 5, 3);
    ASSERT_EQ(entry.has_value(), c.entry);
    if (!entry) continue;
    EXPECT_EQ(entry->holed, c.holed);
    EXPECT_EQ(entry->strokes, c.strokes);
    EXPECT_EQ(entry->par, 3);
    EXPECT_EQ(entry->sceneIndex, 6) << "hole 5 is scene 6";
  }
}

TEST(Rematch, WhenBothSayYesTheMasterStartsTheFirstHoleAgainWithAFreshBoard) {
  TwoPlayerRoom room;
  ASSERT_TRUE(room.meet());
  SavedData::setMode("MultiPlayer");
  room.hole.runtime.loadSceneNow(24);
  engine::Scene& scene = room.hole.scene();
  engine::GameObject& winner = scene.createObject("Winner");
  auto& winnerText = static_cast<engine::Text&>(winner.attach(std::make_unique<engine::Text>(), nullptr));
  engine::GameObject& homeObject = scene.createDormant("Home", nullptr);
  auto& home =
      static_cast<ReturnToHomeOnDisconnect&>(homeObject.attach(std::make_unique<ReturnToHomeOnDisconnect>(), nullptr));
  home.WinnerPanel = engine::Ref<engine::GameObject>(winner);
  home.WinnerText = engine::Ref<engine::Text>(winnerText);
  scene.bringToLife(homeObject);
  hole_results::publish(room.mine(), 23, {"125 \n 4 \n 38s", 125});
  home.AnounceWinner("Ann WINS");

  // Bob asks first: Ann's panel says so, and nothing starts.
  room.other.setPlayerProperties(room.other.localPlayerId(), {{ReturnToHomeOnDisconnect::REMATCH, net::Value(true)}});
  ASSERT_TRUE(room.until([&] { return winnerText.text.find("Bob wants a rematch") != std::string::npos; }))
      << winnerText.text;
  EXPECT_EQ(room.hole.runtime.currentSceneIndex(), 24);
  // Ann says yes: her results go, and the first hole loads for both.
  home.Rematch();
  ASSERT_TRUE(room.until([&] { return room.hole.runtime.currentSceneIndex() == 2; }));
  ASSERT_TRUE(room.until([&] { return room.other.room()->sceneIndex == 2; })) << "Bob is taken along";
  const net::Player* ann = room.other.player(room.mine().localPlayerId());
  ASSERT_NE(ann, nullptr);
  EXPECT_FALSE(hole_results::read(*ann, 23).has_value()) << "the new match starts from nothing";
}

}  // namespace
}  // namespace game::test
