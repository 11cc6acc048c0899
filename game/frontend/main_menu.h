// MainMenu: the main menu scene's panels, the nickname and avatar, and the saved points.
//
// The menu is one scene with panels that slide in and out through the panel switch
// (Qelt::Constants::fadeInFadeOut): the main panel is the hub; the nickname, level, options,
// credits and shop panels are entered from it and their back commands return to it; the lobby
// is entered through JoinNetwork and left by "LobbyBack"; the no-internet panel comes up over
// the lobby and "NoInternetBack" returns to the main panel.
//
// On creation: hides `exitButton` when `useExitButton` is off, deletes every saved key when
// `ClearPlayerPrefs` is on, reads the avatar, and brings the nickname panel up over the main
// panel when no nickname is saved yet. Before its first frame: shows the points and the avatar
// and asks the advertising placements for an interstitial (nothing when there is no manager).
//
// Commands (onCommand, exact strings, tested in this order; anything else does nothing):
//   Start          "Mode" = "SinglePlayer"; level panel over main; interstitial
//   Lobby          nickname panel over main
//   EnterNickName  nickname panel over main
//   LobbyBack      main over lobby; leaves the room server; loading picture off; rows
//                  cleared; inRoom = false
//   LevelsBack     main over level panel
//   NoInternet     no-internet panel over lobby
//   NoInternetBack main over no-internet panel
//   Exit           quits the game
//   Credits        credits over main; interstitial
//   CreditsBack    main over credits
//   OptionsBack    main over options
//   Options        options over main
//   Shop           shop over main
//   ShopBack       main over shop
//
// Nickname (EnterNickName, the nickname panel's confirm button): the field's text, without
// leading and trailing spaces, is saved as "PlayerName" when it has 3 characters or more; the
// main panel then slides back in. A shorter name is refused: the field then reads "Invalid" and
// the panel stays. The refusal text itself is refused as well, so confirming the field without
// typing over the marker never turns "Invalid" into somebody's nickname.
//
// Key navigation: every frame, before the panels' ButtonToggles run, the menu points each
// panel's navigation at the place where the panel rests in view (its Animator in view and not
// sliding), and away from it otherwise. A panel that starts out of view (all but one do) would
// otherwise take its starting place off screen for its rest place and answer the keys while
// hidden; this way only the panel the player sees takes the keys.
//
// A player without a nickname finds one suggested in the field ("Golfer" and a number), so a
// player with only a game pad, who cannot type, can accept it with OK.
//
// Deleting every saved value (the options' "DeleteData") refreshes the menu at once: the
// points, the avatar, the nickname label and field show their defaults.
//
// Lobby (main_menu_lobby.cpp): JoinNetwork stores "MultiPlayer" and hands the join to the
// online match (game/online/online_match.h), which connects, finds or makes the room, counts
// down and takes both players to the first hole. The menu is the match's view: it shows the
// status line, the connecting picture, the player rows and the countdown's seconds.
//
// Avatar: OnAvatarChange(n) saves "avatars_<n>"; EditAvatar() shows the saved avatar's picture
// (its last character indexes `avatars`, 0 when it is not a digit or out of range).
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_codecs.h"
#include "game/online/match_view.h"
#include "net/client/client.h"

namespace engine {
class InputField;
class Text;
class UiImage;
}  // namespace engine

namespace game {

class MainMenu : public engine::Component, public MatchView {
 public:
  // Text the nickname field shows after a refused name.
  static constexpr const char* INVALID_NICKNAME = "Invalid";
  // After this player's own name in the lobby's rows.
  static constexpr const char* YOU = " (you)";

