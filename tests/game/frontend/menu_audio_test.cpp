// Click sounds, the two volume components and the music player that runs across scene loads.
#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "game/frontend/audio_volume.h"
#include "game/frontend/click_events.h"
#include "game/frontend/music.h"
#include "game/frontend/options_menu.h"
#include "game/core/qelt_constants.h"
#include "tests/game/frontend/menu_fixture.h"
#include "tests/game/support/hole_scene.h"

namespace game::test {
namespace {

TEST(ClickEvents, EveryActiveButtonOfThePanelGetsASoundThatFollowsTheSoundToggle) {
  MenuScene menu;
  engine::GameObject& panel = menu.panel("Options");
  engine::Button& audioButton = menu.button("Audio", panel);
  // The row puts one button a level deeper, so the search has to go through all descendants, not
  // just the panel's direct children.
  engine::GameObject& row = menu.panel("Row", &panel.transform());
  engine::Button& nested = menu.button("Quality", row);
  engine::Button& hidden = menu.button("Hidden", panel);
  // Deactivated before ClickEvents collects its buttons in the first frame, so this button is
  // passed over.
  hidden.gameObject().setActive(false);
  auto& options = panel.addComponent<OptionsMenu>();
  // The audio button switches the sound off and on through its own click, so the test drives the
  // toggle the way a player does.
  audioButton.onClick.addListener([&] { options.onCommand("AudioToggle"); });
  auto& clicks = panel.addComponent<ClickEvents>();
  // The clip name is set before the first frame, which is when each button found gets its source,
  // volume and click components.
  clicks.ac = "synth:click";
  menu.run(1);

  ASSERT_EQ(clicks.m_buttons.size(), 2u);
  for (engine::Button* button : {&audioButton, &nested}) {
    engine::GameObject& object = button->gameObject();
    ASSERT_NE(object.getComponent<ClickEvent>(), nullptr) << object.name();
    ASSERT_NE(object.getComponent<Qelt::AudioVolume>(), nullptr) << object.name();
    auto* source = object.getComponent<engine::AudioSource>();
    ASSERT_NE(source, nullptr) << object.name();
    EXPECT_EQ(source->clip, "synth:click");
  }
  EXPECT_EQ(hidden.gameObject().getComponent<ClickEvent>(), nullptr) << "inactive buttons are left out";

  // The other button's source is the one watched, which shows that the toggle reaches sources
  // besides that of the button clicked.
  engine::AudioSource& sound = *nested.gameObject().getComponent<engine::AudioSource>();
  engine::LogCapture log;
  engine::UISystem::click(nested.gameObject());
  EXPECT_EQ(log.count("ClickEvent"), 1);
  EXPECT_TRUE(sound.isPlaying());
  EXPECT_FLOAT_EQ(menu.audio().effectiveVolume(sound.id()), 1.0f);

  // The new volume has to be on the source straight after the click, with no frame in between; the
  // second click brings it back from 0 to 1.
  engine::UISystem::click(audioButton.gameObject());  // sound off
  EXPECT_FLOAT_EQ(Qelt::Constants::getAudioVolume(), 0.0f);
  EXPECT_FLOAT_EQ(sound.volume, 0.0f);
  engine::UISystem::click(audioButton.gameObject());  // sound on
  EXPECT_FLOAT_EQ(sound.volume, 1.0f);
}

TEST(ClickEvents, AButtonThatHidesItsPanelStillSoundsOnce) {
  MenuScene menu;
  engine::GameObject& panel = menu.panel("Dialog");
  engine::Button& answer = menu.button("Cancel", panel);
  // The click that should sound also deactivates the panel the button sits in. The sound must
  // start anyway and outlive the hiding.
  answer.onClick.addListener([&] { panel.setActive(false); });
  engine::Button& plain = menu.button("Other", panel);
  // A button that is not interactable skips its own action, but the click sound does not depend on
  // that.
  plain.interactable = false;
  panel.addComponent<ClickEvents>().ac = "synth:click";
  menu.run(1);
  engine::LogCapture log;
  engine::UISystem::click(plain.gameObject());
  EXPECT_EQ(log.count("ClickEvent"), 1) << "a click on a button that does not act still sounds";
  engine::UISystem::click(answer.gameObject());
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_EQ(log.count("ClickEvent"), 2);
  auto& sound = *answer.gameObject().getComponent<engine::AudioSource>();
  EXPECT_TRUE(sound.isPlaying());
  // One click gives one play: the hiding must neither swallow the sound nor start it a second
  // time.
  EXPECT_EQ(menu.audio().playCount(sound.id()), 1);
  // A further frame runs with the panel inactive, so a sound stopped late would be noticed too.
  menu.run(1);
  EXPECT_TRUE(sound.isPlaying()) << "not cut by the hiding";
}

TEST(VolumeComponents, ScaleTheSourceBySavedVolume) {
  const struct {
    float saved;
    float sourceVolume;  // the Qelt component's source at creation
    float scalar;        // AudioVolume.volScalar
  } cases[] = {{1.0f, 0.5f, 0.3f}, {0.0f, 0.5f, 0.3f}, {0.4f, 1.0f, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE("saved " + std::to_string(c.saved));
    MenuScene menu;
    // Saved before the components are added, because both apply the saved volume as soon as they
    // are created.
    Qelt::Constants::setAudioVolume(c.saved);
    engine::GameObject& a = menu.scene().createObject("Qelt source");
    // The source and its volume must be there before Qelt::AudioVolume is added, which records
    // that volume as m_initalVol. Set later, it would not be part of the product.
    a.addComponent<engine::AudioSource>().volume = c.sourceVolume;
    auto& qelt = a.addComponent<Qelt::AudioVolume>();
    engine::GameObject& b = menu.scene().createObject("Scaled source");
    auto& source = b.addComponent<engine::AudioSource>();
    auto& scaled = b.addComponent<AudioVolume>();
    EXPECT_FLOAT_EQ(qelt.m_initalVol, c.sourceVolume);
    EXPECT_FLOAT_EQ(a.getComponent<engine::AudioSource>()->volume, c.saved * c.sourceVolume);
    EXPECT_FLOAT_EQ(source.volume, c.saved * 1.0f) << "volScalar applies from the next set-up";
    // At creation the scalar was still 1, so the source held the saved volume alone. The change is
    // picked up in the next frame.
    scaled.volScalar = c.scalar;
    menu.run(1);
    EXPECT_FLOAT_EQ(source.volume, c.saved * c.scalar);
  }
}

TEST(VolumeComponents, AToggleReachesEachKindWhenItsRulesSay) {
  MenuScene menu;
  auto& options = menu.scene().createObject("Options").addComponent<OptionsMenu>();
  engine::GameObject& qeltObject = menu.scene().createObject("Qelt");
  auto& qeltSource = qeltObject.addComponent<engine::AudioSource>();
  qeltObject.addComponent<Qelt::AudioVolume>();
  engine::GameObject& following = menu.scene().createObject("Following");
  auto& followingSource = following.addComponent<engine::AudioSource>();
  following.addComponent<AudioVolume>();
  engine::GameObject& fixed = menu.scene().createObject("Fixed");
  auto& fixedSource = fixed.addComponent<engine::AudioSource>();
  // With useUpdate off the component applies the saved volume when it is set up and does not
  // follow it afterwards.
  fixed.addComponent<AudioVolume>().useUpdate = false;
  menu.scene().createObject("Silent").addComponent<Qelt::AudioVolume>();  // no source: skipped
  // Lets the first set-up finish at full volume, so that a change seen later comes from the
  // toggle.
  menu.run(1);

  // Qelt::AudioVolume is updated by the toggle itself, while the other class reads the saved
  // volume in its own frame update. That is why one source is silent at once and the other a frame
  // later.
  options.onCommand("AudioToggle");
  EXPECT_FLOAT_EQ(qeltSource.volume, 0.0f) << "at once";
  EXPECT_FLOAT_EQ(followingSource.volume, 1.0f) << "not before the next frame";
  menu.run(1);
  EXPECT_FLOAT_EQ(followingSource.volume, 0.0f);
  EXPECT_FLOAT_EQ(fixedSource.volume, 1.0f) << "without useUpdate until it is created again";
}

// Music: a content folder with scenes whose music components name a clip.
std::string musicScene(const std::string& type, const std::string& clip) {
  // The type decides which of the two music classes the scene file creates: "Qelt.Music" is the
  // one used in the scenes below.
  return R"({ "objects": [ { "name": "Music Box", "components": [ { "type": ")" + type +
         R"(", "musicClip": ")" + clip + R"(" } ] } ] })";
}

