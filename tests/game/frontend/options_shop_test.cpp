// The options panel's command table, the delete-all confirmation and what every reader sees
// after it, and the ball shop: the buy rule, the locked and unlocked looks, selecting a ball.
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "game/frontend/audio_volume.h"
#include "game/frontend/button_toggle.h"
#include "game/core/constants.h"
#include "game/core/keys.h"
#include "game/frontend/display_settings.h"
#include "game/frontend/key_settings.h"
#include "game/frontend/options_menu.h"
#include "game/core/qelt_constants.h"
#include "game/core/saved_data.h"
#include "game/frontend/shop.h"
#include "tests/game/frontend/menu_fixture.h"
#include "tests/game/support/hole_scene.h"

namespace game::test {
namespace {

// Plain pointers into objects that the MenuScene's scene owns, so they are good only while that
// MenuScene lives. confirm stays null when the panel is built without a confirmation.
struct OptionsPanel {
  OptionsMenu* options = nullptr;
  engine::Text* graphics = nullptr;
  engine::Text* audio = nullptr;
  engine::GameObject* confirm = nullptr;
  ButtonToggle* navigation = nullptr;
};

// Builds a panel named "Options" with a ButtonToggle on it, the two texts and, on request, a
// hidden confirmation, then adds the OptionsMenu last. When it returns, the menu has already
// woken, so a test can read the texts without running a frame.
OptionsPanel optionsPanel(MenuScene& menu, bool withConfirmation = true) {
  OptionsPanel panel;
  engine::GameObject& object = menu.panel("Options");
  panel.navigation = &object.addComponent<ButtonToggle>();
  panel.graphics = &menu.scene().createObject("Graphics", &object.transform()).addComponent<engine::Text>();
  panel.graphics->text = "Graphics";
  panel.audio = &menu.scene().createObject("Audio", &object.transform()).addComponent<engine::Text>();
  if (withConfirmation) {
    panel.confirm = &menu.panel("Confirm", &object.transform());
    panel.confirm->setActive(false);
  }
  // The holder is dormant so that the component can be given its references first. OptionsMenu
  // writes its texts when it is created; on a live object it would wake with these references
  // still empty and the "Audio: On" check would fail.
  engine::GameObject& holder = menu.scene().createDormant("Options Menu", &object.transform());
  auto options = std::make_unique<OptionsMenu>();
  options->graphicsText = engine::Ref<engine::Text>(panel.graphics);
  options->audioText = engine::Ref<engine::Text>(panel.audio);
  options->deleteConfirm = engine::Ref<engine::GameObject>(panel.confirm);
  // The pointer has to be taken before the move below, which leaves options empty. The component
  // itself stays at the same address once the holder owns it.
  panel.options = options.get();
  holder.attach(std::move(options), nullptr);
  menu.scene().bringToLife(holder);
  return panel;
}

TEST(OptionsMenu, TheSoundTextIsWrittenOnCreationAndTheToggleFlipsTheSavedVolume) {
  MenuScene menu;
  // A level between the ends shows that any sound above zero reads as "On", and that the toggle
  // does not remember it: 0.4 goes to 0, and the next press gives 1.0, not 0.4.
  Qelt::Constants::setAudioVolume(0.4f);
  OptionsPanel panel = optionsPanel(menu);
  EXPECT_EQ(panel.audio->text, "Audio: On");
  EXPECT_EQ(panel.graphics->text, "Graphics") << "the graphics text waits for a quality command";
  panel.options->onCommand("AudioToggle");
  EXPECT_FLOAT_EQ(Qelt::Constants::getAudioVolume(), 0.0f);
  EXPECT_EQ(panel.audio->text, "Audio: Off");
  panel.options->onCommand("AudioToggle");
  EXPECT_FLOAT_EQ(Qelt::Constants::getAudioVolume(), 1.0f);
  EXPECT_EQ(panel.audio->text, "Audio: On");
}

TEST(OptionsMenu, OnlyTheExactCommandStringsDoAnything) {
  // Near misses of real commands: wrong case, a trailing space, a shortened word, all capitals,
  // nothing at all, and a quality command with the wrong ending. Each gets a scene of its own, so
  // a change made by one cannot hide behind the next.
  for (const std::string command : {"audiotoggle", "AudioToggle ", "Delete", "DELETEDATA", "", "QualityUp"}) {
    SCOPED_TRACE("'" + command + "'");
    MenuScene menu(/*contentDir=*/{}, /*withRenderer=*/true);
    ASSERT_NE(menu.renderer, nullptr);
    OptionsPanel panel = optionsPanel(menu);
    SavedData::setTotalScore(42);
    const int quality = menu.renderer->device().qualityLevel();
    panel.options->onCommand(command);
    // No volume is set in this test, so 1.0 is the default. An accepted "AudioToggle" would have
    // turned it to 0.
    EXPECT_FLOAT_EQ(Qelt::Constants::getAudioVolume(), 1.0f);
    EXPECT_EQ(SavedData::totalScore(), 42);
    EXPECT_EQ(menu.renderer->device().qualityLevel(), quality);
    EXPECT_FALSE(panel.confirm->activeSelf());
    // With a renderer present the label is written on creation, so here it must still name the
    // unchanged level instead of the bare "Graphics" that the helper put there.
    EXPECT_EQ(panel.graphics->text, "Graphics: " + menu.renderer->device().qualityName());
  }
}

TEST(OptionsMenu, TheQualityIsShownOnCreationSavedWhenChangedAndAppliedAtTheNextStart) {
  MenuScene menu({}, true);
  ASSERT_NE(menu.renderer, nullptr);
  engine::GraphicsDevice& device = menu.renderer->device();
  // Set before the panel exists so that the label names this level on creation. It also leaves
  // room for one step down: QualityPrev from 1 must store 0.
  device.setQualityLevel(1);
  OptionsPanel panel = optionsPanel(menu);
  EXPECT_EQ(panel.graphics->text, "Graphics: " + engine::qualityLevels()[1].name) << "shown before any press";
  EXPECT_FALSE(SavedData::hasGraphicsQuality()) << "nothing is saved until the player chooses";
  panel.options->onCommand("QualityPrev");
  EXPECT_EQ(SavedData::graphicsQuality(-1), 0);

  // The next start: a fresh device at its own level takes the saved one in its first frame.
  device.setQualityLevel(1);
  // Added only now, so nothing has applied the saved level to the device before. Moving the device
  // back to 1 above makes the 0 expected after one frame come from the store and not from the
  // earlier press.
  menu.runtime.addSystem(std::make_unique<DisplaySettings>());
  menu.run(1);
  EXPECT_EQ(device.qualityLevel(), 0);
}

// A start straight into the menu scene (--scene 1): the options panel wakes with the scene, so
// the saved level must be on the device before the scene's objects come to life, or the label
// names the device's own level while the saved one is drawn.
TEST(DisplaySettings, TheSavedLevelIsOnTheDeviceBeforeTheFirstSceneWakes) {
  TempContent files;
  // The component finds its text by the path from the root, "Canvas/Options/Graphics", so the
  // names in this file and the path used in the lookup below have to stay in step.
  files.write("scenes/menu.json", R"({ "objects": [
    { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
      { "name": "Options", "components": [ { "type": "UIRect" },
          { "type": "OptionsMenu", "graphicsText": "Canvas/Options/Graphics", "graphicsPrefix": "Graphics: " } ],
        "children": [ { "name": "Graphics", "components": [ { "type": "UIRect" }, { "type": "Text" } ] } ] } ] } ] })");
  MenuScene menu(files.dir(), true);
  ASSERT_NE(menu.renderer, nullptr);
  // The device starts at 1 and the store holds 0. The two must differ, or the label could not show
  // which of them was in force when the panel woke.
  menu.renderer->device().setQualityLevel(1);
  SavedData::setGraphicsQuality(0);
  menu.runtime.addSystem(std::make_unique<DisplaySettings>());
  menu.runtime.setBuildList({"scenes/menu.json"});
  menu.runtime.loadSceneNow(0);
  menu.run(1);
  EXPECT_EQ(menu.renderer->device().qualityLevel(), 0);
  engine::GameObject* label = menu.scene().find("Canvas/Options/Graphics");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getComponent<engine::Text>()->text, "Graphics: " + engine::qualityLevels()[0].name);
}

