// The main menu's panels, nickname, avatar and points; see main_menu.h.
#include "game/frontend/main_menu.h"

#include <random>

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui.h"
#include "game/frontend/ads_seam.h"
#include "game/frontend/button_toggle.h"
#include "game/frontend/options_menu.h"
#include "game/core/qelt_constants.h"
#include "game/core/saved_data.h"
#include "net/nickname.h"

namespace game {
namespace {


}  // namespace

// Cuts only spaces, tabs, carriage returns and line feeds, and only at the two ends: "  Al Bo \n"
// has first = 2 and last = 6, so five characters, "Al Bo", remain. Text made of nothing else gives
// an empty string.
std::string MainMenu::trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The first failing test decides the message, and an empty result means accepted, so each refusal
// must return some text. The tests see the trimmed name, so a caller that saves the name has to
// trim it too.
std::string MainMenu::nicknameRefusal(const std::string& name) {
  const std::string t = trimmed(name);
  const net::NicknameCheck check = net::checkNickname(t);
  if (!check.ok()) return net::nicknameProblemText(check.problem);
  // Uses the checker's character count rather than t.size(), which counts bytes and would let a
  // single multi-byte letter pass as several characters.
  if (check.characters < static_cast<std::size_t>(keys::PLAYER_NAME_MIN_CHARACTERS))
    return "A name has at least " + std::to_string(keys::PLAYER_NAME_MIN_CHARACTERS) + " characters";
  // The marker is seven letters long and passes the length test, so it needs a test of its own.
  if (t == INVALID_NICKNAME) return "Choose another name";
  return {};
}

void MainMenu::awake() {
  if (!useExitButton) {
    if (engine::GameObject* button = exitButton.get()) button->setActive(false);
  }
  // Must come before the two reads below: the avatar is then the default one and hasPlayerName()
  // is false, so the nickname panel comes up as on a first run.
  if (ClearPlayerPrefs) SavedData::deleteAll();
  playerImage = SavedData::avatar();
  if (!SavedData::hasPlayerName()) onCommand("EnterNickName");
}

void MainMenu::start() {
  // A connection left from a match (or from a lobby left by quitting a hole) ends here.
  leaveService();
  updateScore();
  EditAvatar();
  showNickname();
  // Fills the field only from a saved name. Without one, offerSuggestedNickname() below supplies
  // the text, and it returns early when a name is saved, so the two never compete.
  if (engine::InputField* field = nickNametext.get(); field && SavedData::hasPlayerName()) {
    field->setText(SavedData::playerName());
  }
  offerSuggestedNickname();
  advertising::showInterstitial();
}

void MainMenu::update() {
  keepNavigationOnShownPanels();
  updateLobby();
}

// The event belongs to the OptionsMenu class, not to one object, so each subscription here is
// paired with an unsubscribe in onDisable().
void MainMenu::onEnable() {
  OptionsMenu::onDataDeleted.subscribe(*this, &MainMenu::onDataDeleted);
  enableLobby();
}
void MainMenu::onDisable() {
  OptionsMenu::onDataDeleted.unsubscribe(*this, &MainMenu::onDataDeleted);
  disableLobby();
}

// Reads playerImage again because JoinNetwork() sends that copy to the match. The field has to be
// emptied before the suggestion is offered, since offerSuggestedNickname() leaves a field with
// text alone and the deleted name would stay.
void MainMenu::onDataDeleted() {
  playerImage = SavedData::avatar();
  updateScore();
  EditAvatar();
  showNickname();
  if (engine::InputField* field = nickNametext.get()) field->setText(std::string());
  offerSuggestedNickname();
}

void MainMenu::offerSuggestedNickname() {
  engine::InputField* field = nickNametext.get();
  if (!field || SavedData::hasPlayerName() || !trimmed(field->text).empty()) return;
  std::random_device seed;
  // The remainder is 0 to 899, so the number always has three digits, 100 to 999: a seed of 1234
  // leaves 334 and gives "Golfer 434".
  field->setText("Golfer " + std::to_string(100 + seed() % 900));
}

void MainMenu::keepNavigationOnShownPanels() {
  // A place no panel ever sits at: the navigation of a panel out of view compares against it.
  constexpr float NOWHERE = 1.0e7f;
  for (const auto* panel : {&mainMenu, &lobbyState, &optionsMenu, &creditsMenu, &nickNamePanel, &levelsPanel,
                            &noInternet, &shopPanel}) {
    engine::GameObject* object = panel->get();
    if (!object || !object->activeInHierarchy()) continue;
    auto* toggle = object->getComponent<ButtonToggle>();
    const auto* animator = object->getComponent<engine::Animator>();
    if (!toggle || !animator || !animator->slide) continue;
    // Both conditions are needed: a panel parked out of view is not sliding but has an offset, and
    // one on its way has not arrived yet.
    const bool atRest = animator->slideOffset() == 0.0f && !animator->isSliding();
    const glm::vec3 here = object->transform().position();
    // Written anew each frame because a panel can start or end a slide at any time. Away from rest
    // the stored place is ten million units off in x, so it cannot match where the panel is.
    toggle->m_orgPos = atRest ? here : here + glm::vec3(NOWHERE, 0.0f, 0.0f);
  }
}

// In each fadeInFadeOut call the first panel comes in and the second goes out, so a command and
// its "Back" command pass the same pair in opposite order.
void MainMenu::onCommand(const std::string& str) {
  using Qelt::Constants;
  if (str == "Start") {
    // An earlier online join leaves the mode at multiplayer, and LevelManager::LevelSelect would
    // then save the chosen level without loading it.
    SavedData::setMode(keys::MODE_SINGLE_PLAYER);
    Constants::fadeInFadeOut(levelsPanel.get(), mainMenu.get());
    advertising::showInterstitial();
  } else if (str == "Lobby") {
    Constants::fadeInFadeOut(nickNamePanel.get(), mainMenu.get());
  } else if (str == "EnterNickName") {
    Constants::fadeInFadeOut(nickNamePanel.get(), mainMenu.get());
  } else if (str == "LobbyBack") {
    Constants::fadeInFadeOut(mainMenu.get(), lobbyState.get());
    leaveService();
    if (engine::GameObject* loading = loadingImg.get(); loading && loading->activeInHierarchy()) {
      loading->setActive(false);
    }
    ClearPlayersGUI();
    inRoom = false;
    // With this off, the next updateLobby() hides the seconds label instead of counting on.
    countDown = false;
  } else if (str == "LevelsBack") {
    Constants::fadeInFadeOut(mainMenu.get(), levelsPanel.get());
  } else if (str == "NoInternet") {
    Constants::fadeInFadeOut(noInternet.get(), lobbyState.get());
  } else if (str == "PrivateMatch") {
    PlayPrivate();
  } else if (str == "JoinCode") {
    // Removes a code typed earlier, or the "Invalid" left by a refused one, before the panel is
    // seen.
    if (engine::InputField* field = codeField.get()) field->setText(std::string());
    Constants::fadeInFadeOut(codePanel.get(), mainMenu.get());
  } else if (str == "CodeBack") {
    Constants::fadeInFadeOut(mainMenu.get(), codePanel.get());
  } else if (str == "PlayOnline") {
    // JoinNetwork() picks the kind of join from these two strings. A code left from an earlier
    // private or friend's match would be used again, so both are emptied to get random matching.
    m_privateCode.clear();
    m_codeToJoin.clear();
    JoinNetwork();
  } else if (str == "NoInternetBack") {
    Constants::fadeInFadeOut(mainMenu.get(), noInternet.get());
  } else if (str == "Exit") {
    scene().runtime().requestQuit();
  } else if (str == "Credits") {
    Constants::fadeInFadeOut(creditsMenu.get(), mainMenu.get());
    advertising::showInterstitial();
  } else if (str == "CreditsBack") {
    Constants::fadeInFadeOut(mainMenu.get(), creditsMenu.get());
  } else if (str == "OptionsBack") {
    Constants::fadeInFadeOut(mainMenu.get(), optionsMenu.get());
  } else if (str == "Options") {
    Constants::fadeInFadeOut(optionsMenu.get(), mainMenu.get());
  } else if (str == "Shop") {
    Constants::fadeInFadeOut(shopPanel.get(), mainMenu.get());
  } else if (str == "ShopBack") {
    Constants::fadeInFadeOut(mainMenu.get(), shopPanel.get());
  }
}

void MainMenu::EnterNickName() {
  engine::InputField* field = nickNametext.get();
  if (!field) return;
  const std::string refusal = nicknameRefusal(field->text);
  // Also puts the normal hint back after a good name, so an old refusal is not shown the next time
  // the panel opens.
  if (engine::Text* hint = nickNameHint.get()) hint->text = refusal.empty() ? NICKNAME_HINT : refusal;
  if (!refusal.empty()) {
    field->setText(INVALID_NICKNAME);
    return;
  }
  // Trimmed again because the refusal test worked on its own trimmed copy; the field still holds
  // the text as typed.
  SavedData::setPlayerName(trimmed(field->text));
  showNickname();
  Qelt::Constants::fadeInFadeOut(mainMenu.get(), nickNamePanel.get());
}

// Updates the saved value and playerImage only. The picture on screen changes when EditAvatar()
// runs.
void MainMenu::OnAvatarChange(int value) {
  SavedData::setAvatar(std::string(keys::AVATAR_PREFIX) + std::to_string(value));
  playerImage = SavedData::avatar();
}

void MainMenu::EditAvatar() {
  engine::UiImage* image = editAvatar.get();
  if (!image || avatars.empty()) return;
  const int index = SavedData::avatarIndex();
  // The sign is tested before the cast, as a negative int would become a huge size_t. With six
  // pictures, index 7 falls back to 0, which exists because an empty list has already returned.
  const auto at = index >= 0 && static_cast<std::size_t>(index) < avatars.size() ? static_cast<std::size_t>(index) : 0u;
  image->texture = avatars[at];
}

void MainMenu::updateScore() {
  if (engine::Text* label = PlayerScore.get()) label->text = std::to_string(SavedData::totalScore());
}


void MainMenu::showNickname() {
  if (engine::Text* label = nickNameLabel.get()) {
    label->text = SavedData::hasPlayerName() ? SavedData::playerName() : std::string();
  }
}

// Ties the string names to the members. State set while the menu runs, such as playerImage, inRoom
// and countDown, is not listed.
PUTT_COMPONENT(MainMenu) {
  type.field("mainMenu", &MainMenu::mainMenu);
  type.field("lobbyState", &MainMenu::lobbyState);
  type.field("optionsMenu", &MainMenu::optionsMenu);
  type.field("creditsMenu", &MainMenu::creditsMenu);
  type.field("loadingImg", &MainMenu::loadingImg);
  type.field("nickNamePanel", &MainMenu::nickNamePanel);
  type.field("levelsPanel", &MainMenu::levelsPanel);
  type.field("noInternet", &MainMenu::noInternet);
  type.field("shopPanel", &MainMenu::shopPanel);
  type.field("nickNametext", &MainMenu::nickNametext);
  type.field("nickNameHint", &MainMenu::nickNameHint);
  type.field("codePanel", &MainMenu::codePanel);
  type.field("codeField", &MainMenu::codeField);
  type.method("JoinWithCode", &MainMenu::JoinWithCode);
  type.field("useExitButton", &MainMenu::useExitButton);
  type.field("exitButton", &MainMenu::exitButton);
  type.field("avatars", &MainMenu::avatars);
  type.field("PlayerScore", &MainMenu::PlayerScore);
  type.field("ClearPlayerPrefs", &MainMenu::ClearPlayerPrefs);
  type.field("editAvatar", &MainMenu::editAvatar);
  type.field("nickNameLabel", &MainMenu::nickNameLabel);
  type.field("Players", &MainMenu::Players);
  type.field("messageGUI", &MainMenu::messageGUI);
  type.field("lobbyStatus", &MainMenu::lobbyStatus);
  type.method("EnterNickName", &MainMenu::EnterNickName);
  type.method("EditAvatar", &MainMenu::EditAvatar);
  type.method("updateScore", &MainMenu::updateScore);
  type.method("JoinNetwork", &MainMenu::JoinNetwork);
}
// These two methods take an argument, unlike those registered with type.method above.
PUTT_UI_METHOD(MainMenu, onCommand);
PUTT_UI_METHOD(MainMenu, OnAvatarChange);

}  // namespace game
