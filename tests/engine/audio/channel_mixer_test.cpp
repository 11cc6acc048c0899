// The device's channel mixer, block by block without a device: each channel puts out its clip's
// frames times its gain, from memory, a converted copy or the clip's file alike, round the loop
// and across the edges of the blocks; plays end on their last frame; channels add up and the
// sum is held at full scale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/audio/audio.h"
#include "engine/audio/detail/channel_mixer.h"
#include "engine/audio/prebuilt_clips.h"
#include "engine/audio/tool/vorbis_encoder.h"

namespace {

using engine::AudioClip;
using engine::AudioClipPtr;
using engine::detail::ChannelMixer;

// A folder for one test, removed with all it holds at the end of the scope. Declare it before
// clips streamed from it, so that they are destroyed first.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "putt-mixer-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

// Every sample distinct and none silent, so a frame from the wrong place shows.
std::vector<float> pattern(std::size_t count) {
  std::vector<float> s;
  // 997 is odd, so size and sign together repeat only after 1994 samples, which is no multiple of
  // the block or clip lengths used here. No odd sample is 0 either: that would need i % 997 to be
  // 124.625.
  for (std::size_t i = 0; i < count; ++i) s.push_back(0.05f + 0.4f * static_cast<float>(i % 997) / 997.0f * (i % 2 ? -1.0f : 1.0f));
  return s;
}

AudioClipPtr clip(int channels, std::size_t frames, float value = 0.0f) {
  // A value of 0 asks for the pattern, so this helper cannot make a silent clip.
  std::vector<float> s = value != 0.0f ? std::vector<float>(frames * static_cast<std::size_t>(channels), value)
                                       : pattern(frames * static_cast<std::size_t>(channels));
  return std::make_shared<AudioClip>("music_course", 48000, channels, std::move(s));
}

// Mixes `total` frames in blocks of `block`; the stereo output.
std::vector<float> mixed(ChannelMixer& mixer, std::size_t total, std::size_t block) {
  // -9 is far outside what the mixer may put out, so a sample it failed to write stands out.
  std::vector<float> out(total * 2, -9.0f);
  // The last block may be shorter: 9600 frames in blocks of 700 are 13 full ones and one of 500.
  for (std::size_t at = 0; at < total; at += block) mixer.mix(out.data() + at * 2, std::min(block, total - at));
  return out;
}

TEST(ChannelMixer, PutsOutTheClipsFramesTimesItsGainRoundTheLoop) {
  TempDir dir;
  const AudioClipPtr stereo = clip(2, 2400);
  std::string error;
  ASSERT_TRUE(engine::writePrebuiltClip(*stereo, dir.path, error)) << error;
  const AudioClipPtr streamed = engine::readPrebuiltClip(dir.path, "music_course", 48000, error);
  ASSERT_TRUE(streamed && streamed->streamed()) << error;
  // The file's codec is lossy, so the streamed case is measured against its own decode and not
  // against the clip it was written from.
  const std::vector<float> decoded = streamed->allSamples();
  const AudioClipPtr mono = clip(1, 2400);
  // A copy at another length stands for a clip converted to the device's rate.
  auto converted = std::make_shared<const std::vector<float>>(pattern(1800 * 2));

  // A null `converted` plays the clip itself. `expected` only points at samples owned by the clips
  // and vectors above, which must outlive the cases, and `width` is its samples per frame.
  struct Case {
    const char* what;
    AudioClipPtr clip;
    std::shared_ptr<const std::vector<float>> converted;
    const std::vector<float>* expected;
    int width;
  };
  const Case cases[] = {{"in memory", stereo, nullptr, &stereo->samples(), 2},
                        {"streamed", streamed, nullptr, &decoded, 2},
                        {"mono", mono, nullptr, &mono->samples(), 1},
                        {"converted", stereo, converted, converted.get(), 2}};
  for (const Case& c : cases) {
    ChannelMixer mixer(4, 256);  // streamed reads of 256 frames inside blocks of 700
    // Channel 3 is the last of four. A gain of 0.5 is exact in binary, which is what allows the
    // samples to be compared with != below.
    ASSERT_TRUE(mixer.play(3, c.clip, c.converted, true, 0.5f)) << c.what;
    // 9600 frames are four rounds of 2400 but five and a third of the converted copy's 1800, so a
    // loop that turned at the clip's length instead of the copy's would show. 700 divides neither
    // length, so loop edges fall inside blocks.
    const std::vector<float> out = mixed(mixer, 4 * 2400, 700);
    const std::size_t frames = c.expected->size() / static_cast<std::size_t>(c.width);
    for (std::size_t k = 0; k < 4 * 2400; ++k) {
      const std::size_t f = k % frames;
      const float left = (*c.expected)[f * static_cast<std::size_t>(c.width)] * 0.5f;
      // For mono the added offset is 0, so both ears expect the same sample. For stereo it is 1,
      // the right one.
      const float right = (*c.expected)[f * static_cast<std::size_t>(c.width) + static_cast<std::size_t>(c.width - 1)] * 0.5f;
      if (out[2 * k] != left || out[2 * k + 1] != right) {
        ADD_FAILURE() << c.what << ": frame " << k << " is " << out[2 * k] << ", " << out[2 * k + 1] << "; the clip's is "
                      << left << ", " << right;
        // One wrong frame usually means thousands, so only the first is reported for each case.
        break;
      }
    }
    EXPECT_TRUE(mixer.isPlaying(3)) << c.what;
  }
}

TEST(ChannelMixer, APlayThatDoesNotLoopEndsOnItsLastFrame) {
  const AudioClipPtr c = clip(2, 1000);
  ChannelMixer mixer(2);
  ASSERT_TRUE(mixer.play(0, c, nullptr, false, 1.0f));
  std::vector<float> out = mixed(mixer, 700, 700);
  EXPECT_TRUE(mixer.isPlaying(0));
  // 300 frames are left for a block of 700. The other 400 must be written as zeros, not left at
  // the helper's -9.
  out = mixed(mixer, 700, 700);
  EXPECT_FALSE(mixer.isPlaying(0)) << "its last frame went out in this block";
  for (std::size_t i = 0; i < 300 * 2; ++i) ASSERT_EQ(out[i], c->samples()[700 * 2 + i]) << i;
  for (std::size_t i = 300 * 2; i < 700 * 2; ++i) ASSERT_EQ(out[i], 0.0f) << "silence after the end, sample " << i;
}

TEST(ChannelMixer, ChannelsAddUpGainsApplyAtTheNextBlockAndTheSumIsHeldAtFullScale) {
  ChannelMixer mixer(3);
  ASSERT_TRUE(mixer.play(0, clip(2, 500, 0.75f), nullptr, true, 1.0f));
  ASSERT_TRUE(mixer.play(1, clip(1, 300, 0.75f), nullptr, true, 1.0f));
  EXPECT_EQ(mixed(mixer, 64, 64)[0], 1.0f) << "1.5 held at full scale";
  mixer.setGain(0, 0.5f);
  mixer.setGain(1, 0.25f);
  // 0.75 * 0.5 + 0.75 * 0.25 = 0.5625. All these levels are exact in binary, so EXPECT_EQ is fair.
  EXPECT_EQ(mixed(mixer, 64, 64)[1], 0.5625f);
  mixer.halt(0);
  EXPECT_FALSE(mixer.isPlaying(0));
  EXPECT_EQ(mixed(mixer, 64, 64)[0], 0.1875f) << "only the other channel";
  mixer.setGain(1, 7.0f);
  EXPECT_EQ(mixed(mixer, 64, 64)[0], 0.75f) << "a gain is at most 1";
  ChannelMixer negative(1);
  ASSERT_TRUE(negative.play(0, clip(2, 100, -0.75f), nullptr, true, 1.0f));
  ASSERT_TRUE(negative.play(0, clip(2, 100, -0.75f), nullptr, true, 1.0f)) << "a channel's play is replaced";
  // Had the second play been added to the first, the sum of -1.5 would come out held at -1.
  EXPECT_EQ(mixed(negative, 10, 10)[0], -0.75f);
}

TEST(ChannelMixer, FreeChannelsAndClipsLetGoOf) {
  ChannelMixer mixer(4);
  EXPECT_FALSE(mixer.play(4, clip(1, 10), nullptr, false, 1.0f)) << "no such channel";
  EXPECT_FALSE(mixer.play(0, std::make_shared<AudioClip>("empty", 48000, 1, std::vector<float>{}), nullptr, false, 1.0f));
  AudioClipPtr shortClip = clip(1, 10);
  // Watches the clip without keeping it alive. The move below gives the test's own reference away,
  // so from then on the mixer alone decides when the clip goes.
  const std::weak_ptr<const AudioClip> held = shortClip;
  ASSERT_TRUE(mixer.play(2, std::move(shortClip), nullptr, false, 1.0f));
  ASSERT_TRUE(mixer.play(3, clip(1, 1000), nullptr, false, 1.0f));
  // The search runs from the given channel upwards: 0 and 1 are free, but asking from 2 finds
  // none.
  EXPECT_EQ(mixer.freeChannel(2), -1) << "both sounding";
  EXPECT_EQ(mixer.freeChannel(0), 0);
  mixed(mixer, 64, 64);
  EXPECT_EQ(mixer.freeChannel(2), 2) << "the short clip has ended";
  EXPECT_FALSE(held.expired()) << "the mixer does not let go of a clip while mixing";
  // A separate step from mixing: it drops the clip of the ended play and leaves the one on channel
  // 3 sounding.
  mixer.release();
  EXPECT_TRUE(held.expired()) << "released once it ended";
  EXPECT_TRUE(mixer.isPlaying(3));
}

}  // namespace