// Presses or lets go of keys at the start of the next frame, as the window's events come.
class KeyEvents final : public engine::System {
 public:
  // Each pair is a key and whether it goes down. The list is emptied after one frame, but a key
  // stays held until a later pair with false lets it go, so the tests have to queue the releases
  // themselves.
  std::vector<std::pair<engine::Key, bool>> pending;
  // Latches: once Select has been heard it stays true for the rest of the test, so a check that it
  // is false covers every frame run so far.
  bool selectHeard = false;
  void beginFrame(engine::Runtime& runtime) override {
    engine::Input& input = runtime.system<engine::InputSystem>()->input();
    // Applied in list order, before Select is read below. A combination such as Alt+Return
    // therefore has to be kept from Select as soon as its key events go in, not by something that
    // runs later in the frame.
    for (auto [key, down] : pending) down ? input.keyDown(key) : input.keyUp(key);
    pending.clear();
    selectHeard = selectHeard || input.buttonWentDown(engine::NamedButton::Select);
  }
};

TEST(DisplaySettings, ASavedLevelThisBuildDoesNotHaveIsIgnoredAndF11OrAltReturnSwitchFullscreen) {
  MenuScene menu({}, true);
  ASSERT_NE(menu.renderer, nullptr);
  engine::GraphicsDevice& device = menu.renderer->device();
  device.setQualityLevel(1);
  // Far above the highest level. After the first frame the device must still be at its own level
  // 1, neither changed nor clamped to the top.
  SavedData::setGraphicsQuality(99);
  KeyEvents& keys = menu.runtime.addSystem(std::make_unique<KeyEvents>());
  menu.runtime.addSystem(std::make_unique<DisplaySettings>());
  menu.run(1);
  EXPECT_EQ(device.qualityLevel(), 1);
  EXPECT_FALSE(SavedData::fullscreen());

  keys.pending = {{engine::Key::F11, true}};
  menu.run(1);
  EXPECT_TRUE(SavedData::fullscreen());
  // Alt goes down in a frame of its own, so it is already held when Return arrives in the next
  // one. F11 is let go here, which must not switch the display a second time.
  keys.pending = {{engine::Key::F11, false}, {engine::Key::LeftAlt, true}};
  menu.run(1);
  keys.pending = {{engine::Key::Return, true}};
  menu.run(1);
  EXPECT_FALSE(SavedData::fullscreen()) << "Alt+Return switches back";
  EXPECT_FALSE(keys.selectHeard) << "Alt+Return is no press of SelectButton";
  // Both keys are released first. Otherwise the Return queued next would be neither a new press
  // nor a press without Alt.
  keys.pending = {{engine::Key::Return, false}, {engine::Key::LeftAlt, false}};
  menu.run(1);
  keys.pending = {{engine::Key::Return, true}};
  menu.run(1);
  EXPECT_TRUE(keys.selectHeard) << "Return alone still selects";
  // The last Return came without Alt, so it counts as Select and leaves the display mode alone.
  EXPECT_FALSE(SavedData::fullscreen());
}

