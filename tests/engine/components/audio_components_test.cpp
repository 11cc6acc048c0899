// Audio sources in a scene: a long clip built in the background reaches its source, and
// plays if the source asked to play, or stays silent if it was stopped before it arrived.
// Synthesised clips are built once per process and shared by every runtime's audio.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/components/audio_components.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"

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

TEST(AudioSources, SynthesisedClipsAreSharedBetweenRuntimesAndByRate) {
  AudioSettings settings;
  settings.headless = true;
  AudioClipPtr first;
  {
    Runtime runtime;
    auto& audio = runtime.addSystem(std::make_unique<AudioService>(settings, std::filesystem::path()));
    first = audio.clip("synth:click");
  }
  ASSERT_NE(first, nullptr);
  Runtime runtime;
  auto& audio = runtime.addSystem(std::make_unique<AudioService>(settings, std::filesystem::path()));
  EXPECT_EQ(audio.clip("synth:click"), first);  // the same samples, not built again

  AudioSettings other = settings;
  other.sampleRate = 44100;
  Runtime elsewhere;
  auto& slower = elsewhere.addSystem(std::make_unique<AudioService>(other, std::filesystem::path()));
  const AudioClipPtr atOtherRate = slower.clip("synth:click");
  ASSERT_NE(atOtherRate, nullptr);
  EXPECT_EQ(atOtherRate->sampleRate(), 44100);
  EXPECT_EQ(first->sampleRate(), 48000);
}

TEST(AudioSources, ABackgroundBuildAndADirectRequestGetOneClip) {
  // The loop is asked for from the main thread while a worker may still be building it.
  Runtime runtime;
  AudioSettings settings;
  settings.headless = true;
  settings.sampleRate = 22050;  // a rate no other test asks for, so the build happens here
  auto& audio = runtime.addSystem(std::make_unique<AudioService>(
      settings, std::filesystem::path(), std::vector<std::string>{"synth:music_menu"}));
  const AudioClipPtr direct = sharedSynthClip("music_menu", 22050);
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(audio.clip("synth:music_menu"), direct);
}

TEST(AudioSources, AnUnknownSynthesisedClipIsLoggedOnceAndPlaysNothing) {
  LogCapture log;
  Runtime runtime;
  AudioSettings settings;
  settings.headless = true;
  auto& audio = runtime.addSystem(std::make_unique<AudioService>(settings, std::filesystem::path()));
  EXPECT_EQ(audio.clip("synth:no_such_sound"), nullptr);
  EXPECT_EQ(audio.clip("synth:no_such_sound"), nullptr);
  EXPECT_EQ(log.count("audio clip \"synth:no_such_sound\": the synthesiser has no clip named \"no_such_sound\""), 1);
}

}  // namespace
}  // namespace engine::test
