// The small rules of an online match that players read off the screen: the lobby countdown
// label, the next-hole countdown texts, the score row texts, the score board's slots and the
// winner text, and the order of the balls by play time.
#include <gtest/gtest.h>

#include "game/online/level_up.h"
#include "game/online/name_tag.h"
#include "game/frontend/main_menu.h"
#include "game/online/network_manager.h"
#include "game/online/network_player.h"
#include "game/online/player_scores.h"

namespace game::test {
namespace {

TEST(LobbyCountdown, ShowsTheTruncatedSecondsLeftPlusOne) {
  const struct {
    double left;
    const char* label;
  } cases[] = {{10.0, "11"}, {9.5, "10"}, {0.5, "1"}, {0.0, "1"}, {-0.5, "1"}, {-1.0, "0"}, {-2.5, "-1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    EXPECT_EQ(MainMenu::countdownLabel(1000.0 + c.left, 1000.0), c.label);
  }
}

TEST(NextHoleCountdown, ReadsLoadingThenGetReadyThenLetsGo) {
  const std::vector<std::string> expected = {
      "Loading Next Level in    9", "Loading Next Level in    8", "Loading Next Level in    7",
      "Loading Next Level in    6", "Loading Next Level in    5", "GET READY                4",
      "GET READY                3", "GET READY                2", "LET'S GO                1",
      "LET'S GO                0"};
  std::vector<std::string> texts;
  for (float v = 9.0f; v >= 0.0f; v -= 1.0f) texts.push_back(NetworkManager::nextLevelText(v));
  EXPECT_EQ(texts, expected);
}

TEST(ScoreRow, TheHoleTextFollowsTheBallsState) {
  const struct {
    bool finished, notCompleted;
    int strokes;
    float playTime;
    const char* text;
    int score;
  } cases[] = {
      {true, false, 4, 37.2f, "125 \n 4 \n 38s", 125},
      {true, false, 3, 36.0f, "166 \n 3 \n 36s", 166},
      {true, true, 5, 12.0f, "Time Over", 0},
      {false, false, 2, 9.0f, "Still Playing", 0},
      {true, false, 0, 3.0f, "kept", 0},  // finished with no stroke: the text stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const LevelUp::Progress p = LevelUp::progress(c.finished, c.notCompleted, c.strokes, c.playTime, "kept");
    EXPECT_EQ(p.text, c.text);
    EXPECT_EQ(p.levelScore, c.score);
  }
}

struct Board {
  Board() {
    scores.fillEmpty();
    PlayerScores::playerID = {7, 9};
  }
  ~Board() { PlayerScores::playerID = {0, 0}; }
  PlayerScores scores;
};

TEST(ScoreBoard, AFreshBoardHoldsNothingPlayed) {
  Board board;
  EXPECT_EQ(board.scores.getScores(7), std::vector<std::string>(23, "--"));
  EXPECT_EQ(board.scores.getScores(9), std::vector<std::string>(23, "--"));
  EXPECT_EQ(board.scores.Player_1_LevelScore, std::vector<int>(23, 0));
  EXPECT_EQ(board.scores.Player_2_LevelScore, std::vector<int>(23, 0));
  EXPECT_TRUE(board.scores.getScores(8).empty()) << "an id the board does not hold";
}

TEST(ScoreBoard, HoleOneFillsSlotZeroAndTheLastHoleSlot22) {
  Board board;
  board.scores.addScores(7, 1, "250", 250);
  board.scores.addScores(9, 23, "125", 125);
  board.scores.addScores(9, 23, "166", 166);  // a later call overwrites
  board.scores.addScores(8, 2, "500", 500);   // nobody on this board
  board.scores.addScores(7, 0, "x", 1);       // no hole 0
  board.scores.addScores(7, 24, "x", 1);      // no hole 24
  EXPECT_EQ(board.scores.getScores(7)[0], "250");
  EXPECT_EQ(board.scores.Player_1_LevelScore[0], 250);
  EXPECT_EQ(board.scores.getScores(9)[22], "166");
  EXPECT_EQ(board.scores.Player_2_LevelScore[22], 166);
  int sum = 0;
  for (int s : board.scores.Player_1_LevelScore) sum += s;
  EXPECT_EQ(sum, 250) << "nothing else was written";
  EXPECT_EQ(board.scores.getScores(7)[1], "--");
}

TEST(ScoreBoard, TheWinnerIsNamedByTheSumOfTheLevelScores) {
  EXPECT_EQ(PlayerScores::winnerText("Ann", 1200, "Bob", 950),
            "Ann WINS \n \n Ann Score = 1200 \n Bob Score = 950");
  EXPECT_EQ(PlayerScores::winnerText("Ann", 950, "Bob", 1200),
            "Bob WINS \n \n Bob Score = 1200 \n Ann Score = 950");
  EXPECT_EQ(PlayerScores::winnerText("Ann", 800, "Bob", 800), "DRAW");
  // The other player has left: the one still in the match wins with its own score.
  EXPECT_EQ(PlayerScores::winnerText("Ann", 400, "", 0), "Ann WINS \n \n Ann Score = 400");
}

TEST(BallOrder, AShorterPlayTimeComesFirstAndEqualTimesCompareEqual) {
  NetworkPlayer slow, fast, same;
  slow.playTime = 41.2f;
  fast.playTime = 39.8f;
  same.playTime = 41.2f;
  EXPECT_EQ(slow.CompareTo(fast), 1);
  EXPECT_EQ(fast.CompareTo(slow), -1);
  EXPECT_EQ(slow.CompareTo(same), 0);
}

// Two balls resting side by side: the other's tag moves up clear of this player's own; tags
// that do not touch stay over their balls.
TEST(NameTags, TheOtherTagMakesWayAboveOnlyWhenTheTwoWouldCoverEachOther) {
  const engine::PixelRect own{100, 200, 80, 20};
  const struct {
    engine::PixelRect other;
    float expectedY;
  } cases[] = {
      {{110, 205, 80, 20}, 178},  // overlapping: its bottom sits 2 px above the own tag's top
      {{100, 200, 80, 20}, 178},  // exactly on top of each other
      {{181, 200, 80, 20}, 200},  // beside it, not touching
      {{100, 221, 80, 20}, 221},  // below it, not touching
      {{100, 150, 80, 20}, 150},  // already above
  };
  for (const auto& c : cases) {
    const engine::PixelRect placed = name_tag::clearOf(c.other, own);
    EXPECT_FLOAT_EQ(placed.y, c.expectedY) << c.other.x << "," << c.other.y;
    EXPECT_FLOAT_EQ(placed.x, c.other.x) << "a tag only ever moves up, so it stays over its ball";
    EXPECT_FALSE(name_tag::overlap(placed, own));
  }
}

}  // namespace
}  // namespace game::test