TEST(OptionsMenu, TheMusicAndEffectsLevelsStepByTenthsWithinTheEndsAndReachTheirSourcesAtOnce) {
  MenuScene menu;
  engine::GameObject& music = menu.scene().createObject("Music");
  auto& musicSource = music.addComponent<engine::AudioSource>();
  // Set before AudioVolume is added, and not 1, so the checks can tell scaling from overwriting:
  // at a music level of 0.9 the source must play at 0.8 * 0.9 = 0.72, not at 0.9.
  musicSource.volume = 0.8f;
  music.addComponent<Qelt::AudioVolume>().music = true;
  engine::GameObject& effect = menu.scene().createObject("Hit");
  auto& effectSource = effect.addComponent<engine::AudioSource>();
  effect.addComponent<Qelt::AudioVolume>();
  OptionsPanel panel = optionsPanel(menu);
  auto& musicText = menu.scene().createObject("Music Text").addComponent<engine::Text>();
  auto& bar = menu.scene().createObject("Music Bar").addComponent<engine::UIRect>();
  // These two references are given after the panel woke, so the text and the bar hold nothing
  // useful until the first command refreshes them.
  panel.options->musicText = engine::Ref<engine::Text>(&musicText);
  panel.options->musicBar = engine::Ref<engine::UIRect>(&bar);

  // The steps build on each other and start from both levels at 1.0. The EffectsDown row must
  // leave the music text and bar at 80%, and the last row presses MusicUp at 1.0, where the level
  // has to stay.
  const struct {
    const char* command;
    float music, effects;
    const char* text;
  } steps[] = {{"MusicDown", 0.9f, 1.0f, "Music: 90%"}, {"MusicDown", 0.8f, 1.0f, "Music: 80%"},
               {"EffectsDown", 0.8f, 0.9f, "Music: 80%"}, {"MusicUp", 0.9f, 0.9f, "Music: 90%"},
               {"MusicUp", 1.0f, 0.9f, "Music: 100%"},  {"MusicUp", 1.0f, 0.9f, "Music: 100%"}};
  for (const auto& step : steps) {
    panel.options->onCommand(step.command);
    EXPECT_FLOAT_EQ(SavedData::musicVolume(), step.music) << step.command;
    EXPECT_FLOAT_EQ(SavedData::effectsVolume(), step.effects) << step.command;
    EXPECT_EQ(musicText.text, step.text);
    EXPECT_FLOAT_EQ(bar.anchorMax.x, step.music) << "the bar fills to the level";
    EXPECT_FLOAT_EQ(musicSource.volume, 0.8f * step.music) << "the music follows its own level";
    EXPECT_FLOAT_EQ(effectSource.volume, step.effects) << "the other sounds follow theirs";
  }
  // Effects stand at 0.9 here, so nine presses reach zero and three more push against the end. The
  // comparison with 0 leaves practically no tolerance, so a small remainder from adding up tenths
  // would fail it.
  for (int i = 0; i < 12; ++i) panel.options->onCommand("EffectsDown");
  EXPECT_FLOAT_EQ(SavedData::effectsVolume(), 0.0f) << "no lower than silence";
  EXPECT_FLOAT_EQ(effectSource.volume, 0.0f);
  EXPECT_FLOAT_EQ(musicSource.volume, 0.8f) << "silent effects leave the music";
  panel.options->onCommand("AudioToggle");
  // The music level is still 1.0 at this point. The switch works on top of the two levels, so the
  // source goes silent without the level being changed.
  EXPECT_FLOAT_EQ(musicSource.volume, 0.0f) << "the sound switch still silences everything";
  panel.options->onCommand("AudioToggle");

  // Stored values outside the range read clamped; deleting the saved data brings both back.
  savedStore().setFloat(keys::MUSIC_VOLUME, 7.0f);
  EXPECT_FLOAT_EQ(SavedData::musicVolume(), 1.0f);
  savedStore().setFloat(keys::MUSIC_VOLUME, -1.0f);
  EXPECT_FLOAT_EQ(SavedData::musicVolume(), 0.0f);
  // At this point the store holds -1 for the music and 0 for the effects, so finding 1.0 for both
  // afterwards shows the defaults and not left-over values.
  panel.options->onCommand("DeleteDataAsk");
  panel.options->onCommand("DeleteData");
  EXPECT_FLOAT_EQ(SavedData::musicVolume(), 1.0f);
  EXPECT_FLOAT_EQ(SavedData::effectsVolume(), 1.0f);
  // No frame runs after the command, so deleting has to rewrite the text itself.
  EXPECT_EQ(musicText.text, "Music: 100%");
}

