// Saved-data accessors over the engine's store.
#include "game/core/saved_data.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/runtime.h"

namespace game {

// Looks the store up anew on each call: the current runtime's store when it offers one, otherwise
// one fallback shared by the process. The two are separate objects, so callers should ask again
// rather than keep the reference while the runtime may change.
engine::Store& savedStore() {
  if (engine::Runtime* runtime = engine::Runtime::current()) {
    if (engine::Store* store = runtime->service<engine::Store>()) return *store;
  }
  // Created on the first call that finds no runtime store, then kept until the process ends.
  static engine::Store processStore;
  return processStore;
}

namespace {

// Counts code points, not bytes, so accented names are measured fairly: "Zoé" takes four bytes in
// UTF-8 but counts as 3.
int utf8Characters(std::string_view text) {
  int characters = 0;
  for (char c : text) {
    // Continuation bytes (10xxxxxx) belong to the character before them.
    if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++characters;
  }
  return characters;
}

int saturatingAdd(int a, int b) {
  // The sum is formed in 64 bits because overflowing an int is undefined; the limits are applied
  // before narrowing, so the largest int plus 5 stays the largest int.
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

int wholeSecondsRoundedUp(double seconds) {
  // NaN, both infinities, zero and negative times all become 0.
  if (!std::isfinite(seconds) || seconds <= 0.0) return 0;
  const double up = std::ceil(seconds);
  // Compared while still a double, since converting a value outside int's range is undefined. In
  // range, 41.2 becomes 42 and 41.0 stays 41.
  if (up >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<int>(up);
}

}  // namespace

std::string SavedData::mode() { return savedStore().getString(keys::MODE, keys::DEFAULT_MODE); }
bool SavedData::isSinglePlayer() { return mode() == keys::MODE_SINGLE_PLAYER; }
bool SavedData::setMode(std::string_view value) {
  return savedStore().setString(keys::MODE, value);
}

bool SavedData::hasPlayerName() { return savedStore().hasKey(keys::PLAYER_NAME); }
std::string SavedData::playerName() { return savedStore().getString(keys::PLAYER_NAME); }
bool SavedData::setPlayerName(std::string_view name) {
  // A name that is too short is refused without writing, so the nickname saved before stays.
  if (utf8Characters(name) < keys::PLAYER_NAME_MIN_CHARACTERS) return false;
  return savedStore().setString(keys::PLAYER_NAME, name);
}

std::string SavedData::avatar() {
  return savedStore().getString(keys::AVATAR, keys::DEFAULT_AVATAR);
}
bool SavedData::setAvatar(std::string_view value) {
  return savedStore().setString(keys::AVATAR, value);
}
int SavedData::avatarIndex() { return avatarIndex(avatar()); }
int SavedData::avatarIndex(std::string_view value) {
  if (value.empty()) return 0;
  // Only the last character counts: "avatars_7" gives 7, "avatars_12" gives 2, and a name ending
  // in anything but a digit gives 0.
  const char last = value.back();
  return last >= '0' && last <= '9' ? last - '0' : 0;
}

int SavedData::totalScore() {
  return savedStore().getInt(keys::TOTAL_SCORE, keys::DEFAULT_TOTAL_SCORE);
}
bool SavedData::setTotalScore(int total) { return savedStore().setInt(keys::TOTAL_SCORE, total); }
int SavedData::addToTotalScore(int delta) {
  // The total stops at int's limits instead of wrapping round from a high score to a negative one.
  const int total = saturatingAdd(totalScore(), delta);
  setTotalScore(total);
  return total;
}
// Integer division drops the remainder: 1 stroke gives 500, 3 give 166, and more than 500 give 0.
// Zero strokes is handled apart to avoid dividing by zero.
int SavedData::holePoints(int strokes) { return strokes == 0 ? 0 : 500 / strokes; }

// The caller supplies the default because the hole controller and the next-hole step read an
// absent value differently (1 and 0).
int SavedData::selectedLevel(int defaultValue) {
  return savedStore().getInt(keys::SELECTED_LEVEL, defaultValue);
}
bool SavedData::setSelectedLevel(int sceneIndex) {
  return savedStore().setInt(keys::SELECTED_LEVEL, sceneIndex);
}

int SavedData::levelManager() {
  return savedStore().getInt(keys::LEVEL_MANAGER, keys::DEFAULT_LEVEL_MANAGER);
}
bool SavedData::setLevelManager(int usableButtons) {
  return savedStore().setInt(keys::LEVEL_MANAGER, usableButtons);
}

std::string SavedData::selectedPlayer() {
  return savedStore().getString(keys::SELECTED_PLAYER, keys::DEFAULT_SELECTED_PLAYER);
}
bool SavedData::setSelectedPlayer(std::string_view ballName) {
  return savedStore().setString(keys::SELECTED_PLAYER, ballName);
}
bool SavedData::isBallUnlocked(std::string_view ballName) {
  // The ball's name is itself the key, so a ball must not share its name with another saved value.
  // Exactly 1 means unlocked; any other number reads as locked.
  return savedStore().getInt(ballName, 0) == 1;
}
bool SavedData::unlockBall(std::string_view ballName) {
  return savedStore().setInt(ballName, 1);
}

int SavedData::golfXAxis() {
  return savedStore().getInt(keys::GOLF_X_AXIS, keys::DEFAULT_GOLF_X_AXIS);
}

int SavedData::gdpr() { return savedStore().getInt(keys::GDPR); }
bool SavedData::setGdpr(int value) { return savedStore().setInt(keys::GDPR, value); }
int SavedData::gdprConsent() { return savedStore().getInt(keys::GDPR_CONSENT); }
bool SavedData::setGdprConsent(int answer) {
  return savedStore().setInt(keys::GDPR_CONSENT, answer);
}

int SavedData::resultCounter(std::string_view counterKey) {
  return savedStore().getInt(counterKey, 0);
}

bool SavedData::countResult(std::string_view counterKey) {
  // An absent counter reads as 0, so the first result stores 1.
  return savedStore().setInt(counterKey, resultCounter(counterKey) + 1);
}

std::string SavedData::holeResultText(int strokes, double playSeconds) {
  // Three strokes in 41.2 seconds give "3 \n166 \n42": strokes, points, then seconds rounded up.
  // The first two lines keep a space before the line break, which a reader splitting the text has
  // to allow for.
  return std::to_string(strokes) + " \n" + std::to_string(holePoints(strokes)) + " \n" +
         std::to_string(wholeSecondsRoundedUp(playSeconds));
}
std::string SavedData::holeTimeOutText(int strokes) {
  // Keeps the three-line layout of holeResultText, with no points and with words where the seconds
  // would stand.
  return std::to_string(strokes) + " \n0 \nTime Over";
}
bool SavedData::writeHoleResult(int sceneIndex, int strokes, double playSeconds) {
  // Each hole has one key, so a new result replaces that of an earlier play.
  return savedStore().setString(keys::holeResult(sceneIndex), holeResultText(strokes, playSeconds));
}
bool SavedData::writeHoleTimeOut(int sceneIndex, int strokes) {
  return savedStore().setString(keys::holeResult(sceneIndex), holeTimeOutText(strokes));
}
std::string SavedData::holeResult(int sceneIndex) {
  return savedStore().getString(keys::holeResult(sceneIndex));
}

bool SavedData::hasGraphicsQuality() { return savedStore().hasKey(keys::GRAPHICS_QUALITY); }
int SavedData::graphicsQuality(int defaultValue) {
  return savedStore().getInt(keys::GRAPHICS_QUALITY, defaultValue);
}
bool SavedData::setGraphicsQuality(int level) { return savedStore().setInt(keys::GRAPHICS_QUALITY, level); }
bool SavedData::fullscreen() { return savedStore().getInt(keys::FULLSCREEN, 0) != 0; }
bool SavedData::setFullscreen(bool on) { return savedStore().setInt(keys::FULLSCREEN, on ? 1 : 0); }

int SavedData::windowWidth() {
  const int width = savedStore().getInt(keys::WINDOW_WIDTH, 0);
  // Width and height count only as a pair: if either is absent, zero or negative, both accessors
  // return 0, and a caller never gets half a size.
  return width > 0 && windowHeight() > 0 ? width : 0;
}
int SavedData::windowHeight() {
  const int height = savedStore().getInt(keys::WINDOW_HEIGHT, 0);
  // Reads the width's key directly; calling windowWidth() here would recurse without end, as that
  // method calls this one.
  return height > 0 && savedStore().getInt(keys::WINDOW_WIDTH, 0) > 0 ? height : 0;
}
bool SavedData::setWindowSize(int width, int height) {
  // If storing the width fails, the height is not attempted and the result is false.
  return savedStore().setInt(keys::WINDOW_WIDTH, width) && savedStore().setInt(keys::WINDOW_HEIGHT, height);
}

namespace {
float level(std::string_view key) {
  const float value = savedStore().getFloat(key, 1.0f);
  // The finite test comes first because std::clamp would hand a NaN straight through. A non-finite
  // value reads as full level, and 1.7 reads as 1.
  return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 1.0f;
}
}  // namespace

float SavedData::musicVolume() { return level(keys::MUSIC_VOLUME); }
float SavedData::effectsVolume() { return level(keys::EFFECTS_VOLUME); }
bool SavedData::setMusicVolume(float value) { return savedStore().setFloat(keys::MUSIC_VOLUME, std::clamp(value, 0.0f, 1.0f)); }
bool SavedData::setEffectsVolume(float value) {
  return savedStore().setFloat(keys::EFFECTS_VOLUME, std::clamp(value, 0.0f, 1.0f));
}

std::string SavedData::addedKey(std::string_view button) {
  // An empty result means no added key, so storing "" for a button reads the same as never having
  // set one.
  return savedStore().getString(std::string(keys::KEY_PREFIX) + std::string(button), "");
}
bool SavedData::setAddedKey(std::string_view button, std::string_view key) {
  return savedStore().setString(std::string(keys::KEY_PREFIX) + std::string(button), key);
}

// Acts on the whole store, which holds the settings, unlocked balls, consent answer and round
// cards together, not on the score alone.
bool SavedData::deleteAll() { return savedStore().deleteAll(); }

}  // namespace game
