// The saved data through the engine's store: defaults on a fresh install, round trips, the
// value kinds, the mode rule, the hole result texts, delete-all, and persistence across runs.
#include "game/core/saved_data.h"

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "game/core/constants.h"
#include "game/core/keys.h"
#include "game/core/qelt_constants.h"

namespace {

using game::SavedData;
namespace keys = game::keys;
using QeltConstants = game::Qelt::Constants;

// A runtime whose store service is a fresh in-memory store.
class SavedDataTest : public ::testing::Test {
 protected:
  // Setting the service hands back the store, which the tests keep as a reference. SavedData's
  // functions are static and take no store, so they reach this one through the runtime. Tests can
  // therefore write through SavedData and inspect the raw keys, or the other way round.
  SavedDataTest() : store(runtime.setService(std::make_shared<engine::Store>())) {}

  // Must stay declared before the store reference: members are initialized in declaration order,
  // and the reference's initializer calls into the runtime.
  engine::Runtime runtime;
  engine::Store& store;
};

TEST_F(SavedDataTest, AFreshInstallReadsEveryDefault) {
  EXPECT_EQ(SavedData::mode(), "SinglePlayer");
  EXPECT_TRUE(SavedData::isSinglePlayer());
  EXPECT_FALSE(SavedData::hasPlayerName());
  EXPECT_EQ(SavedData::playerName(), "");
  EXPECT_EQ(SavedData::avatar(), "avatars_0");
  EXPECT_EQ(SavedData::avatarIndex(), 0);
  EXPECT_EQ(SavedData::totalScore(), 0);
  EXPECT_EQ(SavedData::selectedLevel(), 1);
  // The default belongs to the call, not to the key: the same absent key reads 1 without an
  // argument and 0 with this one.
  EXPECT_EQ(SavedData::selectedLevel(keys::DEFAULT_SELECTED_LEVEL_NEXT_HOLE), 0);
  EXPECT_EQ(SavedData::levelManager(), 1);
  EXPECT_EQ(QeltConstants::getMaxLevel(), 1);
  EXPECT_EQ(SavedData::selectedPlayer(), "Ball 1");
  // Selection and unlocking are separate values, so the ball selected by default still has no
  // unlock stored.
  EXPECT_FALSE(SavedData::isBallUnlocked("Ball 1"));
  EXPECT_EQ(QeltConstants::getAudioVolume(), 1.0f);
  EXPECT_EQ(SavedData::golfXAxis(), 0);
  EXPECT_EQ(SavedData::gdpr(), 0);
  EXPECT_FALSE(SavedData::consentAnswered());
  EXPECT_EQ(SavedData::gdprConsent(), 0);
  for (auto counter : {keys::TOTAL_WINS, keys::TOTAL_TIES, keys::TOTAL_LOSES, keys::TOTAL_GAMES})
    EXPECT_EQ(SavedData::resultCounter(counter), 0) << counter;
  EXPECT_EQ(game::Constants::getLastSceneIndex(), 1);
  EXPECT_EQ(SavedData::holeResult(2), "");
  // Reading writes nothing.
  EXPECT_FALSE(store.hasKey("Mode"));
  EXPECT_FALSE(store.hasKey("MAX_LEVEL"));
}

// Each writer stores under its exact key with its kind, and its reader gets the value back.
TEST_F(SavedDataTest, WritersStoreUnderTheirKeyAndReadersGetTheValueBack) {
  // Two checks per key, because a round trip alone would pass if writer and reader shared the same
  // wrong key or kind. The inStore check spells the key out literally and so pins the stored
  // format.
  struct Case {
    const char* key;
    std::function<void()> write;
    std::function<bool()> readBack;  // through the accessor
    std::function<bool()> inStore;   // through the store, with the key's kind
  };
  // All cases run in order on one store without clearing it, which works because each has its own
  // key. "Ball 3" appears both as the value of SelectedPlayer and as a key of its own, the unlock
  // flag.
  const std::vector<Case> cases = {
      {"Mode", [] { SavedData::setMode("MultiPlayer"); },
       [] { return SavedData::mode() == "MultiPlayer"; },
       [this] { return store.getString("Mode") == "MultiPlayer"; }},
      {"PlayerName", [] { SavedData::setPlayerName("Robin"); },
       [] { return SavedData::playerName() == "Robin" && SavedData::hasPlayerName(); },
       [this] { return store.getString("PlayerName") == "Robin"; }},
      {"Avatar", [] { SavedData::setAvatar("avatars_4"); },
       [] { return SavedData::avatar() == "avatars_4" && SavedData::avatarIndex() == 4; },
       [this] { return store.getString("Avatar") == "avatars_4"; }},
      {"TotalScore", [] { SavedData::setTotalScore(742); },
       [] { return SavedData::totalScore() == 742; },
       [this] { return store.getInt("TotalScore") == 742; }},
      {"SelectedLevel", [] { SavedData::setSelectedLevel(7); },
       [] { return SavedData::selectedLevel() == 7 && SavedData::selectedLevel(0) == 7; },
       [this] { return store.getInt("SelectedLevel") == 7; }},
      {"LevelManager", [] { SavedData::setLevelManager(5); },
       [] { return SavedData::levelManager() == 5; },
       [this] { return store.getInt("LevelManager") == 5; }},
      {"MAX_LEVEL", [] { QeltConstants::setMaxLevel(9); },
       [] { return QeltConstants::getMaxLevel() == 9; },
       [this] { return store.getInt("MAX_LEVEL") == 9; }},
      {"SelectedPlayer", [] { SavedData::setSelectedPlayer("Ball 3"); },
       [] { return SavedData::selectedPlayer() == "Ball 3"; },
       [this] { return store.getString("SelectedPlayer") == "Ball 3"; }},
      {"Ball 3", [] { SavedData::unlockBall("Ball 3"); },
       [] { return SavedData::isBallUnlocked("Ball 3") && !SavedData::isBallUnlocked("Ball 4"); },
       [this] { return store.getInt("Ball 3") == 1; }},
      {"AudioVolume", [] { QeltConstants::setAudioVolume(0.0f); },
       [] { return QeltConstants::getAudioVolume() == 0.0f; },
       [this] {
         // A stored zero has to be told apart from a missing key, so the key's presence is checked
         // and the fallback is 5, a value that cannot pass for 0.
         return store.hasKey("AudioVolume") && store.getFloat("AudioVolume", 5.0f) == 0.0f;
       }},
      {"GDPR", [] { SavedData::setGdpr(keys::GDPR_ANSWERED); },
       [] { return SavedData::gdpr() == 3 && SavedData::consentAnswered(); },
       [this] { return store.getInt("GDPR") == 3; }},
      {"GDPRConsent", [] { SavedData::setGdprConsent(1); },
       [] { return SavedData::gdprConsent() == 1; },
       [this] { return store.getInt("GDPRConsent") == 1; }},
      {"Hole 5", [] { SavedData::writeHoleTimeOut(5, 10); },
       [] { return SavedData::holeResult(5) == "10 \n0 \nTime Over"; },
       [this] { return store.getString("Hole 5") == "10 \n0 \nTime Over"; }},
  };
  for (const Case& c : cases) {
    c.write();
    EXPECT_TRUE(c.readBack()) << c.key;
    EXPECT_TRUE(c.inStore()) << c.key;
  }
}

TEST_F(SavedDataTest, ValuesSetByOtherCodeUnderTheKeysAreRead) {
  // Written straight to the store, so these readers are tested against the literal key names and
  // not against a matching writer.
  store.setInt("GolfXAxis", 1);
  store.setInt("LAST_SCENE", 3);
  store.setInt("TOTAL_WINS", 4);
  EXPECT_EQ(SavedData::golfXAxis(), 1);
  EXPECT_EQ(game::Constants::getLastSceneIndex(), 3);
  EXPECT_EQ(SavedData::resultCounter(keys::TOTAL_WINS), 4);
}

TEST_F(SavedDataTest, AValueOfTheWrongKindReadsAsTheDefault) {
  // Kinds are not converted on reading. The string "100" does not become 100 but gives the default
  // 0, the string "0" gives volume 1, and the float 4.0 gives level 1, not 4.
  store.setString("TotalScore", "100");
  store.setInt("Mode", 1);
  store.setString("AudioVolume", "0");
  store.setFloat("LevelManager", 4.0f);
  EXPECT_EQ(SavedData::totalScore(), 0);
  EXPECT_EQ(SavedData::mode(), "SinglePlayer");
  EXPECT_EQ(QeltConstants::getAudioVolume(), 1.0f);
  EXPECT_EQ(SavedData::levelManager(), 1);
}

TEST_F(SavedDataTest, OnlyExactlySinglePlayerIsSinglePlayer) {
  struct Case {
    const char* stored;  // null: key absent
    bool singlePlayer;
  };
  // The comparison is exact in case and spacing. An absent key falls back to the default and
  // counts as single player, while a stored empty string is a value of its own and does not.
  for (const Case& c : {Case{nullptr, true}, Case{"SinglePlayer", true}, Case{"MultiPlayer", false},
                        Case{"singleplayer", false}, Case{"SinglePlayer ", false},
                        Case{"", false}, Case{"Offline", false}}) {
    // Clearing the key each round lets the null case see a truly absent key wherever it stands in
    // the list.
    store.deleteKey("Mode");
    if (c.stored) SavedData::setMode(c.stored);
    EXPECT_EQ(SavedData::isSinglePlayer(), c.singlePlayer) << (c.stored ? c.stored : "(absent)");
    EXPECT_EQ(SavedData::isOnlineMatch(), !c.singlePlayer);
  }
}

TEST_F(SavedDataTest, MaxLevelOnlyMovesUpwards) {
  QeltConstants::setMaxLevel(1);  // not above the default: nothing written
  EXPECT_FALSE(store.hasKey("MAX_LEVEL"));
  store.setInt("MAX_LEVEL", 5);
  QeltConstants::setMaxLevel(3);
  EXPECT_EQ(store.getInt("MAX_LEVEL"), 5);
  // Writing to the store directly gets around the upward rule and lowers the level from 5 to 2.
  // The same call with 3 that was ignored a moment ago now counts as a rise.
  store.setInt("MAX_LEVEL", 2);
  QeltConstants::setMaxLevel(3);
  EXPECT_EQ(store.getInt("MAX_LEVEL"), 3);
}

TEST_F(SavedDataTest, NicknamesShorterThanThreeCharactersAreNotStored) {
  struct Case {
    const char* name;
    bool stored;
  };
  // Length is counted in characters, not bytes: the accented letter takes two bytes in UTF-8, so a
  // byte count would wrongly accept two of them.
  for (const Case& c : {Case{"", false}, Case{"ab", false}, Case{"abc", true},
                        Case{"\xC3\xA9\xC3\xA9", false},          // two characters, four bytes
                        Case{"\xC3\xA9\xC3\xA9\xC3\xA9", true}}) {  // three characters
    // Without this, a name accepted in an earlier round would still be stored when a refused one
    // is checked.
    store.deleteKey("PlayerName");
    // The return value tells the caller whether the name was stored, and must agree with the key's
    // presence.
    EXPECT_EQ(SavedData::setPlayerName(c.name), c.stored) << c.name;
    EXPECT_EQ(store.hasKey("PlayerName"), c.stored) << c.name;
  }
}

TEST_F(SavedDataTest, OnlyTheAvatarsLastCharacterCounts) {
  struct Case {
    const char* avatar;
    int index;
  };
  // "avatars_12" gives 2 because only the final digit is read, not the whole number. A last
  // character that is no digit, or an empty name, gives 0.
  for (const Case& c : {Case{"avatars_0", 0}, Case{"avatars_7", 7}, Case{"avatars_12", 2},
                        Case{"avatars_x", 0}, Case{"", 0}, Case{"9", 9}}) {
    EXPECT_EQ(SavedData::avatarIndex(c.avatar), c.index) << c.avatar;
  }
  SavedData::setAvatar("avatars_12");
  EXPECT_EQ(SavedData::avatarIndex(), 2);
}

TEST_F(SavedDataTest, TotalScoreAddsAndSpendsWithoutOverflowing) {
  // Starting from 0, three strokes add 500 / 3 = 166; spending 100 then leaves 66. The returned
  // total and the stored one must match.
  EXPECT_EQ(SavedData::addToTotalScore(SavedData::holePoints(3)), 166);
  EXPECT_EQ(SavedData::addToTotalScore(-100), 66);
  EXPECT_EQ(store.getInt("TotalScore"), 66);
  // Sums stop at the limits of int instead of wrapping: ten below the maximum plus 500 gives the
  // maximum, and one above the minimum less 5 gives the minimum.
  SavedData::setTotalScore(std::numeric_limits<int>::max() - 10);
  EXPECT_EQ(SavedData::addToTotalScore(500), std::numeric_limits<int>::max());
  SavedData::setTotalScore(std::numeric_limits<int>::min() + 1);
  EXPECT_EQ(SavedData::addToTotalScore(-5), std::numeric_limits<int>::min());
}

TEST_F(SavedDataTest, HolePointsAreFiveHundredDividedByTheStrokes) {
  struct Case {
    int strokes, points;
  };
  // Integer division drops the remainder, so 500 / 7 gives 71 and anything above 500 strokes gives
  // 0. Zero strokes also gives 0, where a plain division would be undefined.
  for (const Case& c : {Case{0, 0}, Case{1, 500}, Case{2, 250}, Case{3, 166}, Case{7, 71},
                        Case{10, 50}, Case{501, 0}}) {
    EXPECT_EQ(SavedData::holePoints(c.strokes), c.points) << c.strokes;
  }
}

TEST_F(SavedDataTest, HoleResultTexts) {
  struct Case {
    int strokes;
    double seconds;
    const char* text;
  };
  // The text holds strokes, points and seconds, with a space before each line break. Seconds round
  // up, so 11.2 becomes 12 and 0.01 becomes 1, while 5.0 stays 5. Negative time and NaN give 0,
  // and a time too large for int gives its maximum.
  for (const Case& c : {Case{3, 11.2, "3 \n166 \n12"}, Case{1, 5.0, "1 \n500 \n5"},
                        Case{0, 0.01, "0 \n0 \n1"}, Case{2, -3.0, "2 \n250 \n0"},
                        Case{2, std::numeric_limits<double>::quiet_NaN(), "2 \n250 \n0"},
                        Case{2, 1e300, "2 \n250 \n2147483647"}}) {
    EXPECT_EQ(SavedData::holeResultText(c.strokes, c.seconds), c.text) << c.seconds;
  }
  SavedData::writeHoleResult(2, 4, 30.5);
  // Four strokes give 500 / 4 = 125 points, and 30.5 seconds round up to 31.
  EXPECT_EQ(store.getString("Hole 2"), "4 \n125 \n31");
  SavedData::writeHoleTimeOut(2, 6);
  // The time-out replaces the earlier result under the same key. It scores 0 points, not the 83
  // that six strokes would otherwise earn.
  EXPECT_EQ(store.getString("Hole 2"), "6 \n0 \nTime Over");
}

TEST_F(SavedDataTest, AfterDeleteAllEveryReaderReturnsItsDefault) {
  // Each value differs from its default, so a key that survived the deletion would show in the
  // checks below.
  SavedData::setMode("MultiPlayer");
  SavedData::setPlayerName("Robin");
  SavedData::setTotalScore(900);
  SavedData::setLevelManager(6);
  SavedData::setSelectedPlayer("Ball 2");
  SavedData::setGdpr(3);
  QeltConstants::setAudioVolume(0.0f);
  QeltConstants::setMaxLevel(4);
  ASSERT_TRUE(SavedData::deleteAll());
  EXPECT_TRUE(SavedData::isSinglePlayer());
  EXPECT_FALSE(SavedData::hasPlayerName());
  EXPECT_EQ(SavedData::totalScore(), 0);
  EXPECT_EQ(SavedData::levelManager(), 1);
  EXPECT_EQ(SavedData::selectedPlayer(), "Ball 1");
  EXPECT_FALSE(SavedData::consentAnswered());
  EXPECT_EQ(QeltConstants::getAudioVolume(), 1.0f);
  EXPECT_EQ(QeltConstants::getMaxLevel(), 1);
}

TEST(SavedStore, IsTheRuntimesStoreAndFallsBackToAProcessStoreWithout) {
  // Taken while this test has no runtime of its own, so it is the process store. It is emptied
  // first because it outlives single tests and could hold values from earlier ones.
  engine::Store& fallback = game::savedStore();
  fallback.deleteAll();
  {
    // The block's end destroys the runtime, which is what makes savedStore() return to the process
    // store.
    engine::Runtime runtime;
    engine::Store& service = runtime.setService(std::make_shared<engine::Store>());
    EXPECT_EQ(&game::savedStore(), &service);
    SavedData::setTotalScore(12);
    EXPECT_EQ(service.getInt("TotalScore"), 12);
  }
  EXPECT_EQ(&game::savedStore(), &fallback);
  // The 12 written while the runtime was up went to its own store alone.
  EXPECT_FALSE(fallback.hasKey("TotalScore"));
  SavedData::setTotalScore(34);
  EXPECT_EQ(SavedData::totalScore(), 34);
  {
    engine::Runtime withoutStore;  // a runtime that carries no store uses the process store too
    EXPECT_EQ(SavedData::totalScore(), 34);
  }
  // Leaves no score of 34 behind for whatever uses the process store next.
  fallback.deleteAll();
}

TEST(SavedStore, ValuesSurviveARestartOfTheGame) {
  std::random_device seed;
  // Random digits in the name keep runs from sharing a directory and reading each other's values.
  const auto dataDir = std::filesystem::temp_directory_path() /
                       ("putt-saved-" + std::to_string(seed()) + std::to_string(seed()));
  {
    // The first run of the game. Nothing here asks for a save, so the values must have reached the
    // directory by the time this block ends.
    engine::Runtime runtime;
    auto store = std::make_shared<engine::Store>();
    ASSERT_TRUE(store->open(dataDir).persistent());
    runtime.setService(store);
    SavedData::setMode("MultiPlayer");
    SavedData::addToTotalScore(250);
    SavedData::setSelectedLevel(4);
    QeltConstants::setAudioVolume(0.0f);
  }
  {
    engine::Runtime runtime;
    // A new store object has nothing in memory from the first run, so what it returns comes from
    // the directory. The four values also differ from their defaults, so a lost one cannot go
    // unnoticed.
    auto store = std::make_shared<engine::Store>();
    ASSERT_TRUE(store->open(dataDir).persistent());
    runtime.setService(store);
    EXPECT_EQ(SavedData::mode(), "MultiPlayer");
    EXPECT_EQ(SavedData::totalScore(), 250);
    EXPECT_EQ(SavedData::selectedLevel(), 4);
    EXPECT_EQ(QeltConstants::getAudioVolume(), 0.0f);
  }
  std::error_code ignored;
  // The overload with an error code reports a failed removal there instead of throwing, so
  // leftover files do not fail the test.
  std::filesystem::remove_all(dataDir, ignored);
}

}  // namespace