TEST(OptionsMenu, TheFullscreenEntrySwitchesAndSavesItAndItsTextFollowsF11Too) {
  MenuScene menu({}, true);
  OptionsPanel panel = optionsPanel(menu);
  auto& text = menu.scene().createObject("Fullscreen Text").addComponent<engine::Text>();
  panel.options->fullscreenText = engine::Ref<engine::Text>(&text);
  KeyEvents& keys = menu.runtime.addSystem(std::make_unique<KeyEvents>());
  menu.runtime.addSystem(std::make_unique<DisplaySettings>());
  // The text was assigned after the panel woke, and one frame is enough to fill it. The same
  // refresh during a frame is what lets F11 reach the label below, as no command is sent for that
  // key.
  menu.run(1);
  EXPECT_EQ(text.text, "Fullscreen: Off");
  panel.options->onCommand("FullscreenToggle");
  EXPECT_TRUE(SavedData::fullscreen());
  // Checked before another frame runs: the command updates the store and the text at once.
  EXPECT_EQ(text.text, "Fullscreen: On");
  keys.pending = {{engine::Key::F11, true}};
  menu.run(1);
  EXPECT_FALSE(SavedData::fullscreen());
  EXPECT_EQ(text.text, "Fullscreen: Off") << "F11 while the panel is open";
}

// A real window (on SDL's offscreen video driver, as every test runs): the size the player
// gives it is saved, and the next start opens at that size unless the command line gave one.
TEST(DisplaySettings, AResizedWindowKeepsItsSizeForTheNextStartUnlessTheCommandLineGivesOne) {
  // Both rounds start with a window of 640x360 and a saved size of 900x500. Only the flag decides
  // which of the two the window has after the first frames.
  for (const bool sizeGiven : {false, true}) {
    SCOPED_TRACE(sizeGiven ? "--width given" : "no --width");
    MenuScene menu;
    engine::DeviceConfig config;
    config.mode = engine::DisplayMode::Windowed;
    config.width = 640;
    config.height = 360;
    std::string error;
    auto device = engine::GraphicsDevice::create(config, error);
    // This leaves the whole test, not just the current round, when the machine cannot open a
    // window.
    if (!device) GTEST_SKIP() << "no window here: " << error;
    // Taken before the device is moved into the RenderSystem below. The move hands over ownership
    // only, so the reference keeps naming the same device for as long as the runtime holds it.
    engine::GraphicsDevice& window = *device;
    menu.runtime.addSystem(std::make_unique<engine::RenderSystem>(std::move(device)));
    SavedData::setWindowSize(900, 500);  // what the last run saved
    menu.runtime.addSystem(std::make_unique<DisplaySettings>(sizeGiven));
    menu.run(2);
    const glm::ivec2 opened = window.size();
    EXPECT_EQ(opened, sizeGiven ? glm::ivec2(640, 360) : glm::ivec2(900, 500));
    window.setSize(1000, 700);  // the player drags the window's edge
    menu.run(2);
    // Expected in both rounds: a size from the command line overrides the saved one at the start,
    // but a later resize is still saved.
    EXPECT_EQ(SavedData::windowWidth(), 1000);
    EXPECT_EQ(SavedData::windowHeight(), 700);
  }
}

TEST(KeySettings, AnAddedKeyJoinsTheUsualOnesByTheRulesAndIsKeptForTheNextStart) {
  MenuScene menu;
  engine::Input& input = *menu.input;
  using engine::Key;
  using engine::NamedButton;
  // The cases share one Input and run in order, so their order matters. K joins Select, three
  // refusals leave it there, Pause then takes K away from Select, and giving Pause its own usual
  // key Escape is accepted and drops K again.
  const struct {
    NamedButton button;
    Key key;
    bool taken;
    const char* why;  // what the refusal says
    const char* shown;
  } cases[] = {{NamedButton::Select, Key::K, true, "", "Return + K"},
               {NamedButton::Select, Key::Down, false, "Down is already NextButton's key", "Return + K"},
               {NamedButton::Select, Key::F11, false, "F11 switches fullscreen", "Return + K"},
               {NamedButton::Select, Key::Space, false, "Space takes screenshots", "Return + K"},
               {NamedButton::Pause, Key::K, true, "", "Escape, P + K"},  // taken from Select
               {NamedButton::Pause, Key::Escape, true, "", "Escape, P"}};   // a usual key: nothing added
  for (const auto& c : cases) {
    // Fresh for each case, so an accepted key can be checked to leave the reason empty.
    std::string why;
    EXPECT_EQ(KeySettings::addKey(input, c.button, c.key, why), c.taken) << engine::keyName(c.key);
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(KeySettings::describe(input, c.button), c.shown);
  }
  EXPECT_EQ(KeySettings::describe(input, NamedButton::Select), "Return") << "K went to Pause, then was cleared";

  std::string why;
  ASSERT_TRUE(KeySettings::addKey(input, NamedButton::Next, Key::J, why));
  EXPECT_EQ(SavedData::addedKey("NextButton"), "J");
  // The key event goes straight into the Input without a frame, so the check is on the mapping
  // alone.
  input.keyDown(Key::J);
  EXPECT_TRUE(input.buttonHeld(NamedButton::Next)) << "the added key presses its button";
  input.keyUp(Key::J);
  EXPECT_TRUE(input.buttonHeld(NamedButton::Next) == false);

  // The next start: a fresh input takes the saved key; a saved name that is no key is dropped.
  SavedData::setAddedKey("PrevButton", "NoSuchKey");
  engine::Input fresh;
  KeySettings::apply(fresh);
  // J was stored by addKey above and reaches this Input only through apply, since the two Input
  // objects share nothing but the saved data.
  EXPECT_EQ(fresh.addedKey(NamedButton::Next), Key::J);
  EXPECT_EQ(fresh.addedKey(NamedButton::Prev), Key::Unknown);
  // Has to clear both places: the key in this Input and its saved name, or the next start would
  // bring J back.
  KeySettings::reset(fresh);
  EXPECT_EQ(fresh.addedKey(NamedButton::Next), Key::Unknown);
  EXPECT_EQ(SavedData::addedKey("NextButton"), "");
}

