// Every key of the saved data, with the value rules and defaults its readers supply.
//
// One table for the whole game: each feature reads and writes its values under these names
// (typed accessors over them are in saved_data.h). Keys are plain strings, nothing is
// versioned or migrated, and every read supplies the default listed here.
//
//   key               type    default         meaning
//   Mode              string  "SinglePlayer"  kind of game the hole scenes run; exactly
//                                             "SinglePlayer" is single player, anything else
//                                             an online match
//   PlayerName        string  absent / ""     nickname; only names of 3 characters or more
//   Avatar            string  "avatars_0"     chosen avatar; its last character indexes it
//   TotalScore        int     0               saved points
//   SelectedLevel     int     1 (hole         scene index of the single-player hole played
//                             controller), 0 (next-hole step)
//   LevelManager      int     1               usable buttons of the level list; the furthest
//                                             unlocked hole is scene LevelManager + 1
//   MAX_LEVEL         int     1               highest unlocked level of the paged level select
//   SelectedPlayer    string  "Ball 1"        name of the chosen ball
//   <ball name>       int     0               1 = that ball is unlocked ("Ball 1", ...)
//   AudioVolume       float   1               master volume factor, 0 or 1 (sound on / off)
//   MusicVolume       float   1               level of the music, 0 to 1 (times AudioVolume)
//   EffectsVolume     float   1               level of every other sound, 0 to 1 (times AudioVolume)
//   GolfXAxis         int     0               inverted horizontal aim
//   Hole <scene>      string  none            result of that hole as three lines of text
//   GDPR              int     0               3 = the consent question has been answered
//   GDPRConsent       int     0               the player's answer to it
//   TOTAL_WINS, TOTAL_TIES, TOTAL_LOSES, TOTAL_GAMES  int 0   result counters
//   LAST_SCENE        int     1               scene the transition loader loads
//   GraphicsQuality   int     absent: the     the graphics quality level the player chose
//                             device's own
//   Fullscreen        int     0               1 = the desktop window fills the screen
//   WindowWidth, WindowHeight  int  absent    the desktop window's size in points when it was
//                                             last resized (used when no --width / --height)
//   Key <button>      string  absent          a key the player added to a named button
//                                             ("Key SelectButton" = "Space"), beside its own keys
//   RoundCard         string  ""              the single-player round's card (round_card.h)
//   BestCard          string  absent          the best complete round's card
//   BestRound         int     absent          that round's strokes against par
#pragma once

#include <string>
#include <string_view>

namespace game::keys {

inline constexpr std::string_view MODE = "Mode";
inline constexpr std::string_view PLAYER_NAME = "PlayerName";
inline constexpr std::string_view AVATAR = "Avatar";
inline constexpr std::string_view TOTAL_SCORE = "TotalScore";
inline constexpr std::string_view SELECTED_LEVEL = "SelectedLevel";
inline constexpr std::string_view LEVEL_MANAGER = "LevelManager";
inline constexpr std::string_view MAX_LEVEL = "MAX_LEVEL";
inline constexpr std::string_view SELECTED_PLAYER = "SelectedPlayer";
inline constexpr std::string_view AUDIO_VOLUME = "AudioVolume";
inline constexpr std::string_view GOLF_X_AXIS = "GolfXAxis";
inline constexpr std::string_view GDPR = "GDPR";
inline constexpr std::string_view GDPR_CONSENT = "GDPRConsent";
inline constexpr std::string_view TOTAL_WINS = "TOTAL_WINS";
inline constexpr std::string_view TOTAL_TIES = "TOTAL_TIES";
inline constexpr std::string_view TOTAL_LOSES = "TOTAL_LOSES";
inline constexpr std::string_view TOTAL_GAMES = "TOTAL_GAMES";
inline constexpr std::string_view LAST_SCENE = "LAST_SCENE";
inline constexpr std::string_view GRAPHICS_QUALITY = "GraphicsQuality";
inline constexpr std::string_view FULLSCREEN = "Fullscreen";
inline constexpr std::string_view MUSIC_VOLUME = "MusicVolume";
inline constexpr std::string_view EFFECTS_VOLUME = "EffectsVolume";
inline constexpr std::string_view WINDOW_WIDTH = "WindowWidth";
inline constexpr std::string_view WINDOW_HEIGHT = "WindowHeight";
// "Key " + the named button's name ("Key PauseGame").
inline constexpr std::string_view KEY_PREFIX = "Key ";
inline constexpr std::string_view ROUND_CARD = "RoundCard";
inline constexpr std::string_view BEST_CARD = "BestCard";
inline constexpr std::string_view BEST_ROUND = "BestRound";

// Values of "Mode".
inline constexpr std::string_view MODE_SINGLE_PLAYER = "SinglePlayer";
inline constexpr std::string_view MODE_MULTI_PLAYER = "MultiPlayer";

// Defaults the readers supply.
inline constexpr std::string_view DEFAULT_MODE = MODE_SINGLE_PLAYER;
inline constexpr std::string_view DEFAULT_AVATAR = "avatars_0";
inline constexpr int DEFAULT_TOTAL_SCORE = 0;
inline constexpr int DEFAULT_SELECTED_LEVEL = 1;            // the hole controller's reading
inline constexpr int DEFAULT_SELECTED_LEVEL_NEXT_HOLE = 0;  // the next-hole step's reading
inline constexpr int DEFAULT_LEVEL_MANAGER = 1;
inline constexpr int DEFAULT_MAX_LEVEL = 1;
inline constexpr std::string_view DEFAULT_SELECTED_PLAYER = "Ball 1";
inline constexpr float DEFAULT_AUDIO_VOLUME = 1.0f;
inline constexpr int DEFAULT_GOLF_X_AXIS = 0;
inline constexpr int DEFAULT_LAST_SCENE = 1;

// "GDPR" once the consent question has been answered.
inline constexpr int GDPR_ANSWERED = 3;
// Nicknames shorter than this many characters are not stored.
inline constexpr int PLAYER_NAME_MIN_CHARACTERS = 3;
// The ball that every player owns; the shop unlocks it on creation.
inline constexpr std::string_view FIRST_BALL = "Ball 1";
// Prefix of the avatar names ("avatars_0", "avatars_1", ...).
inline constexpr std::string_view AVATAR_PREFIX = "avatars_";

// "Hole " followed by the scene index: "Hole 2" for the first hole.
inline std::string holeResult(int sceneIndex) { return "Hole " + std::to_string(sceneIndex); }

}  // namespace game::keys