TEST(Music, RunsOnAcrossScenesWithTheSameClipAndRestartsOnAnother) {
  // Declared before the menu so that it is destroyed after it: the folder outlasts the runtime
  // that reads from it.
  TempContent content;
  // The order of this list gives the scene numbers used below: a is 0, b is 1, c is 2 and d is 3.
  content.write("build.json", R"({ "scenes": ["scenes/a.json", "scenes/b.json", "scenes/c.json", "scenes/d.json"] })");
  content.write("scenes/a.json", musicScene("Qelt.Music", "synth:music_menu"));
  content.write("scenes/b.json", musicScene("Qelt.Music", "synth:music_menu"));
  content.write("scenes/c.json", musicScene("Qelt.Music", "synth:music_course"));
  content.write("scenes/d.json", R"({ "objects": [] })");
  MenuScene menu(content.dir());
  menu.runtime.loadBuildList();
  // Loads at once, so the player can be checked without a frame. The loadScene calls further down
  // take effect in the run that follows them.
  menu.runtime.loadSceneNow(0);

  engine::GameObject* player = Qelt::Music::player();
  ASSERT_NE(player, nullptr);
  engine::AudioSource* source = Qelt::Music::playerSource();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->clip, "synth:music_menu");
  EXPECT_TRUE(source->isPlaying());
  EXPECT_TRUE(menu.audio().loop(source->id()));
  EXPECT_NE(player->getComponent<Qelt::AudioVolume>(), nullptr);
  menu.run(100);  // 1 s
  // The play position is kept to tell going on from starting again: a restart in the next scene
  // would put it near 0, below this value.
  const double before = menu.audio().time(source->id());
  EXPECT_NEAR(before, 1.0, 0.05);

  menu.runtime.loadScene(1);
  menu.run(1);
  ASSERT_EQ(Qelt::Music::player(), player) << "the same player lives on";
  EXPECT_GT(menu.audio().time(source->id()), before) << "same clip: no restart";

  // Scene d comes between two scenes with music to show that the player does not depend on the
  // scene that made it.
  menu.runtime.loadScene(3);  // no music component: the music plays on
  menu.run(10);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->clip, "synth:music_menu");

  menu.runtime.loadScene(2);
  menu.run(1);
  // A new clip is put on the existing source; the player is not rebuilt, so the pointer taken at
  // the start is still good.
  ASSERT_EQ(Qelt::Music::playerSource(), source);
  EXPECT_EQ(source->clip, "synth:music_course");
  EXPECT_TRUE(source->isPlaying());
  // One frame is 10 ms here, as 100 of them make the second above, so a clip started afresh is
  // well under 0.05 s.
  EXPECT_LT(menu.audio().time(source->id()), 0.05) << "another clip starts from its beginning";

  int players = 0;
  // Four scenes have been loaded, three of them with a music component, and there must still be a
  // single player among the root objects.
  for (engine::GameObject* root : menu.scene().rootObjects()) players += root->name() == "Music" ? 1 : 0;
  EXPECT_EQ(players, 1);
  EXPECT_EQ(Music::player(), nullptr) << "the other music class keeps its own player";
}