TEST(OptionsMenu, TheKeysDialogTakesTheNextKeyPressedAfterItsRowAndEscapeKeepsTheKeys) {
  MenuScene menu;
  OptionsPanel panel = optionsPanel(menu);
  engine::GameObject& dialog = menu.panel("Keys Dialog", &panel.options->gameObject().transform());
  dialog.setActive(false);
  auto& hint = menu.scene().createObject("Hint", &dialog.transform()).addComponent<engine::Text>();
  auto& select = menu.scene().createObject("Select", &dialog.transform()).addComponent<engine::Text>();
  panel.options->keysDialog = engine::Ref<engine::GameObject>(&dialog);
  panel.options->keysHint = engine::Ref<engine::Text>(&hint);
  // Only one row gets a text here. The first entry belongs to Select, as the checks below show.
  panel.options->keyTexts = {engine::Ref<engine::Text>(&select)};
  KeyEvents& keys = menu.runtime.addSystem(std::make_unique<KeyEvents>());

  panel.options->onCommand("KeysAsk");
  EXPECT_TRUE(dialog.activeSelf());
  EXPECT_FALSE(panel.navigation->enabled()) << "the panel's keys wait while the dialog is up";
  EXPECT_EQ(select.text, "Select: Return");
  keys.pending = {{engine::Key::Return, true}};  // the Return that presses the row, in this frame
  menu.run(1);
  // Return went down in the frame before and is still held while the row starts to wait. The next
  // frame must not take it, or choosing a row with the keyboard would at once assign Return.
  panel.options->onCommand("KeySelectButton");
  menu.run(1);
  EXPECT_EQ(select.text, "Select: press a key") << "the press that chose the row is no key for it";
  // Return goes up and G goes down in the same frame. The release must be passed over and the new
  // press taken.
  keys.pending = {{engine::Key::Return, false}, {engine::Key::G, true}};
  menu.run(1);
  EXPECT_EQ(select.text, "Select: Return + G");
  EXPECT_EQ(SavedData::addedKey("SelectButton"), "G");
  EXPECT_EQ(hint.text, "G saved for Select.");

  // This stays queued until the next frame, so G is let go while the row is already waiting. The
  // row goes on waiting, and the Escape one frame later is what ends it.
  keys.pending = {{engine::Key::G, false}};
  panel.options->onCommand("KeySelectButton");
  menu.run(1);
  // While a row waits, Escape means cancel. It is not offered as a key, so the saved G stays as it
  // was.
  keys.pending = {{engine::Key::Escape, true}};
  menu.run(1);
  EXPECT_EQ(select.text, "Select: Return + G") << "Escape keeps the keys";
  EXPECT_EQ(hint.text, "Kept as it was.");
  keys.pending = {{engine::Key::Escape, false}};
  menu.run(1);

  panel.options->onCommand("KeysReset");
  EXPECT_EQ(select.text, "Select: Return");
  // Closing hides the dialog and gives the panel its keys back, undoing both effects of KeysAsk.
  panel.options->onCommand("KeysClose");
  EXPECT_FALSE(dialog.activeSelf());
  EXPECT_TRUE(panel.navigation->enabled());
}

TEST(OptionsMenu, QualityStepsStopAtTheEndsAndNameTheLevel) {
  MenuScene menu({}, true);
  ASSERT_NE(menu.renderer, nullptr);
  OptionsPanel panel = optionsPanel(menu);
  engine::GraphicsDevice& device = menu.renderer->device();
  const auto& levels = engine::qualityLevels();
  // The test starts one below the highest level, so it needs at least two levels for that to be a
  // valid one.
  ASSERT_GE(levels.size(), 2u);
  const int highest = static_cast<int>(levels.size()) - 1;
  device.setQualityLevel(highest - 1);
  panel.options->onCommand("QualityNext");
  EXPECT_EQ(device.qualityLevel(), highest);
  EXPECT_EQ(panel.graphics->text, "Graphics: " + levels.back().name);
  panel.options->onCommand("QualityNext");
  EXPECT_EQ(device.qualityLevel(), highest);
  // Two presses more than the way down needs. With three levels, for example, highest is 2 and
  // four presses go 1, 0, 0, 0.
  for (int i = 0; i < highest + 2; ++i) panel.options->onCommand("QualityPrev");
  EXPECT_EQ(device.qualityLevel(), 0);
  EXPECT_EQ(panel.graphics->text, "Graphics: " + levels.front().name);
}

// Every key a player can have, set away from its default.
void fillEveryKey() {
  SavedData::setMode(keys::MODE_MULTI_PLAYER);
  SavedData::setPlayerName("Ann");
  SavedData::setAvatar("avatars_3");
  SavedData::setTotalScore(900);
  SavedData::setSelectedLevel(7);
  SavedData::setLevelManager(6);
  Qelt::Constants::setMaxLevel(5);
  SavedData::unlockBall("Ball 3");
  SavedData::setSelectedPlayer("Ball 3");
  Qelt::Constants::setAudioVolume(0.0f);
  SavedData::setGdpr(keys::GDPR_ANSWERED);
  SavedData::setGdprConsent(1);
  SavedData::writeHoleResult(2, 2, 12.5);
  // These three go into the store directly under their keys. A key newly added to the saved data
  // belongs in this function and also among the checks of the delete test, or its deletion goes
  // untested.
  savedStore().setInt(keys::LAST_SCENE, 4);
  savedStore().setInt(keys::TOTAL_WINS, 2);
  savedStore().setInt(keys::GOLF_X_AXIS, 1);
}

