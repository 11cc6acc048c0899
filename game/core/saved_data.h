// Typed access to the saved data: the store the game saves into, and one reader and writer per
// key of keys.h, each reader with its default beside it.
//
// The store. savedStore() is the current runtime's engine::Store service (the file-backed store
// the application opens in its data folder). When there is no runtime, or the runtime carries no
// store, it is a process-wide in-memory store: values written then are kept until the process
// ends and never saved, which is what lets class-level code and tests without a runtime run.
//
// Reads never fail: an absent key, or a value of another kind, yields the reader's default. A
// write returns false only when the store could not save it (the store has logged why). After
// deleteAll() every reader returns its default. Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "engine/store/store.h"
#include "game/core/keys.h"

namespace game {

// The store saved data lives in (see above).
engine::Store& savedStore();

class SavedData {
 public:
  SavedData() = delete;

  // --- "Mode" ---
  // The saved mode, "SinglePlayer" when absent.
  static std::string mode();
  // True only for exactly "SinglePlayer" (or no saved mode); any other value is an online match.
  static bool isSinglePlayer();
  static bool isOnlineMatch() { return !isSinglePlayer(); }
  // Writers store keys::MODE_SINGLE_PLAYER (main menu "Start") or keys::MODE_MULTI_PLAYER (lobby).
  static bool setMode(std::string_view mode);

  // --- "PlayerName" ---
  static bool hasPlayerName();
  static std::string playerName();  // "" when absent
  // Stores `name` only when it has 3 characters or more (UTF-8 characters, not bytes); returns
  // whether it was stored.
  static bool setPlayerName(std::string_view name);

  // --- "Avatar" ---
  static std::string avatar();  // "avatars_0" when absent
  static bool setAvatar(std::string_view avatar);
  // The saved avatar's picture index: its last character as a decimal digit, 0 when it is not a
  // digit ("avatars_12" gives 2).
  static int avatarIndex();
  static int avatarIndex(std::string_view avatar);

  // --- "TotalScore" ---
  static int totalScore();  // 0 when absent
  static bool setTotalScore(int total);
  // Adds `delta` (negative to spend points) and returns the new total. The sum saturates at the
  // int range instead of overflowing.
  static int addToTotalScore(int delta);
  // Points for a finished hole: 500 / strokes (integer division), 0 for 0 strokes.
  static int holePoints(int strokes);

  // --- "SelectedLevel" ---
  // The hole controller reads with default 1 (the default here); the single-player next-hole
  // step reads with keys::DEFAULT_SELECTED_LEVEL_NEXT_HOLE (0).
  static int selectedLevel(int defaultValue = keys::DEFAULT_SELECTED_LEVEL);
  static bool setSelectedLevel(int sceneIndex);

  // --- "LevelManager" ---
  static int levelManager();  // 1 when absent
  static bool setLevelManager(int usableButtons);

  // --- "SelectedPlayer" and ball locks ---
  static std::string selectedPlayer();  // "Ball 1" when absent
  static bool setSelectedPlayer(std::string_view ballName);
  // The int under the ball's name is 1 (default 0).
  static bool isBallUnlocked(std::string_view ballName);
  static bool unlockBall(std::string_view ballName);

  // --- "GolfXAxis" ---
  static int golfXAxis();  // 0 when absent; non-zero inverts the horizontal aim

  // --- consent: "GDPR", "GDPRConsent" ---
  static int gdpr();  // 0 when absent
  static bool setGdpr(int value);
  static bool consentAnswered() { return gdpr() == keys::GDPR_ANSWERED; }
  static int gdprConsent();  // 0 when absent
  static bool setGdprConsent(int answer);

  // --- result counters: "TOTAL_WINS", "TOTAL_TIES", "TOTAL_LOSES", "TOTAL_GAMES" ---
  static int resultCounter(std::string_view counterKey);  // 0 when absent
  static bool countResult(std::string_view counterKey);   // one more on that counter

  // --- "Hole <scene index>" ---
  // Result of a hole whose ball dropped into the cup:
  //   "<strokes> \n<holePoints(strokes)> \n<play seconds rounded up>"
  // Play time that is negative or not finite counts as 0; beyond the int range it saturates.
  static bool writeHoleResult(int sceneIndex, int strokes, double playSeconds);
  // Result of a hole that ended by time-out: "<strokes> \n0 \nTime Over".
  static bool writeHoleTimeOut(int sceneIndex, int strokes);
  static std::string holeResult(int sceneIndex);  // "" when absent
  static std::string holeResultText(int strokes, double playSeconds);
  static std::string holeTimeOutText(int strokes);

  // --- display settings: "GraphicsQuality", "Fullscreen" ---
  static bool hasGraphicsQuality();
  static int graphicsQuality(int defaultValue);
  static bool setGraphicsQuality(int level);
  static bool fullscreen();  // false when absent
  static bool setFullscreen(bool on);
  // The window's size in points from the last resize; (0, 0) when absent or not positive.
  static int windowWidth();
  static int windowHeight();
  static bool setWindowSize(int width, int height);

  // --- volume levels: "MusicVolume", "EffectsVolume" (0 to 1, 1 when absent; a stored value
  // outside is read clamped) ---
  static float musicVolume();
  static float effectsVolume();
  static bool setMusicVolume(float level);
  static bool setEffectsVolume(float level);

  // --- "Key <button>": the key the player added to a named button, "" when none ---
  static std::string addedKey(std::string_view button);
  static bool setAddedKey(std::string_view button, std::string_view key);

  // Removes every key (options "DeleteData", the main menu's and the consent screen's reset).
  static bool deleteAll();
};

}  // namespace game
