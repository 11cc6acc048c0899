// AudioSystem over a real SDL_mixer device (SDL's dummy driver here): plays end when the device
// has played them, loops go on, music runs, and only one device is open at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/log/log.h"

namespace {

using engine::AudioClip;
using engine::AudioClipPtr;
using engine::AudioSystem;
using engine::SourceId;

class AudioDevice : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

AudioClipPtr toneClip(double seconds) {
  const auto frames = static_cast<std::size_t>(seconds * 44100);
  std::vector<float> samples(frames);
  for (std::size_t i = 0; i < frames; ++i) samples[i] = 0.3f * static_cast<float>((i / 50) % 2 == 0 ? 1 : -1);
  return std::make_shared<AudioClip>("tone", 44100, 1, std::move(samples));
}

// Advances audio time along real time, as the game's frames do, until `done` or a deadline.
template <typename Done>
bool runUntil(AudioSystem& audio, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    audio.update(0.01);
    if (done()) return true;
  }
  return false;
}

TEST_F(AudioDevice, PlaysEndWhenTheDeviceHasPlayedThemAndLoopsGoOn) {
  AudioSystem audio;
  ASSERT_TRUE(audio.hasDevice()) << audio.deviceError();
  const SourceId once = audio.createSource();
  const SourceId looped = audio.createSource();
  audio.setClip(once, toneClip(0.05));
  audio.setClip(looped, toneClip(0.05));
  audio.setLoop(looped, true);
  audio.setVolume(looped, 0.5f);
  audio.play(once);
  audio.play(looped);
  audio.playOneShot(looped, engine::synthesizeClip("click", audio.sampleRate()));
  EXPECT_TRUE(audio.isPlaying(once));
  EXPECT_TRUE(runUntil(audio, [&] { return !audio.isPlaying(once); }));
  EXPECT_TRUE(audio.isPlaying(looped));
  audio.stop(looped);
  EXPECT_FALSE(audio.isPlaying(looped));
}

TEST_F(AudioDevice, MusicSwitchesAndSourcesMayBeDestroyedWhilePlaying) {
  AudioSystem audio;
  ASSERT_TRUE(audio.hasDevice()) << audio.deviceError();
  const AudioClipPtr a = toneClip(0.2);
  const AudioClipPtr b = toneClip(0.3);
  audio.playMusic(a);
  audio.update(0.05);
  audio.playMusic(b, 0.1);
  int frames = 0;
  EXPECT_TRUE(runUntil(audio, [&] { return ++frames == 50; }));  // 0.5 s: looped past its end
  EXPECT_EQ(audio.music(), b);
  EXPECT_TRUE(audio.isMusicPlaying());
  const SourceId s = audio.createSource();
  for (int i = 0; i < 40; ++i) audio.playOneShot(s, toneClip(0.5));  // more than the channels
  EXPECT_EQ(audio.playCount(s), engine::AudioSettings{}.maxVoices);
  audio.destroySource(s);
  audio.update(0.01);
}

TEST_F(AudioDevice, ASecondDeviceFallsBackToHeadless) {
  AudioSystem first;
  ASSERT_TRUE(first.hasDevice()) << first.deviceError();
  engine::LogCapture log;
  AudioSystem second;
  EXPECT_FALSE(second.hasDevice());
  EXPECT_NE(second.deviceError().find("already open"), std::string::npos);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("already open"), std::string::npos);
  const SourceId s = second.createSource();  // and still tracks what it plays
  second.setClip(s, toneClip(0.1));
  second.play(s);
  second.update(0.2);
  EXPECT_FALSE(second.isPlaying(s));
}

}  // namespace