TEST(OptionsMenu, DeletingAsksFirstAndCancellingKeepsEverything) {
  MenuScene menu;
  OptionsPanel panel = optionsPanel(menu);
  menu.run(1);
  fillEveryKey();
  panel.options->onCommand("DeleteDataAsk");
  EXPECT_TRUE(panel.confirm->activeSelf());
  EXPECT_FALSE(panel.navigation->enabled()) << "the panel's keys wait while the question is open";
  // Asking alone deletes nothing; the score must still be there while the question is open.
  EXPECT_EQ(SavedData::totalScore(), 900);
  panel.options->onCommand("DeleteDataCancel");
  EXPECT_FALSE(panel.confirm->activeSelf());
  EXPECT_TRUE(panel.navigation->enabled());
  EXPECT_EQ(SavedData::totalScore(), 900);
  EXPECT_EQ(SavedData::playerName(), "Ann");

  // Here confirm is null. With nothing to show, DeleteDataAsk has to leave the data alone instead
  // of going straight on to the deletion.
  MenuScene bare;
  OptionsPanel unconfirmed = optionsPanel(bare, /*withConfirmation=*/false);
  fillEveryKey();
  unconfirmed.options->onCommand("DeleteDataAsk");
  EXPECT_EQ(SavedData::totalScore(), 900) << "no question, no deletion";
}

TEST(OptionsMenu, DeleteDataLeavesEveryReaderAtItsDefault) {
  MenuScene menu;
  OptionsPanel panel = optionsPanel(menu);
  engine::GameObject& musicLike = menu.scene().createObject("Source");
  auto& source = musicLike.addComponent<engine::AudioSource>();
  musicLike.addComponent<Qelt::AudioVolume>();
  menu.run(1);
  fillEveryKey();
  panel.options->onCommand("AudioToggle");  // volume 0 -> 1 -> back to 0 below
  panel.options->onCommand("AudioToggle");
  // fillEveryKey wrote the volume behind the panel's back. The two toggles go 0 to 1 to 0 and
  // leave the store as it was, but they bring the label and the source into line with it, so that
  // "Off" and silence are a true starting point.
  ASSERT_EQ(panel.audio->text, "Audio: Off");
  ASSERT_FLOAT_EQ(source.volume, 0.0f);
  int raised = 0;
  auto count = [&raised] { ++raised; };
  // Kept in a variable because unsubscribe below needs the same handler again.
  const auto handler = EventHandler<>::callable(count);
  OptionsMenu::onDataDeleted.subscribe(handler);

  panel.options->onCommand("DeleteDataAsk");
  panel.options->onCommand("DeleteData");
  // onDataDeleted belongs to the class and outlives this panel. A handler left in it would write
  // to raised after the test has ended.
  OptionsMenu::onDataDeleted.unsubscribe(handler);

  // Two commands were sent, but only the deletion raises the event; the question does not.
  EXPECT_EQ(raised, 1);
  EXPECT_FALSE(panel.confirm->activeSelf());
  EXPECT_TRUE(panel.navigation->enabled());
  EXPECT_EQ(SavedData::mode(), "SinglePlayer");
  EXPECT_TRUE(SavedData::isSinglePlayer());
  EXPECT_FALSE(SavedData::hasPlayerName());
  EXPECT_EQ(SavedData::avatar(), "avatars_0");
  EXPECT_EQ(SavedData::totalScore(), 0);
  EXPECT_EQ(SavedData::selectedLevel(), 1);
  EXPECT_EQ(SavedData::levelManager(), 1);
  EXPECT_EQ(Qelt::Constants::getMaxLevel(), 1);
  EXPECT_EQ(SavedData::selectedPlayer(), "Ball 1");
  EXPECT_FALSE(SavedData::isBallUnlocked("Ball 3"));
  EXPECT_FLOAT_EQ(Qelt::Constants::getAudioVolume(), 1.0f);
  EXPECT_FALSE(SavedData::consentAnswered()) << "the consent question comes back";
  EXPECT_EQ(SavedData::gdprConsent(), 0);
  EXPECT_EQ(SavedData::holeResult(2), "");
  EXPECT_EQ(Constants::getLastSceneIndex(), 1);
  EXPECT_EQ(SavedData::resultCounter(keys::TOTAL_WINS), 0);
  EXPECT_EQ(SavedData::golfXAxis(), 0);
  // What the panel shows follows the store: full volume, "On".
  EXPECT_EQ(panel.audio->text, "Audio: On");
  // No frame runs after the deletion, so the source is brought back to full volume by the deletion
  // itself.
  EXPECT_FLOAT_EQ(source.volume, 1.0f);
}

// --- the shop ---

struct ShopBallView {
  // What one ball in the shop consists of, as pointers into the scene. lock sits on the ball's own
  // object, together with toggle.
  BallLock* lock = nullptr;
  engine::Toggle* toggle = nullptr;
  engine::GameObject* lockIcon = nullptr;
  engine::GameObject* priceObject = nullptr;
  engine::Text* price = nullptr;
};

struct ShopPanel {
  Shop* shop = nullptr;
  std::vector<ShopBallView> balls;
};

