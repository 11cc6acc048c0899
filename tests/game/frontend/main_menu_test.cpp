// The main menu: what it shows on creation, the command table, the nickname rule, the avatar
// and the points label.
#include "game/frontend/main_menu.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "game/frontend/ads_manager.h"
#include "game/frontend/avatar_chooser.h"
#include "game/frontend/button_toggle.h"
#include "game/core/saved_data.h"
#include "tests/game/frontend/front_end_scene.h"

namespace game::test {
namespace {

// The main menu scene in miniature: every panel, the nickname field, the exit button, the score
// label and the avatar picture. `before` runs on the menu's fields before it is created.
struct Menu {
  // `mainShown` false starts the main panel out of view, as the scene file's loading does when the
  // menu pushes it out before its animator has woken.
  explicit Menu(FrontEndScene& s, const std::function<void(MainMenu&)>& before = {}, bool mainShown = true) {
    // The panels are made before the menu because the callback further down stores their addresses
    // in its fields. Their second argument says whether they start in view, so apart from the main
    // panel they all start out of view.
    main = &s.panel("Main", mainShown);
    lobby = &s.panel("Lobby", false);
    options = &s.panel("Options", false);
    credits = &s.panel("Credits", false);
    nickname = &s.panel("Nickname", false);
    levels = &s.panel("Levels", false);
    noInternet = &s.panel("No Internet", false);
    shop = &s.panel("Shop", false);
    // A child of the lobby, so tests read its own activeSelf, which does not depend on whether the
    // lobby is in view.
    loading = &s.scene().createObject("Loading", &lobby->transform());
    exit = &s.button("Exit", *main).gameObject();
    engine::GameObject& fieldObject = s.scene().createObject("NickName", &nickname->transform());
    field = &fieldObject.addComponent<engine::InputField>();
    score = &s.text("Points", *main);
    engine::GameObject& avatarObject = s.scene().createObject("Avatar", &main->transform());
    avatar = &avatarObject.addComponent<engine::UiImage>();
    // The fields must be filled inside this callback, since the menu already reads them while it
    // is created: some tests check panels and the exit button without running a frame. `before`
    // comes last, so a test's setting wins over the wiring here.
    menu = &s.dormantWith<MainMenu>("Menu", [&](MainMenu& m, engine::GameObject&) {
      m.mainMenu = main;
      m.lobbyState = lobby;
      m.optionsMenu = options;
      m.creditsMenu = credits;
      m.loadingImg = loading;
      m.nickNamePanel = nickname;
      m.levelsPanel = levels;
      m.noInternet = noInternet;
      m.shopPanel = shop;
      m.nickNametext = field;
      m.exitButton = exit;
      m.PlayerScore = score;
      m.editAvatar = avatar;
      // Six pictures, numbers 0 to 5. An avatar number from 6 to 9 therefore has no picture, which
      // the fallback cases rely on.
      m.avatars = {"A0", "A1", "A2", "A3", "A4", "A5"};
      if (before) before(m);
    });
  }
  // These point at objects made in the FrontEndScene passed to the constructor, so a test declares
  // the scene first and the Menu after it, and the Menu goes away first.
  engine::GameObject *main, *lobby, *options, *credits, *nickname, *levels, *noInternet, *shop, *loading, *exit;
  engine::InputField* field;
  engine::Text* score;
  engine::UiImage* avatar;
  MainMenu* menu;
};

// No frame is run: with no saved name, the swap of panels is already decided when the constructor
// returns.
TEST(MainMenu, AFirstStartBringsTheNicknamePanelOverTheMainPanel) {
  FrontEndScene s;
  Menu m(s);
  EXPECT_TRUE(FrontEndScene::shown(*m.nickname));
  EXPECT_FALSE(FrontEndScene::shown(*m.main));
}

// The counterpart of a first start: the name and points must be saved before the menu is made,
// because it reads them as it starts.
TEST(MainMenu, WithASavedNicknameTheMainPanelStaysAndTheFieldShowsTheName) {
  FrontEndScene s;
  SavedData::setPlayerName("Ann");
  SavedData::setTotalScore(166);
  Menu m(s);
  s.run(1);
  EXPECT_TRUE(FrontEndScene::shown(*m.main));
  EXPECT_FALSE(FrontEndScene::shown(*m.nickname));
  EXPECT_EQ(m.field->text, "Ann");
  EXPECT_EQ(m.score->text, "166");
}

// Each row sends one command and checks both sides of the swap. "Lobby" leads to the nickname
// panel and not to the lobby itself, the same pair as "EnterNickName".
TEST(MainMenu, EveryCommandShowsOnePanelOverAnother) {
  FrontEndScene s;
  SavedData::setPlayerName("Ann");
  Menu m(s);
  s.run(1);
  const struct {
    const char* command;
    engine::GameObject* shows;
    engine::GameObject* leaves;
  } cases[] = {
      {"Start", m.levels, m.main},          {"Lobby", m.nickname, m.main},
      {"EnterNickName", m.nickname, m.main}, {"LobbyBack", m.main, m.lobby},
      {"LevelsBack", m.main, m.levels},     {"NoInternet", m.noInternet, m.lobby},
      {"NoInternetBack", m.main, m.noInternet}, {"Credits", m.credits, m.main},
      {"CreditsBack", m.main, m.credits},   {"OptionsBack", m.main, m.options},
      {"Options", m.options, m.main},       {"Shop", m.shop, m.main},
      {"ShopBack", m.main, m.shop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Start from the opposite of what the command sets, so that a missing switch shows.
    c.shows->getComponent<engine::Animator>()->setBool("SlideOut", false);
    // Despite its name, SlideOut true means in view and false means out of view. The panel to be
    // shown starts at false and the one to leave starts at true, so the command has to flip both.
    c.leaves->getComponent<engine::Animator>()->setBool("SlideOut", true);
    // Switched off as well, since a command must activate the panel it shows and not merely slide
    // it in. The leaving panel is checked for its slide alone, because it may stay active while it
    // moves out.
    c.shows->setActive(false);
    m.menu->onCommand(c.command);
    EXPECT_TRUE(c.shows->activeSelf());
    EXPECT_TRUE(FrontEndScene::shown(*c.shows));
    EXPECT_FALSE(FrontEndScene::shown(*c.leaves));
  }
}

// Commands are matched exactly: a different case, a trailing space or an empty text is not a
// command.
TEST(MainMenu, UnknownCommandsAndNearMissesChangeNothing) {
  FrontEndScene s;
  SavedData::setPlayerName("Ann");
  // Online mode serves as a tell-tale. "Start" sets single player, so if "start" or "Start " were
  // accepted, the mode check at the end would fail.
  SavedData::setMode(keys::MODE_MULTI_PLAYER);
  Menu m(s);
  s.run(1);
  for (const char* command : {"start", "Start ", "", "Levels", "OPTIONS"}) {
    SCOPED_TRACE(command);
    m.menu->onCommand(command);
    EXPECT_TRUE(FrontEndScene::shown(*m.main));
    for (engine::GameObject* panel : {m.levels, m.options, m.credits, m.shop, m.nickname, m.lobby}) {
      EXPECT_FALSE(FrontEndScene::shown(*panel)) << panel->name();
    }
  }
  EXPECT_EQ(SavedData::mode(), "MultiPlayer");
  EXPECT_FALSE(s.runtime.quitRequested());
}

// The mode is saved, so it outlives the online game that set it. Without this reset a level picked
// after "Start" would be stored but not loaded, as the level list does in online mode.
TEST(MainMenu, StartChoosesSinglePlayerEvenAfterAnOnlineGame) {
  FrontEndScene s;
  SavedData::setPlayerName("Ann");
  SavedData::setMode(keys::MODE_MULTI_PLAYER);
  Menu m(s);
  m.menu->onCommand("Start");
  EXPECT_EQ(SavedData::mode(), "SinglePlayer");
}

TEST(MainMenu, LobbyBackTakesTheLoadingPictureAwayAndLeavesTheRoom) {
  FrontEndScene s;
  SavedData::setPlayerName("Ann");
  Menu m(s);
  // Set by hand so that leaving a room can be checked without joining one.
  m.menu->inRoom = true;
  // Brings the lobby into view first, otherwise the later checks would pass without "LobbyBack"
  // moving anything.
  m.menu->JoinNetwork();
  EXPECT_TRUE(FrontEndScene::shown(*m.lobby));
  m.menu->onCommand("LobbyBack");
  EXPECT_FALSE(m.loading->activeSelf());
  EXPECT_FALSE(m.menu->inRoom);
  EXPECT_TRUE(FrontEndScene::shown(*m.main));
}

// useExitButton governs the button object alone. It is switched off during creation, and the
// "Exit" command does not look at it.
TEST(MainMenu, AHiddenExitButtonStillLetsTheExitCommandQuit) {
  FrontEndScene s;
  Menu m(s, [](MainMenu& menu) { menu.useExitButton = false; });
  EXPECT_FALSE(m.exit->activeSelf());
  EXPECT_FALSE(s.runtime.quitRequested());
  m.menu->onCommand("Exit");
  EXPECT_TRUE(s.runtime.quitRequested());
}

// The order inside the menu's start matters. Had it read the saved data before clearing it, it
// would show avatars_4, 300 points and the main panel instead of the defaults checked here.
TEST(MainMenu, ClearPlayerPrefsForgetsEverythingBeforeTheMenuReadsIt) {
  FrontEndScene s;
  SavedData::setPlayerName("Ann");
  SavedData::setAvatar("avatars_4");
  SavedData::setTotalScore(300);
  Menu m(s, [](MainMenu& menu) { menu.ClearPlayerPrefs = true; });
  s.run(1);
  EXPECT_FALSE(SavedData::hasPlayerName());
  EXPECT_EQ(m.menu->playerImage, "avatars_0");
  EXPECT_EQ(m.score->text, "0");
  EXPECT_TRUE(FrontEndScene::shown(*m.nickname)) << "no nickname any more: it is asked for again";
}

// Length is counted in characters after trimming, not in bytes. The nine emoji take 36 bytes in
// UTF-8 yet count as nine, well within the limit of 16; a byte count would refuse them. For
// refused rows `saved` is not compared.
TEST(MainMenu, TheNicknameRule) {
  const struct {
    const char* typed;
    bool accepted;
    const char* saved;  // when accepted
  } cases[] = {
      {"Al", false, ""},
      {"", false, ""},
      {"  Jo  ", false, ""},      // two characters once the spaces are gone
      {"Ann", true, "Ann"},
      {" Ann ", true, "Ann"},
      {"Zoë", true, "Zoë"},        // three characters in four bytes
      {"éé", false, ""},          // two characters in four bytes
      {"Invalid", false, ""},     // the refusal marker itself
      {"Invalids", true, "Invalids"},
      {"\u3055\u304f\u3089", true, "\u3055\u304f\u3089"},                      // three kana
      {"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600", true,
       "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"},
      {"\u2800\u2800\u2800", false, ""},  // blanks that show as nothing
      {"\u0301\u0301\u0301", false, ""},  // marks on nothing
  };
  // A new scene for each row, because an accepted name is saved and would make the next refused
  // row look as if it had been accepted.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\"");
    FrontEndScene s;
    Menu m(s);
    s.run(1);
    m.field->setText(c.typed);
    // Reads the field, and on success saves the trimmed text and swaps the panels at once, so no
    // frame is needed before the checks.
    m.menu->EnterNickName();
    EXPECT_EQ(SavedData::hasPlayerName(), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(SavedData::playerName(), c.saved);
      EXPECT_TRUE(FrontEndScene::shown(*m.main));
      EXPECT_FALSE(FrontEndScene::shown(*m.nickname));
    } else {
      // A refusal overwrites what was typed with this marker. That is why "Invalid" itself cannot
      // be a name, while "Invalids" can.
      EXPECT_EQ(m.field->text, "Invalid");
      EXPECT_TRUE(FrontEndScene::shown(*m.nickname)) << "the panel stays";
      EXPECT_FALSE(FrontEndScene::shown(*m.main));
    }
  }
}

// The same rule as a plain function of the text: it returns the reason, or an empty string when
// the name is acceptable. It trims by itself, as " Ann " shows.
TEST(MainMenu, ARefusedNicknameSaysWhy) {
  EXPECT_EQ(MainMenu::nicknameRefusal("Al"), "A name has at least 3 characters");
  // Seventeen letters, one more than allowed.
  EXPECT_EQ(MainMenu::nicknameRefusal("abcdefghijklmnopq"), "A name has at most 16 characters");
  // Ends in a zero-width space. The length would pass, with three letters and one unseen
  // character, so it is the visibility rule that refuses it.
  EXPECT_EQ(MainMenu::nicknameRefusal("Ann\u200B"), "That name has a character that cannot be seen");
  EXPECT_EQ(MainMenu::nicknameRefusal(" Ann "), "");
}

// After the first refusal the field holds "Invalid", seven letters that would pass the length
// rule. The second confirmation reads that marker, which must not become the player's name.
TEST(MainMenu, ARefusedNicknameConfirmedAgainIsStillRefused) {
  FrontEndScene s;
  Menu m(s);
  m.field->setText("Al");
  m.menu->EnterNickName();
  m.menu->EnterNickName();
  EXPECT_FALSE(SavedData::hasPlayerName());
  m.field->setText("Ann");
  m.menu->EnterNickName();
  EXPECT_EQ(SavedData::playerName(), "Ann");
}

// OnAvatarChange saves the key and updates playerImage, while EditAvatar turns the saved key into
// a picture. Callers need both, in that order, to see a change.
TEST(MainMenu, TheAvatarIsSavedByNumberAndShownByItsLastCharacter) {
  FrontEndScene s;
  SavedData::setPlayerName("Ann");
  Menu m(s);
  s.run(1);
  EXPECT_EQ(m.avatar->texture, "A0");
  m.menu->OnAvatarChange(3);
  EXPECT_EQ(SavedData::avatar(), "avatars_3");
  EXPECT_EQ(m.menu->playerImage, "avatars_3");
  EXPECT_EQ(m.avatar->texture, "A0") << "the picture follows at the next EditAvatar";
  m.menu->EditAvatar();
  EXPECT_EQ(m.avatar->texture, "A3");

  // The last character picks the picture: "avatars_12" ends in 2 and gives A2. A last character
  // that is no digit, a number past the six pictures, or an empty key falls back to A0.
  const struct {
    const char* saved;
    const char* shown;
  } cases[] = {{"avatars_12", "A2"}, {"avatars_x", "A0"}, {"avatars_9", "A0"}, {"", "A0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    // Written past the menu, so playerImage still says avatars_3. EditAvatar has to read the saved
    // value again to pass.
    SavedData::setAvatar(c.saved);
    m.menu->EditAvatar();
    EXPECT_EQ(m.avatar->texture, c.shown);
  }
}

TEST(AvatarChooser, APickIsSavedShownAndMarked) {
  FrontEndScene s;
  SavedData::setPlayerName("Ann");
  SavedData::setAvatar("avatars_1");
  Menu m(s);
  engine::GameObject& row = s.panel("Avatars");
  std::vector<engine::Button*> buttons;
  // The order of the children is the avatar number, and the buttons exist before the chooser is
  // added to their row.
  for (int i = 0; i < 4; ++i) buttons.push_back(&s.button("Avatar " + std::to_string(i), row));
  AvatarChooser& chooser = row.addComponent<AvatarChooser>();
  chooser.menu = m.menu;
  s.run(1);
  EXPECT_EQ(buttons[1]->color, chooser.chosenColor);
  EXPECT_EQ(buttons[0]->color, chooser.otherColor);
  // Unlike OnAvatarChange alone, a pick here also refreshes the menu's picture and moves the mark,
  // all without a frame in between.
  chooser.choose(3);
  EXPECT_EQ(SavedData::avatar(), "avatars_3");
  EXPECT_EQ(m.avatar->texture, "A3");
  EXPECT_EQ(buttons[3]->color, chooser.chosenColor);
  EXPECT_EQ(buttons[1]->color, chooser.otherColor);
  // The menu has a picture A4, but the row has four buttons, numbered 0 to 3. The limit is the
  // number of buttons, not of pictures.
  chooser.choose(4);  // no such avatar button: nothing changes
  EXPECT_EQ(SavedData::avatar(), "avatars_3");
  // Key navigation recolours the controls it passes over, and deleting the saved data changes
  // the pick without a click: by the end of the frame the marks follow the saved avatar again.
  buttons[0]->color = engine::Color(1.0f);
  SavedData::setAvatar("avatars_2");
  s.run(1);
  for (std::size_t i = 0; i < buttons.size(); ++i)
    EXPECT_EQ(buttons[i]->color, i == 2 ? chooser.chosenColor : chooser.otherColor) << i;
}

TEST(MainMenu, AnInterstitialIsAskedForWhenTheMenuOpensOnStartAndOnCredits) {
  FrontEndScene s;
  SavedData::setPlayerName("Ann");
  s.scene().createObject("Placements").addComponent<AdsManager>().placements = "";
  // Capturing starts before the menu exists so that its first request is counted too. Each request
  // that finds no ad ready logs one line, which is how the test counts requests.
  engine::LogCapture log;
  Menu m(s);
  s.run(1);
  const char* NOT_READY = "Interstitial is not ready yet";
  EXPECT_EQ(log.count(NOT_READY), 1) << "the menu's first frame";
  const struct {
    const char* command;
    // A running total, not a count per command: "Start" raises it from 1 to 2 and "Credits" from 2
    // to 3, while going back adds nothing.
    int attempts;  // after the command
  } steps[] = {{"Options", 1}, {"OptionsBack", 1}, {"Start", 2}, {"LevelsBack", 2}, {"Credits", 3},
               {"CreditsBack", 3}, {"Shop", 3}, {"EnterNickName", 3}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    m.menu->onCommand(step.command);
    EXPECT_EQ(log.count(NOT_READY), step.attempts);
  }
}

// The manager is optional. Without one the request is skipped, so even the "not ready" line stays
// out of the log.
TEST(MainMenu, WithoutAPlacementManagerTheCommandsWorkAndNoAdIsAsked) {
  FrontEndScene s;
  SavedData::setPlayerName("Ann");
  engine::LogCapture log;
  Menu m(s);
  s.run(1);
  m.menu->onCommand("Start");
  m.menu->onCommand("Credits");
  EXPECT_TRUE(FrontEndScene::shown(*m.credits));
  EXPECT_EQ(log.count("Interstitial is not ready yet"), 0);
}

// Presses SelectButton at the start of the next frame, after the input system cleared the edges.
class SelectKey final : public engine::System {
 public:
  explicit SelectKey(engine::Input& input) : m_input(input) {}
  // Set by the test before it runs a frame and cleared by beginFrame, so one request makes one
  // press.
  bool pending = false;
  void beginFrame(engine::Runtime& /*runtime*/) override {
    if (!pending) return;
    // Down and up come in the same frame, so the press is seen once and the button is not left
    // held for later frames.
    m_input.namedButtonDown(engine::NamedButton::Select);
    m_input.namedButtonUp(engine::NamedButton::Select);
    pending = false;
  }

 private:
  engine::Input& m_input;
};

TEST(MainMenu, OnlyThePanelShownAtRestAnswersTheKeys) {
  FrontEndScene s;
  // The input system already exists here. Its clearing must come before this system's press, or
  // the press would be lost before any widget could read it.
  SelectKey& key = s.runtime.addSystem(std::make_unique<SelectKey>(*s.input));
  Menu m(s, {}, false);
  // Navigation on the main panel (which the nickname panel pushed out before its first frame)
  // and on the nickname panel.
  int mainPresses = 0;
  int okPresses = 0;
  engine::Button& play = s.button("Play", *m.main);
  play.onClick.addListener([&] { ++mainPresses; });
  engine::Button& ok = s.button("OK", *m.nickname);
  ok.onClick.addListener([&] { ++okPresses; });
  // Both panels listen for the same Select press and hold one button each, so the two counters
  // show which panel took it.
  m.main->addComponent<ButtonToggle>().buttons = {&play};
  m.nickname->addComponent<ButtonToggle>().buttons = {&ok};
  s.run(30);  // the nickname panel has come in and rests
  key.pending = true;
  s.run(1);
  EXPECT_EQ(okPresses, 1);
  EXPECT_EQ(mainPresses, 0) << "the main panel is out of view";
  m.field->setText("Ann");
  m.menu->EnterNickName();
  // Five frames are too few for the slide to end; the 30 used elsewhere are enough.
  s.run(5);  // the main panel is still sliding in
  key.pending = true;
  s.run(1);
  EXPECT_EQ(mainPresses, 0);
  s.run(30);
  key.pending = true;
  s.run(1);
  // One press, not two: the press made during the slide was dropped and not kept for later.
  EXPECT_EQ(mainPresses, 1) << "at rest in view, the main panel takes the keys";
  EXPECT_EQ(okPresses, 1) << "the nickname panel has left";
}

// updateScore reads the saved total again and writes the label at once: 500 less 200 shows as 300
// without another frame.
TEST(MainMenu, TheScoreLabelFollowsTheSavedPointsWhenAskedToRefresh) {
  FrontEndScene s;
  SavedData::setPlayerName("Ann");
  SavedData::setTotalScore(500);
  Menu m(s);
  s.run(1);
  EXPECT_EQ(m.score->text, "500");
  SavedData::addToTotalScore(-200);
  m.menu->updateScore();
  EXPECT_EQ(m.score->text, "300");
}

}  // namespace
}  // namespace game::test