TEST(Music, EachClassKeepsItsOwnPlayerAndAGoneRuntimeLeavesNone) {
  {
    // The inner scope ends the runtime before the last two checks.
    MenuScene menu;
    auto& qelt = menu.scene().createObject("A").addComponent<Qelt::Music>();
    (void)qelt;
    ASSERT_NE(Qelt::Music::player(), nullptr);
    // This object is built dormant because Music starts its clip when it wakes, so musicClip has
    // to be set before bringToLife.
    engine::GameObject& b = menu.scene().createDormant("B", nullptr);
    auto music = std::make_unique<Music>();
    music->musicClip = "synth:music_course";
    b.attach(std::move(music), nullptr);
    menu.scene().bringToLife(b);
    ASSERT_NE(Music::player(), nullptr);
    // Each class finds its player through its own static access, and each player carries the
    // volume component of its own family, so the two must not share an object.
    EXPECT_NE(Music::player(), Qelt::Music::player());
    EXPECT_NE(Music::player()->getComponent<AudioVolume>(), nullptr);
    EXPECT_EQ(Music::playerSource()->clip, "synth:music_course");
  }
  // The static access outlives the runtime, so it has to give null now and not a pointer to the
  // destroyed player; otherwise the next runtime would start from a dead object.
  EXPECT_EQ(Qelt::Music::player(), nullptr);
  EXPECT_EQ(Music::player(), nullptr);
}

}  // namespace
}  // namespace game::test