// A shop with one entry per (name, price), laid out as the main menu scene does: the ball's
// object carries the toggle (not clickable) and the lock; the padlock and the price are children.
ShopPanel shopPanel(MenuScene& menu, const std::vector<std::pair<std::string, int>>& balls) {
  // The Shop wakes here, before any ball exists, and the balls are added under it afterwards.
  // Tests that look at the balls therefore run one frame first.
  ShopPanel panel;
  engine::GameObject& object = menu.panel("Shop");
  panel.shop = &object.addComponent<Shop>();
  for (const auto& [name, price] : balls) {
    ShopBallView view;
    // The object's name is the ball's name. The BallLock is given its icon, text and price below
    // but no name, so this is what ties it to the entry in the saved data.
    engine::GameObject& ball = menu.scene().createDormant(name, &object.transform());
    auto toggle = std::make_unique<engine::Toggle>();
    // Starts as not clickable, so a ball that shows as unlocked must have had its toggle switched
    // on by the shop's code.
    toggle->interactable = false;
    view.toggle = toggle.get();
    ball.attach(std::move(toggle), nullptr);
    engine::GameObject& icon = menu.scene().createDormant("Lock", &ball.transform());
    engine::GameObject& priceObject = menu.scene().createDormant("Price", &ball.transform());
    auto text = std::make_unique<engine::Text>();
    view.price = text.get();
    priceObject.attach(std::move(text), nullptr);
    auto lock = std::make_unique<BallLock>();
    lock->lockIcon = engine::Ref<engine::GameObject>(icon);
    // text refers to the object that is shown or hidden, while view.price keeps the Text component
    // on it so that the number can be checked.
    lock->text = engine::Ref<engine::GameObject>(priceObject);
    lock->price = price;
    view.lock = lock.get();
    // The lock is attached with its references and price already set, and the ball is woken only
    // after that, so it never runs half filled.
    ball.attach(std::move(lock), nullptr);
    menu.scene().bringToLife(ball);
    view.lockIcon = &icon;
    view.priceObject = &priceObject;
    // The toggle selects its ball, as the scene's call does.
    view.toggle->onValueChanged.addListener([shop = panel.shop, name = name](bool) { shop->SelectBall(name); });
    panel.balls.push_back(view);
  }
  return panel;
}

// Not the opposite of showsLocked: a ball caught halfway, with its padlock gone but its toggle
// still off, fails both. Tests should therefore ask for the look they expect and not negate the
// other one.
bool showsUnlocked(const ShopBallView& view) {
  return !view.lockIcon->activeSelf() && !view.priceObject->activeSelf() && view.toggle->interactable;
}
bool showsLocked(const ShopBallView& view, int price) {
  return view.lockIcon->activeSelf() && view.priceObject->activeSelf() && !view.toggle->interactable &&
         view.price->text == std::to_string(price);
}

TEST(Shop, TheFirstBallIsOwnedAndAKnownBallShowsUnlockedWithoutAPrice) {
  MenuScene menu;
  SavedData::unlockBall("Ball 3");  // bought in an earlier run
  ShopPanel panel = shopPanel(menu, {{"Ball 1", 0}, {"Ball 2", 200}, {"Ball 3", 500}});
  EXPECT_TRUE(SavedData::isBallUnlocked("Ball 1")) << "saved on creation";
  SavedData::deleteAll();  // a reset by a component created after the shop
  SavedData::unlockBall("Ball 3");
  menu.run(1);
  // The unlock saved for Ball 1 on creation was deleted just above, so this holds only if the
  // first frame counts the first ball as owned again.
  EXPECT_TRUE(showsUnlocked(panel.balls[0]));
  EXPECT_TRUE(showsLocked(panel.balls[1], 200));
  EXPECT_TRUE(showsUnlocked(panel.balls[2]));
  EXPECT_TRUE(panel.balls[0].toggle->isOn) << "the default ball shows selected";
  EXPECT_FALSE(panel.balls[2].toggle->isOn);
}

