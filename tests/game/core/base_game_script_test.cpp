// The round-end component (game time held until the start, the grey view, the end's clip and
// light) and the scene's time scale.
#include "game/core/base_game_script.h"
#include "game/core/time_scale.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/components/audio_components.h"
#include "engine/components/physics_components.h"
#include "engine/components/physics_system.h"
#include "engine/components/render_components.h"
#include "engine/core/scene_file.h"
#include "engine/ui/legacy.h"
#include "game/core/hubs.h"
#include "tests/game/support/hole_scene.h"

namespace game {
namespace {

using test::HoleScene;

// The camera and its object belong to the scene, so the returned reference must not be used after
// the scene is gone.
engine::Camera& mainCamera(engine::Scene& scene, const std::string& name = "Main Camera") {
  engine::GameObject& object = scene.createObject(name);
  object.setTag("MainCamera");
  return object.addComponent<engine::Camera>();
}

// Matches on the shader and returns the first hit. Null means the camera has no grey view at all,
// which tests must keep apart from a view that is there but switched off. The pointer leads into
// the camera's own list, so the tests look it up again after each step instead of keeping it.
const engine::PostEffect* grey(const engine::Camera& camera) {
  for (const engine::PostEffect& effect : camera.postEffects())
    if (effect.shader() == engine::PostEffect::GRAYSCALE_SHADER) return &effect;
  return nullptr;
}

TEST(BaseGameScript, CreatedAfterTheHoleControllerHoldsGameTimeUntilTheGameStarts) {
  HoleScene hole;
  hole.game();
  EXPECT_EQ(hole.runtime.time().timeScale(), 1.0f) << "the hole controller runs time on creation";
  // Order matters here: the hole controller has already set the scale to 1, so the 0 read next can
  // only come from creating this component.
  auto& round = hole.scene().createObject("Round").addComponent<BaseGameScript>();
  EXPECT_EQ(hole.runtime.time().timeScale(), 0.0f);
  EXPECT_EQ(hole.runtime.time().targetFrameRate(), 60);

  // Ten frames give 0.2 s at the end of this test, so a frame is 0.02 s and these thirty make 0.6
  // s of real time, above the 0.5 asked for below.
  hole.run(30);
  EXPECT_EQ(hole.runtime.time().time(), 0.0) << "no game time passes before the start";
  EXPECT_GT(hole.runtime.time().unscaledTime(), 0.5);
  EXPECT_FALSE(round.m_started);

  BaseGameManager::startGame();
  EXPECT_TRUE(round.m_started);
  EXPECT_EQ(hole.runtime.time().timeScale(), 1.0f);
  hole.run(10);
  EXPECT_NEAR(hole.runtime.time().time(), 0.2, 1e-6);
}

TEST(BaseGameScript, TheComponentCreatedLaterDecidesTheTimeScale) {
  HoleScene hole;
  hole.scene().createObject("Round").addComponent<BaseGameScript>().framerate = 30;
  // The reverse order of the test above: the round component has stopped time first, and creating
  // the hole controller sets it running again.
  hole.game();
  EXPECT_EQ(hole.runtime.time().timeScale(), 1.0f) << "the hole controller came later";
}

TEST(BaseGameScript, SceneSetFrameRateIsTheTarget) {
  HoleScene hole;
  // The object stays dormant while the component is attached, so framerate is already 30 when
  // bringToLife creates it. With addComponent the target would be set from the default of 60
  // before the test could assign anything.
  engine::GameObject& object = hole.scene().createDormant("Round", nullptr);
  auto round = std::make_unique<BaseGameScript>();
  round->framerate = 30;
  object.attach(std::move(round), nullptr);
  hole.scene().bringToLife(object);
  EXPECT_EQ(hole.runtime.time().targetFrameRate(), 30);
}

TEST(BaseGameScript, GreyViewOnBeforeTheStartOffAfterItOnAgainAtTheEnd) {
  for (const bool disableOnStart : {true, false}) {
    SCOPED_TRACE(disableOnStart ? "switched off at the start" : "kept at the start");
    HoleScene hole;
    engine::Camera& camera = mainCamera(hole.scene());
    auto& round = hole.scene().createObject("Round").addComponent<BaseGameScript>();
    // Setting this after creation is soon enough, unlike framerate, because it only matters once
    // the game starts.
    round.wantToDisableGrayScaleOnStart = disableOnStart;
    EXPECT_EQ(grey(camera), nullptr) << "added before the first frame, not on creation";
    hole.run(1);
    ASSERT_NE(grey(camera), nullptr);
    EXPECT_TRUE(grey(camera)->enabled());
    EXPECT_EQ(round.grayScale(), grey(camera));

    BaseGameManager::startGame();
    EXPECT_EQ(grey(camera)->enabled(), !disableOnStart);
    // With the view kept at the start it is still on here, so the end has to switch it on
    // outright; a toggle would pass the first case and fail the second.
    BaseGameManager::gameover(true);
    EXPECT_TRUE(grey(camera)->enabled());
  }
}

TEST(BaseGameScript, UsesAGreyViewTheSceneAlreadyHasOnAnyCamera) {
  HoleScene hole;
  engine::Camera& main = mainCamera(hole.scene());
  engine::Camera& other = hole.scene().createObject("Overlay Camera").addComponent<engine::Camera>();
  // Switched off beforehand so that a reused view can be told from a newly added one, which comes
  // up enabled as the test above shows.
  other.postEffect(engine::PostEffect::GRAYSCALE_SHADER).setEnabled(false);
  auto& round = hole.scene().createObject("Round").addComponent<BaseGameScript>();
  hole.run(1);
  EXPECT_EQ(grey(main), nullptr) << "no second grey view";
  EXPECT_EQ(round.grayScale(), grey(other));
  EXPECT_FALSE(grey(other)->enabled()) << "a found view is left as the scene set it";
  // Ends the round in defeat and without a start, so the grey view at the end depends neither on a
  // victory nor on the game having started.
  BaseGameManager::gameover(false);
  EXPECT_TRUE(grey(other)->enabled());
}

TEST(BaseGameScript, WithoutACameraTheGreyViewStepsAreSkipped) {
  HoleScene hole;
  auto& round = hole.scene().createObject("Round").addComponent<BaseGameScript>();
  hole.run(1);
  EXPECT_EQ(round.grayScale(), nullptr);
  BaseGameManager::startGame();
  // The grey view is still null at both calls, so start and end must each get past it and do the
  // rest of their work: time runs at 1 and the round is marked as over.
  BaseGameManager::gameover(true);
  EXPECT_TRUE(round.m_gameover);
  EXPECT_EQ(hole.runtime.time().timeScale(), 1.0f);
}

TEST(BaseGameScript, GameOverPlaysTheClipAndSetsTheFirstLightsIntensity) {
  // The two "never" rows give the clip to the other outcome and expect 0 plays, so mixing up the
  // two clip fields would fail there.
  struct Case {
    const char* what;
    bool victory;
    bool withLight;
    std::string victoryClip, defeatClip;
    int plays;
    // Not read when withLight is false, so the 0 in the last row is only a filler.
    float intensity;  // of the first light afterwards
  };
  const std::vector<Case> cases = {
      {"defeat plays the defeat clip", false, true, "", "synth:failed_hole", 1, 0.3f},
      {"defeat never plays the victory clip", false, true, "synth:win", "", 0, 0.3f},
      {"victory plays the victory clip", true, true, "synth:win", "", 1, 1.7f},
      {"victory never plays the defeat clip", true, true, "", "synth:failed_hole", 0, 1.7f},
      {"defeat without a light: only the clip", false, false, "", "synth:failed_hole", 1, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HoleScene hole;
    engine::AudioSettings settings;
    settings.headless = true;
    auto& audio = hole.runtime.addSystem(std::make_unique<engine::AudioService>(settings, ""));
    engine::Light* first = nullptr;
    engine::Light* second = nullptr;
    if (c.withLight) {
      first = &hole.scene().createObject("Sun").addComponent<engine::Light>();
      second = &hole.scene().createObject("Fill").addComponent<engine::Light>();
      // Differs from both 0.3 and 1.7, so writing either outcome's intensity to this light as well
      // would show.
      second->intensity = 0.8f;
    }
    engine::GameObject& object = hole.scene().createObject("Round");
    // Shares the object with the round component, and its id is the one whose plays are counted
    // below.
    auto& source = object.addComponent<engine::AudioSource>();
    auto& round = object.addComponent<BaseGameScript>();
    round.victoryLightIntensity = 1.7f;
    round.deafeatLightIntensity = 0.3f;
    round.onVictoryAC = c.victoryClip;
    round.onDefeatAC = c.defeatClip;
    // A separate object with no link to the round: hiding it means the end looks through the scene
    // for legacy texts, and it deactivates the whole object, not just the text component.
    engine::GameObject& clock = hole.scene().createObject("Clock");
    clock.addComponent<engine::LegacyText>().text = "0:30";
    hole.run(1);
    BaseGameManager::startGame();

    BaseGameManager::gameover(c.victory);
    EXPECT_TRUE(round.m_gameover);
    EXPECT_EQ(round.m_victory, c.victory);
    EXPECT_EQ(audio.audio().playCount(source.id()), c.plays);
    if (c.withLight) {
      EXPECT_FLOAT_EQ(first->intensity, c.intensity);
      EXPECT_FLOAT_EQ(second->intensity, 0.8f) << "only the first light";
    }
    EXPECT_FALSE(clock.activeSelf()) << "legacy screen texts are hidden at the end";
  }
}

// A derived round-end component: its overrides are what the hub calls, and its own start
// hook runs once the grey view is in place.
class CountingRoundEnd : public BaseGameScript {
 public:
  int starts = 0;
  int myStarts = 0;
  // Recorded inside the hook, because a check after the run could not tell whether the view was
  // there before the hook or came later.
  bool greyReadyAtMyStart = false;
  void myStart() override {
    ++myStarts;
    greyReadyAtMyStart = grayScale() != nullptr;
  }
  // The base call has to stay: without it m_started would remain false and the test below would
  // fail.
  void onGameStart() override {
    ++starts;
    BaseGameScript::onGameStart();
  }
};

TEST(BaseGameScript, DerivedOverridesAreWhatTheHubCalls) {
  HoleScene hole;
  mainCamera(hole.scene());
  auto& round = hole.scene().createObject("Round").addComponent<CountingRoundEnd>();
  // Three frames, so that a start hook run on every frame would count 3 instead of 1.
  hole.run(3);
  EXPECT_EQ(round.myStarts, 1);
  EXPECT_TRUE(round.greyReadyAtMyStart);
  BaseGameManager::startGame();
  EXPECT_EQ(round.starts, 1);
  EXPECT_TRUE(round.m_started);

  // Disabling takes the component off the start list, so the second start below must leave the
  // count at 1.
  round.setEnabled(false);
  BaseGameManager::startGame();
  EXPECT_EQ(round.starts, 1) << "unsubscribed while disabled";
}

TEST(BaseGameScript, LeavingBeforeTheStartDoesNotTakeStoppedTimeAlong) {
  {
    HoleScene hole;
    engine::GameObject& object = hole.scene().createObject("Round");
    object.addComponent<BaseGameScript>();
    hole.run(2);
    EXPECT_EQ(hole.runtime.time().timeScale(), 0.0f);
    // Destroyed while time is still held. The component has to put the scale back to 1 as it goes,
    // or the scene would stay frozen with nothing left to release it.
    hole.scene().destroy(object);
    hole.run(1);
    EXPECT_EQ(hole.runtime.time().timeScale(), 1.0f);
  }
  {
    // After the start the time scale belongs to whoever set it last (here, a pause).
    HoleScene hole;
    engine::GameObject& object = hole.scene().createObject("Round");
    object.addComponent<BaseGameScript>();
    hole.run(1);
    BaseGameManager::startGame();
    // The scale is 0 when the object goes, just as in the first block, yet here it must stay 0.
    // What decides is whether the game has started, not the current scale.
    GameConfig::setPaused(true);
    hole.scene().destroy(object);
    hole.run(1);
    EXPECT_EQ(hole.runtime.time().timeScale(), 0.0f);
  }
}

// How far a body falls (its speed) and how far a clock runs after one second of real time.
struct Motion {
  // Positive downwards: oneSecond negates the vertical velocity.
  float fallSpeed;
  double gameTime;
};

// No value means no TimeScale component at all, which gives the untouched baseline rather than a
// scale of 1 set by the component.
Motion oneSecond(std::optional<float> scale) {
  engine::Runtime runtime;
  runtime.addSystem(std::make_unique<engine::PhysicsSystem>());
  if (scale) {
    // Scene-set values arrive before creation: built the way a scene file does it.
    engine::GameObject& object = runtime.scene().createDormant("Time", nullptr);
    auto component = std::make_unique<TimeScale>();
    component->timeScale = *scale;
    object.attach(std::move(component), nullptr);
    runtime.scene().bringToLife(object);
  }
  engine::GameObject& ball = runtime.scene().createObject("Falling");
  ball.addComponent<engine::SphereCollider>();
  auto& body = ball.addComponent<engine::Rigidbody>();
  // 50 frames of 0.02 s are one second of real time, so the clock should show 1.0 unscaled and 0.5
  // at half speed.
  for (int i = 0; i < 50; ++i) runtime.frame(0.02f);
  return {-body.velocity().y, runtime.time().time()};
}

TEST(TimeScale, HalfSpeedHalvesGameTimeDrivenMotion) {
  const Motion normal = oneSecond(std::nullopt);
  const Motion half = oneSecond(0.5f);
  // Guards the comparison below: if nothing fell, both speeds would be 0 and half of 0 would
  // match.
  ASSERT_GT(normal.fallSpeed, 1.0f);
  // Speed from rest grows in proportion to time, so half the time gives half the speed; the
  // distance fallen would not halve. The tolerance is 3% of the normal speed: for a normal speed
  // of 10, the half run must lie within 0.3 of 5.
  EXPECT_NEAR(half.fallSpeed, normal.fallSpeed * 0.5f, normal.fallSpeed * 0.03f);
  EXPECT_NEAR(half.gameTime, 0.5, 1e-6);
  EXPECT_NEAR(normal.gameTime, 1.0, 1e-6);
}

TEST(TimeScale, NegativeScaleStopsTimeInsteadOfReversingIt) {
  engine::Runtime runtime;
  engine::GameObject& object = runtime.scene().createDormant("Time", nullptr);
  auto component = std::make_unique<TimeScale>();
  // Taken as it stands, this scale would move the clock to -0.2 in the 0.1 s frame below; held at
  // 0, the clock stays at exactly 0.
  component->timeScale = -2.0f;
  object.attach(std::move(component), nullptr);
  runtime.scene().bringToLife(object);
  runtime.frame(0.1f);
  EXPECT_EQ(runtime.time().timeScale(), 0.0f);
  EXPECT_EQ(runtime.time().time(), 0.0);
}

TEST(RoundEndRegistry, SceneFilesSetEveryField) {
  engine::Runtime runtime;
  const auto document = std::make_shared<const nlohmann::json>(nlohmann::json::parse(R"({
    "objects": [
      {"name": "Round", "components": [
        {"type": "AudioSource"},
        {"type": "BaseGameScript", "deafeatLightIntensity": 0.4, "victoryLightIntensity": 1.3,
         "onDefeatAC": "synth:failed_hole", "onVictoryAC": "synth:win", "framerate": 50,
         "wantToDisableGrayScaleOnStart": false}]},
      {"name": "Time", "components": [{"type": "TimeScale", "timeScale": 0.75}]}
    ]})"));
  // No frame is run after loading, so the checks see what loading and creation alone have done.
  // The frame rate of 50 also differs from the default of 60, so a value that arrived too late
  // would show.
  engine::SceneFile::load(runtime.scene(), document, "round.json");
  auto* round = runtime.scene().find("Round")->getComponent<BaseGameScript>();
  ASSERT_NE(round, nullptr);
  EXPECT_FLOAT_EQ(round->deafeatLightIntensity, 0.4f);
  EXPECT_FLOAT_EQ(round->victoryLightIntensity, 1.3f);
  EXPECT_EQ(round->onDefeatAC, "synth:failed_hole");
  EXPECT_EQ(round->onVictoryAC, "synth:win");
  EXPECT_FALSE(round->wantToDisableGrayScaleOnStart);
  EXPECT_EQ(runtime.time().targetFrameRate(), 50);
  // Round comes first in the document and stops time on creation, then Time sets 0.75. Swapping
  // the two objects would leave the scale at 0.
  EXPECT_FLOAT_EQ(runtime.time().timeScale(), 0.75f) << "the time scale, created later, decides";
}

}  // namespace
}  // namespace game
