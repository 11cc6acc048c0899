// Clips decoded as they play (the prebuilt music loops, Ogg Vorbis): a read anywhere, in order or
// after a seek, across the loop's edge, gives the samples a decode from the start gives, so they
// mix exactly as those samples held in memory do; they play on the device until stopped or
// their end. (What the device's mixer puts out is checked in channel_mixer_test.cpp.)
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/audio/prebuilt_clips.h"
#include "engine/audio/tool/vorbis_encoder.h"

namespace {

using engine::AudioClip;
using engine::AudioClipPtr;
using engine::AudioSystem;

// Compares clips streamed from a file with the same samples held in memory, first through direct
// reads, then through the headless mixer, then on a device. memoryClip makes the samples, and
// streamedCopy writes them into a TempDir and reads them back as a streamed clip. The file is
// still read after the clip is opened, so each test declares its TempDir before the clip, which
// keeps the directory until the clip is gone.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string of
    // our own.
    std::string pattern = (std::filesystem::temp_directory_path() / "putt-streamed-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

// A tone that glides, so no two frames are alike and a frame read from the wrong place shows.
AudioClipPtr memoryClip(int channels, std::size_t frames, int rate = 48000) {
  std::vector<float> samples;
  for (std::size_t f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / rate;
    for (int c = 0; c < channels; ++c)
      samples.push_back(static_cast<float>(0.4 * std::sin(6.283185307179586 * (300.0 + 2000.0 * t + 50.0 * c) * t)));
  }
  return std::make_shared<AudioClip>("music_menu", rate, channels, std::move(samples));
}

AudioClipPtr streamedCopy(const AudioClip& clip, const TempDir& dir) {
  std::string error;
  EXPECT_TRUE(engine::writePrebuiltClip(clip, dir.path, error)) << error;
  AudioClipPtr copy = engine::readPrebuiltClip(dir.path, clip.name(), clip.sampleRate(), error);
  EXPECT_NE(copy, nullptr) << error;
  EXPECT_TRUE(copy && copy->streamed());
  return copy;
}

// The same samples held in memory: what a decode from the first frame to the last gives.
AudioClipPtr decodedWhole(const AudioClip& streamed) {
  return std::make_shared<AudioClip>(streamed.name(), streamed.sampleRate(), streamed.channels(), streamed.allSamples());
}

TEST(StreamedClip, ReadsWhatAWholeDecodeHoldsInOrderAfterSeeksAndAcrossTheEnd) {
  struct Case {
    std::size_t first, count;
    bool loop;
  };
  const Case cases[] = {{0, 1000, false}, {990, 25, false}, {990, 25, true}, {1500, 10, true},
                        {1200, 5, false}, {3, 2600, true},  {999, 1, true}};
  for (int channels : {1, 2}) {
    TempDir dir;
    const AudioClipPtr original = memoryClip(channels, 1000);
    const AudioClipPtr streamed = streamedCopy(*original, dir);
    ASSERT_NE(streamed, nullptr);
    EXPECT_EQ(streamed->frameCount(), original->frameCount());
    EXPECT_EQ(streamed->channels(), channels);
    const AudioClipPtr memory = decodedWhole(*streamed);
    EXPECT_EQ(streamed->peak(), memory->peak());
    EXPECT_FLOAT_EQ(streamed->rms(), memory->rms());
    EXPECT_NEAR(streamed->rms(), original->rms(), 0.1f * original->rms()) << "the decode is the tone";
    EXPECT_EQ(streamed->sample(777, 1), memory->sample(777, 1));
    const std::vector<float>& s = memory->samples();
    const auto ch = static_cast<std::size_t>(channels);
    for (const Case& c : cases) {
      std::vector<float> expected;
      for (std::size_t k = 0; k < c.count; ++k) {
        const std::size_t frame = c.loop ? (c.first + k) % 1000 : c.first + k;
        for (std::size_t j = 0; j < ch; ++j) expected.push_back(frame < 1000 ? s[frame * ch + j] : 0.0f);
      }
      std::vector<float> fromMemory(c.count * ch, -9.0f), fromFile(c.count * ch, -9.0f);
      memory->readFrames(c.first, c.count, c.loop, fromMemory.data());
      streamed->readFrames(c.first, c.count, c.loop, fromFile.data());
      EXPECT_EQ(fromMemory, expected) << channels << " channels, from " << c.first << ", " << c.count << (c.loop ? " looping" : "");
      EXPECT_EQ(fromFile, expected) << channels << " channels, from " << c.first << ", " << c.count << (c.loop ? " looping" : "");
    }
  }
}

TEST(StreamedClip, ReadsInTheMixersBlocksGoOnFromWhereTheLastEnded) {
  TempDir dir;
  const AudioClipPtr streamed = streamedCopy(*memoryClip(2, 30000), dir);
  ASSERT_NE(streamed, nullptr);
  const std::vector<float> whole = streamed->allSamples();
  std::vector<float> inBlocks;
  for (std::size_t first = 0; first < 30000; first += 256) {  // the mixer's block, round the loop's edge
    std::vector<float> block(256 * 2, -9.0f);
    streamed->readFrames(first, 256, true, block.data());
    inBlocks.insert(inBlocks.end(), block.begin(), block.end());
  }
  inBlocks.resize(whole.size());
  EXPECT_EQ(inBlocks, whole);
}

TEST(StreamedClip, TheHeadlessMixIsTheSameAsFromMemoryAcrossTheLoop) {
  TempDir dir;
  const AudioClipPtr streamed = streamedCopy(*memoryClip(2, 2400), dir);  // 50 ms
  ASSERT_NE(streamed, nullptr);
  const AudioClipPtr memory = decodedWhole(*streamed);
  AudioSystem a({.headless = true});
  AudioSystem b({.headless = true});
  const auto sa = a.createSource();
  const auto sb = b.createSource();
  a.setClip(sa, memory);
  b.setClip(sb, streamed);
  a.setLoop(sa, true);
  b.setLoop(sb, true);
  a.play(sa);
  b.play(sb);
  std::set<float> peaks;
  for (int i = 0; i < 60; ++i) {  // steps of 3 ms: 0.18 s, three times round
    a.update(0.003);
    b.update(0.003);
    ASSERT_EQ(b.lastMixPeak(), a.lastMixPeak()) << "update " << i;
    peaks.insert(a.lastMixPeak());
  }
  EXPECT_GT(peaks.size(), 10u) << "the windows differ, so a misplaced read would show";
}

class StreamedClipOnTheDevice : public ::testing::Test {
 protected:
  // Must run before an AudioSystem is built, since SDL picks its driver when audio is opened. The
  // dummy driver needs no sound hardware.
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

TEST_F(StreamedClipOnTheDevice, ALoopGoesOnUntilStopped) {
  TempDir dir;
  const AudioClipPtr streamed = streamedCopy(*memoryClip(2, 2400), dir);  // 50 ms
  ASSERT_NE(streamed, nullptr);
  AudioSystem audio;
  ASSERT_TRUE(audio.hasDevice()) << audio.deviceError();
  const auto source = audio.createSource();
  audio.setClip(source, streamed);
  audio.setLoop(source, true);
  audio.play(source);
  for (int i = 0; i < 30; ++i) {  // 0.3 s: round the loop several times
    // The device plays by the real clock, so the test has to wait; the time given to update would
    // not move it on.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    audio.update(0.01);
  }
  EXPECT_TRUE(audio.isPlaying(source));
  audio.stop(source);
  EXPECT_FALSE(audio.isPlaying(source));
}

TEST_F(StreamedClipOnTheDevice, APlayThatDoesNotLoopEndsWithTheClip) {
  TempDir dir;
  const AudioClipPtr memory = memoryClip(2, 4800);  // 100 ms
  const AudioClipPtr streamed = streamedCopy(*memory, dir);
  ASSERT_NE(streamed, nullptr);
  AudioSystem audio;
  ASSERT_TRUE(audio.hasDevice()) << audio.deviceError();
  const auto source = audio.createSource();
  audio.setClip(source, streamed);
  audio.play(source);
  EXPECT_TRUE(audio.isPlaying(source));
  const auto begin = std::chrono::steady_clock::now();
  // The limit of 5 s turns a play that never ends into a failed check below instead of a hung
  // test.
  while (audio.isPlaying(source) && std::chrono::steady_clock::now() - begin < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    audio.update(0.005);
  }
  EXPECT_FALSE(audio.isPlaying(source));
  // 100 ms of frames; the device takes its first buffer at once, so allow it a few buffers early.
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(50)) << "not before its end";
}

}  // namespace