TEST(Shop, BuyingNeedsEnoughPointsAndChargesOnce) {
  // The negative price is the trap: 50 points are more than -100, so a bare comparison would sell
  // the ball and raise the score to 50 - (-100) = 150. It has to be refused with the score
  // untouched.
  const struct {
    const char* what;
    int points;
    int price;
    bool ownedBefore;
    bool unlocked;
    int pointsAfter;
  } cases[] = {
      {"exactly enough", 300, 300, false, true, 0},
      {"more than enough", 1000, 300, false, true, 700},
      {"one point short", 299, 300, false, false, 299},
      {"already owned", 1000, 300, true, true, 1000},
      {"a free ball", 0, 0, false, true, 0},
      {"a negative price", 50, -100, false, false, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MenuScene menu;
    SavedData::setTotalScore(c.points);
    if (c.ownedBefore) SavedData::unlockBall("Ball 2");
    ShopPanel panel = shopPanel(menu, {{"Ball 1", 0}, {"Ball 2", c.price}});
    menu.run(1);
    panel.balls[1].lock->Buy();
    EXPECT_EQ(SavedData::isBallUnlocked("Ball 2"), c.unlocked);
    EXPECT_EQ(SavedData::totalScore(), c.pointsAfter);
    // Checked right after Buy, without a frame in between, so the look must change along with the
    // purchase and stay locked after a refusal.
    EXPECT_EQ(showsUnlocked(panel.balls[1]), c.unlocked);
    EXPECT_EQ(SavedData::selectedPlayer(), "Ball 1") << "buying does not select";
    panel.balls[1].lock->Buy();  // a second press never charges again
    EXPECT_EQ(SavedData::totalScore(), c.pointsAfter);
  }
}

TEST(Shop, SelectingAnOwnedBallSavesItAndKeepsOneToggleOn) {
  MenuScene menu;
  SavedData::unlockBall("Ball 2");
  ShopPanel panel = shopPanel(menu, {{"Ball 1", 0}, {"Ball 2", 200}, {"Ball 3", 500}});
  menu.run(1);
  // The click takes the player's path: the toggle changes, its listener calls SelectBall with the
  // ball's name, and the shop saves the choice and turns the other toggle off.
  engine::UISystem::click(panel.balls[1].lock->gameObject());
  EXPECT_EQ(SavedData::selectedPlayer(), "Ball 2");
  EXPECT_FALSE(panel.balls[0].toggle->isOn);
  EXPECT_TRUE(panel.balls[1].toggle->isOn);
  // A second click on the selected ball keeps it selected.
  engine::UISystem::click(panel.balls[1].lock->gameObject());
  EXPECT_EQ(SavedData::selectedPlayer(), "Ball 2");
  EXPECT_TRUE(panel.balls[1].toggle->isOn);
  // A locked ball's toggle does not click, and a call naming it by code is refused.
  engine::UISystem::click(panel.balls[2].lock->gameObject());
  panel.shop->SelectBall("Ball 3");
  EXPECT_EQ(SavedData::selectedPlayer(), "Ball 2");
  EXPECT_FALSE(panel.balls[2].toggle->isOn);
}

TEST(Shop, DeletingAllSavedDataLocksEveryBallButTheFirstAgain) {
  MenuScene menu;
  SavedData::setTotalScore(1000);
  OptionsPanel options = optionsPanel(menu);
  ShopPanel panel = shopPanel(menu, {{"Ball 1", 0}, {"Ball 2", 200}, {"Ball 3", 500}});
  menu.run(1);
  panel.balls[1].lock->Buy();
  panel.balls[2].lock->Buy();
  panel.shop->SelectBall("Ball 3");
  // 1000 points less 200 and 500. This confirms that both purchases went through before the
  // deletion is tested.
  ASSERT_EQ(SavedData::totalScore(), 300);
  options.options->onCommand("DeleteDataAsk");
  options.options->onCommand("DeleteData");
  // No frame runs after the deletion, so the shop has to react to it directly: it saves the first
  // ball as owned again and redraws the locks and toggles.
  EXPECT_TRUE(SavedData::isBallUnlocked("Ball 1"));
  EXPECT_EQ(SavedData::selectedPlayer(), "Ball 1");
  EXPECT_TRUE(showsUnlocked(panel.balls[0]));
  EXPECT_TRUE(showsLocked(panel.balls[1], 200));
  EXPECT_TRUE(showsLocked(panel.balls[2], 500));
  EXPECT_TRUE(panel.balls[0].toggle->isOn);
  EXPECT_FALSE(panel.balls[2].toggle->isOn);
}

TEST(Shop, EveryBallOnSaleHasItsLocalTemplateWithTheFirstBallsPhysics) {
  // With exceptions off, a missing or broken file gives a discarded value. Callers must check
  // is_discarded before using the result, since physics reads it with at().
  auto readTemplate = [](std::string_view name) {
    std::ifstream file(std::string(PUTT_CONTENT_DIR) + "/resources/" + offlineBallTemplate(name) + ".json");
    return nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
  };
  // The parts of a ball that decide how it plays: the same in every ball, so that every hole's
  // input file plays the same with any of them.
  auto physics = [](const nlohmann::json& ball) {
    // Keyed by component type, so the order of the components in the file does not matter. A
    // missing tag or layer counts as an empty one.
    nlohmann::json parts = nlohmann::json::object();
    for (const auto& component : ball.at("components")) {
      const std::string type = component.at("type");
      if (type == "Rigidbody" || type == "SphereCollider" || type == "BallScript") parts[type] = component;
    }
    parts["tag"] = ball.value("tag", "");
    parts["layer"] = ball.value("layer", "");
    return parts;
  };
  const nlohmann::json first = readTemplate(BALLS[0].name);
  ASSERT_FALSE(first.is_discarded());
  std::set<std::string> looks;
  for (const ShopBall& ball : BALLS) {
    SCOPED_TRACE(std::string(ball.name));
    EXPECT_EQ(networkBallTemplate(ball.name), ball.name);
    const nlohmann::json local = readTemplate(ball.name);
    ASSERT_FALSE(local.is_discarded());
    // Whole components are compared, so any field that differs in one of the three, not only the
    // obvious ones like mass or radius, fails here.
    EXPECT_EQ(physics(local), physics(first));
    for (const auto& component : local.at("components"))
      if (component.at("type") == "MeshRenderer") looks.insert(component.at("color").dump());

    MenuScene menu(PUTT_CONTENT_DIR);
    // Set before the ball is created, so that its source can be checked as silent straight after
    // instantiate, with no frame run.
    Qelt::Constants::setAudioVolume(0.0f);
    engine::GameObject* copy = menu.runtime.instantiate(offlineBallTemplate(ball.name), {0, 0, 0}, {1, 0, 0, 0});
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->compareTag("Player"));
    // The sound checks apply to the balls after the first one only; the first is held to its tag
    // alone.
    if (ball.name != BALLS[0].name) {
      EXPECT_NE(copy->getComponent<Qelt::AudioVolume>(), nullptr);
      EXPECT_FLOAT_EQ(copy->getComponent<engine::AudioSource>()->volume, 0.0f) << "the ball's sounds follow the sound setting";
    }
  }
  // Equal colours fall together in the set, so two balls that share one leave it an entry short. A
  // ball without a MeshRenderer would do the same.
  EXPECT_EQ(looks.size(), BALLS.size()) << "every ball has its own colour";
}

}  // namespace
}  // namespace game::test