  engine::Ref<engine::GameObject> mainMenu;
  engine::Ref<engine::GameObject> lobbyState;
  engine::Ref<engine::GameObject> optionsMenu;
  engine::Ref<engine::GameObject> creditsMenu;
  engine::Ref<engine::GameObject> loadingImg;
  engine::Ref<engine::GameObject> nickNamePanel;
  engine::Ref<engine::GameObject> levelsPanel;
  engine::Ref<engine::GameObject> noInternet;
  // Playing a friend: the panel where a code is typed, and its field.
  engine::Ref<engine::GameObject> codePanel;
  engine::Ref<engine::InputField> codeField;
  engine::Ref<engine::GameObject> shopPanel;
  engine::Ref<engine::InputField> nickNametext;
  // The profile's line over the nickname field: it says why a name was refused.
  engine::Ref<engine::Text> nickNameHint;
  std::string playerImage;
  bool useExitButton = true;
  engine::Ref<engine::GameObject> exitButton;
  std::vector<std::string> avatars;  // picture resource paths, by avatar number
  engine::Ref<engine::Text> PlayerScore;
  bool ClearPlayerPrefs = false;
  engine::Ref<engine::UiImage> editAvatar;
  engine::Ref<engine::Text> nickNameLabel;  // optional: shows the saved nickname
  bool inRoom = false;
  // ---- lobby ----
  engine::Ref<engine::GameObject> Players;  // child i: the row (RoomJoiner) of player i
  bool countDown = false;
  double startTimestamp = 0.0;
  engine::Ref<engine::Text> messageGUI;   // the countdown's seconds
  engine::Ref<engine::Text> lobbyStatus;  // what the lobby is waiting for, or what went wrong

  void awake() override;
  void start() override;
  void update() override;
  void onEnable() override;
  void onDisable() override;

  void onCommand(const std::string& str);
  void EnterNickName();
  void OnAvatarChange(int value);
  void EditAvatar();
  void updateScore();
  // The online lobby: JoinNetwork starts the match's join (or says on the lobby panel why it
  // cannot) and shows the lobby panel; the panel's back button sends "LobbyBack".
  void JoinNetwork();
  // The player rows from the room's player list.
  void UpdatePlayerList();
  void ClearPlayersGUI();
  // The match's lobby changed: its state, status line, rows and countdown are shown.
  void onMatchChanged(const OnlineMatch& match) override;

  // The countdown label: whole seconds left, truncated, plus one.
  static std::string countdownLabel(double startTimestamp, double now);

  // Whether `name` is accepted as a nickname (see the top of this file); `name` is trimmed.
  static bool acceptableNickname(const std::string& name) { return nicknameRefusal(name).empty(); }
  // Why `name` (trimmed) is refused, for the player; empty when it is accepted. The network's
  // rule (net/nickname.h: characters as a person counts them, every one visible), and at least
  // PLAYER_NAME_MIN_CHARACTERS of them.
  static std::string nicknameRefusal(const std::string& name);
  static constexpr const char* NICKNAME_HINT = "Nickname (3 characters or more)";
  static std::string trimmed(const std::string& text);

  // A match with a chosen friend: "Create a private match" makes a hidden room named by a short
  // code to read out (CODE_LETTERS letters that cannot be mistaken for each other); "Join with
  // a code" joins the room of that code. Random matching stays what "Play online" does.
  void PlayPrivate();
  void JoinWithCode();
  static std::string freshCode(std::uint64_t seed);
  // The code as typed, made ready to join: trimmed, upper case; empty when it cannot be one.
  static std::string normalisedCode(const std::string& typed);
  static constexpr std::size_t CODE_LETTERS = 5;
  static constexpr const char* CODE_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

 private:
  void showNickname();
  void keepNavigationOnShownPanels();
  void onDataDeleted();
  void offerSuggestedNickname();
  void updateLobby();
  void enableLobby();   // with the menu: the match's view
  void disableLobby();
  void leaveService();
  void setLobbyStatus(const std::string& text);
  net::Client* client() const;

  bool m_listening = false;
  std::string m_privateCode;  // the code of the private match this player makes
  std::string m_codeToJoin;   // the code of the friend's match this player joins
};

}  // namespace game
