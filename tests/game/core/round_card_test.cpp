// The round's card: how a hole joins it or starts a new one, what it sums to, how it reads
// back from the saved text (damaged entries cost only themselves), the best round it keeps,
// and the words for strokes against par.
#include <gtest/gtest.h>

#include "game/core/round_card.h"
#include "game/core/saved_data.h"
#include "game/presentation/score_card.h"

namespace game {
namespace {

// Drives a card through record, save, parse and keepIfBest, then checks the wording built from
// single entries. Entries are written as scene index, par, strokes and whether the ball was holed,
// both in the braces and in the colon-separated text. Saved rounds live in a store that outlasts a
// single card, so the fixture wipes it on both sides of each test. The wording tests touch no
// saved data and do without the fixture.
class RoundCardTest : public ::testing::Test {
 protected:
  void SetUp() override { SavedData::deleteAll(); }
  void TearDown() override { SavedData::deleteAll(); }
};

TEST_F(RoundCardTest, AHoleAfterTheLastJoinsTheCardAnyOtherStartsANewOne) {
  RoundCard card;
  card.record({2, 2, 3, true});
  card.record({3, 2, 2, true});
  card.record({4, 3, 6, false});
  EXPECT_EQ(card.text(), "2:2:3:1;3:2:2:1;4:3:6:0");
  // Strokes are 3 + 2 + 6 = 11 and pars 2 + 2 + 3 = 7, so the unholed scene 4 counts in full.
  // Scene 3 is best at level par, against 1 and 3 over.
  EXPECT_EQ(card.strokes(), 11);
  EXPECT_EQ(card.par(), 7);
  EXPECT_EQ(card.againstPar(), 4);
  ASSERT_NE(card.bestHole(), nullptr);
  EXPECT_EQ(card.bestHole()->sceneIndex, 3);

  card.record({4, 3, 2, true});  // the same hole again: a new round from it
  EXPECT_EQ(card.text(), "4:3:2:1");
  card.record({9, 3, 3, true});  // a jump through the level list
  EXPECT_EQ(card.text(), "9:3:3:1");
}

TEST_F(RoundCardTest, SavedTextReadsBackAndDamagedEntriesAreSkipped) {
  RoundCard card;
  card.record({5, 3, 4, true});
  card.record({6, 2, 1, true});
  ASSERT_TRUE(card.save());
  EXPECT_EQ(RoundCard::saved().entries(), card.entries());
  // Only scenes 2 and 6 survive. The others fail on a non-number, too few fields, negative
  // strokes, a holed flag of 7, an empty entry and a fifth field. The gap from 2 to 6 also shows
  // that parsing does not start a new card as record would.
  const RoundCard damaged = RoundCard::parse("2:2:3:1;x:2:2:1;3:2;4:3:-1:1;5:3:4:7;;6:2:1:0;7:2:2:1:9");
  ASSERT_EQ(damaged.entries().size(), 2u);
  EXPECT_EQ(damaged.entries()[0], (CardEntry{2, 2, 3, true}));
  EXPECT_EQ(damaged.entries()[1], (CardEntry{6, 2, 1, false}));
  EXPECT_TRUE(RoundCard::parse("").empty());
}

TEST_F(RoundCardTest, OnlyAWholeCourseIsKeptAsTheBestRoundAndOnlyWhenItBeatsTheKeptOne) {
  // Scenes rise by one, so every hole joins the same card; each is a par 3.
  auto round = [](int first, int last, int strokes) {
    RoundCard card;
    for (int scene = first; scene <= last; ++scene) card.record({scene, 3, strokes, true});
    return card;
  };
  EXPECT_FALSE(RoundCard::bestRound().has_value());
  // Nothing is kept yet and this round is 22 under, so only the missing scene 2 can refuse it.
  EXPECT_FALSE(round(3, 24, 2).keepIfBest(2, 24)) << "a round that missed the first hole";
  EXPECT_TRUE(round(2, 24, 3).keepIfBest(2, 24));
  EXPECT_EQ(RoundCard::bestRound(), 0);
  EXPECT_FALSE(round(2, 24, 4).keepIfBest(2, 24)) << "a worse round";
  EXPECT_FALSE(round(2, 24, 3).keepIfBest(2, 24)) << "an equal round";
  EXPECT_TRUE(round(2, 24, 2).keepIfBest(2, 24));
  // Scenes 2 to 24 are 23 holes, each one under par.
  EXPECT_EQ(RoundCard::bestRound(), -23);
  EXPECT_EQ(savedStore().getString(keys::BEST_CARD), round(2, 24, 2).text());
}

struct WordCase {
  CardEntry entry;
  const char* word;
};

class ParWords : public ::testing::TestWithParam<WordCase> {};

TEST_P(ParWords, SayTheStrokesAgainstPar) { EXPECT_EQ(parWord(GetParam().entry), GetParam().word); }

// Two rules override the difference from par: one stroke is a hole in one even on a par 1, and an
// unholed 7 on a par 3 is not "4 over par". Differences beyond three are given as numbers.
INSTANTIATE_TEST_SUITE_P(Table, ParWords,
                         ::testing::Values(WordCase{{2, 3, 1, true}, "Hole in one!"},
                                           WordCase{{2, 1, 1, true}, "Hole in one!"},
                                           WordCase{{2, 5, 2, true}, "Albatross!"},
                                           WordCase{{2, 4, 2, true}, "Eagle!"},
                                           WordCase{{2, 3, 2, true}, "Birdie!"},
                                           WordCase{{2, 3, 3, true}, "Par"},
                                           WordCase{{2, 3, 4, true}, "Bogey"},
                                           WordCase{{2, 3, 5, true}, "Double bogey"},
                                           WordCase{{2, 3, 6, true}, "Triple bogey"},
                                           WordCase{{2, 3, 7, true}, "4 over par"},
                                           WordCase{{2, 6, 2, true}, "4 under par!"},
                                           WordCase{{2, 3, 7, false}, "Out of strokes"}));

TEST(HoleCardDetail, SaysTheStrokesInTheCupOrWhatTheCardChargesAHoleNotHoled) {
  EXPECT_EQ(HoleCard::detailText({2, 3, 2, true}), "In the cup in 2 strokes on a par 3: 1 under par");
  EXPECT_EQ(HoleCard::detailText({2, 3, 1, true}), "In the cup in 1 stroke on a par 3: 2 under par");
  // Out of time before the first putt: the card charges the limit, and says so.
  EXPECT_EQ(HoleCard::detailText({2, 3, 6, false}), "Not holed: 6 strokes on the card on a par 3");
}

TEST(AgainstPar, PhrasesAndShortForms) {
  EXPECT_EQ(againstParPhrase(-3), "3 under par");
  EXPECT_EQ(againstParPhrase(0), "level par");
  EXPECT_EQ(againstParPhrase(2), "2 over par");
  EXPECT_EQ(againstParShort(-3), "-3");
  // Level par has its own letter, and scores over par carry an explicit plus.
  EXPECT_EQ(againstParShort(0), "E");
  EXPECT_EQ(againstParShort(2), "+2");
}

}  // namespace
}  // namespace game
