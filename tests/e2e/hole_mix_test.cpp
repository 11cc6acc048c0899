// A hole played from its replay in a headless session, with the audio layer mixing every frame
// offline: stroke, walls, the cup drop, the win, the score chime and the music together never
// push the mix past full scale, and the cup drop is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/app/game_session.h"
#include "engine/components/audio_components.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/store/store.h"
#include "game/ball/ball_script.h"
#include "game/online/network_manager.h"

namespace {

const std::filesystem::path CONTENT = PUTT_CONTENT_DIR;

struct MixCase {
  int scene;
  const char* input;
};

class HoleMix : public ::testing::TestWithParam<MixCase> {};

TEST_P(HoleMix, TheReplayMixesWithoutAClippedSampleAndTheCupDropSounds) {
  const MixCase c = GetParam();
  engine::AppOptions options;
  options.contentDir = CONTENT;
  options.headless = true;
  options.mixAudioWithoutDevice = true;  // render the mix offline, as a device would hear it
  std::string error;
  auto session = engine::GameSession::create(options, error);
  ASSERT_TRUE(session) << error;
  session->store().setString("Mode", "SinglePlayer");
  session->store().setInt("SelectedLevel", c.scene);
  engine::InputScript script;
  ASSERT_TRUE(engine::InputScript::load((CONTENT / "input" / c.input).string(), script, error)) << error;
  session->setScript(std::move(script));
  engine::LogCapture log;
  session->start(c.scene);
  engine::Runtime& runtime = session->runtime();
  engine::AudioService* audio = runtime.system<engine::AudioService>();
  ASSERT_NE(audio, nullptr);

  float loudest = 0.0f;
  bool won = false;
  bool cupDropHeard = false;
  double wonAt = 0.0;
  while (runtime.time().unscaledTime() < 80.0 && !(won && runtime.time().unscaledTime() > wonAt + 4.0)) {
    runtime.frame(0.0166667f);  // the frame time the replays were found with
    loudest = std::max(loudest, audio->audio().lastMixPeak());
    auto* manager = runtime.scene().findObjectOfType<game::NetworkManager>();
    game::BallScript* ball = manager ? manager->placedBall() : nullptr;
    if (!won && ball && ball->hasWon()) {
      won = true;
      wonAt = runtime.time().unscaledTime();
    }
    if (won) {
      if (engine::GameObject* cup = runtime.scene().findWithTag("Hole"))
        for (auto* source : cup->getComponentsInChildren<engine::AudioSource>())
          cupDropHeard = cupDropHeard || source->isPlaying();
    }
  }
  ASSERT_TRUE(won) << c.input << " did not end in the cup";
  EXPECT_TRUE(cupDropHeard);
  EXPECT_GT(loudest, 0.2f) << "the hole was heard at all";
  EXPECT_LE(loudest, 1.0f);
  EXPECT_EQ(audio->audio().clippedSamples(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Holes, HoleMix,
                         ::testing::Values(MixCase{2, "hole_01.txt"}, MixCase{13, "hole_12.txt"},
                                           MixCase{24, "hole_23.txt"}),
                         [](const ::testing::TestParamInfo<MixCase>& param) {
                           return "Hole" + std::to_string(param.param.scene - 1);
                         });

}  // namespace
