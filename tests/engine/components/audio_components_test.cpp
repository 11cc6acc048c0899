// Audio sources in a scene: a long clip built in the background reaches its source, and
// plays if the source asked to play, or stays silent if it was stopped before it arrived.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/components/audio_components.h"
#include "engine/core/runtime.h"

namespace engine::test {
namespace {

AudioSource& sourceWith(Runtime& runtime, const std::string& clip) {
  GameObject& object = runtime.scene().createDormant("Speaker", nullptr);
  auto source = std::make_unique<AudioSource>();
  source->clip = clip;
  source->loop = true;
  AudioSource& added = *source;
  object.attach(std::move(source), nullptr);
  runtime.scene().bringToLife(object);
  return added;
}

// Frames until `done` holds (the background build takes a fraction of a second).
template <class Done>
bool framesUntil(Runtime& runtime, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    runtime.frame(1.0f / 60.0f);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(AudioSources, AClipBuiltInTheBackgroundPlaysOnceItArrives) {
  Runtime runtime;
  AudioSettings settings;
  settings.headless = true;
  AudioService& audio = runtime.addSystem(std::make_unique<AudioService>(
      settings, std::filesystem::path(), std::vector<std::string>{"synth:music_menu"}));
  AudioSource& music = sourceWith(runtime, "synth:music_menu");
  music.play();
  ASSERT_TRUE(framesUntil(runtime, [&] { return music.isPlaying(); }));
  ASSERT_NE(audio.audio().clip(music.id()), nullptr);
  EXPECT_EQ(audio.audio().clip(music.id())->name(), "music_menu");
}

TEST(AudioSources, AStopBeforeTheClipArrivesKeepsItSilent) {
  Runtime runtime;
  AudioSettings settings;
  settings.headless = true;
  AudioService& audio = runtime.addSystem(std::make_unique<AudioService>(
      settings, std::filesystem::path(), std::vector<std::string>{"synth:music_course"}));
  AudioSource& music = sourceWith(runtime, "synth:music_course");
  music.play();
  music.stop();
  ASSERT_TRUE(framesUntil(runtime, [&] { return audio.audio().clip(music.id()) != nullptr; }));
  runtime.frame(1.0f / 60.0f);
  EXPECT_FALSE(music.isPlaying());
}

}  // namespace
}  // namespace engine::test
