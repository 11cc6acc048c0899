// The game's sound recipes: every clip exists, is audible, in range and of a plausible length;
// the calls per stroke count have one chime per stroke; music loops are stereo and seamless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "engine/audio/synth.h"

namespace {

using engine::AudioClip;
using engine::AudioClipPtr;

// Each clip is built once per test run; building is tested for determinism separately.
const AudioClip& built(const std::string& name) {
  // The map lives until the program ends and nothing is erased from it, so the returned reference
  // stays valid between tests.
  static std::map<std::string, AudioClipPtr> clips;
  AudioClipPtr& clip = clips[name];
  if (!clip) clip = engine::synthesizeClip(name);
  // Throwing fails the calling test instead of dereferencing null. The empty entry stays in the
  // map, and a later call for the same name tries to build it again.
  if (!clip) throw std::runtime_error("no synthesised clip " + name);
  return *clip;
}

struct Expected {
  const char* name;
  double minSeconds;
  double maxSeconds;
  bool music;
};

// Lengths are in seconds. A new clip needs a row here, or the comparison with the synthesiser's
// own list fails; the row also puts it through the checks of SynthClip.
constexpr Expected CLIPS[] = {
    {"stroke", 0.1, 0.6, false},     {"wall_hit", 0.1, 0.6, false},  {"splash", 0.4, 1.5, false},
    {"cup_drop", 0.3, 1.2, false},   {"win", 0.6, 2.0, false},        {"failed_hole", 0.8, 2.5, false},
    {"hole_in_one", 1.0, 3.5, false}, {"strokes_2", 0.3, 2.0, false}, {"strokes_3", 0.3, 2.0, false},
    {"strokes_4", 0.3, 2.0, false},  {"strokes_5", 0.3, 2.0, false},  {"click", 0.01, 0.15, false},
    {"music_menu", 6.0, 40.0, true}, {"music_course", 6.0, 40.0, true},
};

TEST(Synth, KnowsExactlyTheClipsOfTheTable) {
  // Sets make the comparison independent of order, and it fails both for a clip without a row and
  // for a row without a clip.
  std::set<std::string> expected;
  for (const Expected& e : CLIPS) expected.insert(e.name);
  std::set<std::string> known;
  for (const auto& info : engine::synthClips()) known.insert(info.name);
  EXPECT_EQ(known, expected);
  EXPECT_EQ(engine::synthesizeClip("no_such_sound"), nullptr);
}

class SynthClip : public ::testing::TestWithParam<Expected> {};

TEST_P(SynthClip, IsAudibleInRangeAndOfAPlausibleLength) {
  const Expected e = GetParam();
  const AudioClip* clip = &built(e.name);
  EXPECT_EQ(clip->name(), e.name);
  EXPECT_EQ(clip->sampleRate(), 48000);
  EXPECT_GE(clip->duration(), e.minSeconds);
  EXPECT_LE(clip->duration(), e.maxSeconds);
  EXPECT_EQ(clip->channels(), e.music ? 2 : 1);
  for (float s : clip->samples()) {
    // Asserting stops at the first bad sample; otherwise a broken clip would report a failure for
    // every one of them.
    ASSERT_TRUE(std::isfinite(s));
    ASSERT_LE(std::fabs(s), 1.0f);
  }
  EXPECT_GT(clip->peak(), 0.3f);
  EXPECT_GT(clip->rms(), 0.02f);
  // Sound begins at once: every action answers without a gap.
  float early = 0.0f;
  // At 48000 frames a second, 480 frames are 10 ms. The minimum keeps the loop inside a shorter
  // clip.
  for (std::size_t f = 0; f < std::min<std::size_t>(clip->frameCount(), 480); ++f) early = std::max(early, std::fabs(clip->sample(f, 0)));
  EXPECT_GT(early, 0.01f) << "silent first 10 ms";
  // The list is kept in a variable so that the search and the iterator it returns refer to the
  // same vector.
  const std::vector<engine::SynthClipInfo> clips = engine::synthClips();
  const auto info = std::find_if(clips.begin(), clips.end(), [&](const auto& i) { return i.name == e.name; });
  ASSERT_NE(info, clips.end());
  EXPECT_EQ(info->music, e.music);
  EXPECT_FALSE(info->description.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, SynthClip, ::testing::ValuesIn(CLIPS),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Synth, IsDeterministicAndHonoursTheRate) {
  // Built directly and not through built(), whose stored clip would be compared with itself.
  const AudioClipPtr a = engine::synthesizeClip("splash");
  const AudioClipPtr b = engine::synthesizeClip("splash");
  EXPECT_EQ(a->samples(), b->samples());
  // A lower rate means fewer frames but the same length, here to within a millisecond.
  const AudioClipPtr low = engine::synthesizeClip("splash", 22050);
  EXPECT_EQ(low->sampleRate(), 22050);
  EXPECT_NEAR(low->duration(), a->duration(), 0.001);
}

// Onsets: 25 ms windows whose level jumps well above the window before, at least 75 ms apart.
int countOnsets(const AudioClip& clip) {
  // A fortieth of a second: 1200 frames at 48000. An incomplete window at the end is left out, and
  // the clip must fill at least one, since the loudest level is read from the list.
  const std::size_t window = static_cast<std::size_t>(clip.sampleRate()) / 40;
  std::vector<float> level;
  for (std::size_t start = 0; start + window <= clip.frameCount(); start += window) {
    double sum = 0.0;
    for (std::size_t f = start; f < start + window; ++f) sum += static_cast<double>(clip.sample(f, 0) * clip.sample(f, 0));
    level.push_back(static_cast<float>(std::sqrt(sum / static_cast<double>(window))));
  }
  const float loudest = *std::max_element(level.begin(), level.end());
  int onsets = 0;
  float previous = 0.0f;
  // Starts high so that a chime in the very first window counts.
  int sinceOnset = 1000;
  for (float l : level) {
    ++sinceOnset;
    // A window counts if it is above a fifth of the loudest, more than 1.3 times the one before,
    // and three windows or more after the last onset. With a loudest level of 1, a step from 0.3
    // to 0.5 counts (over 0.39); a further rise to 0.7 in the next window does not, being too
    // soon.
    if (l > 0.2f * loudest && l > 1.3f * previous && sinceOnset >= 3) {
      ++onsets;
      sinceOnset = 0;
    }
    // Updated for every window, so a slow swell of, say, 20% per window never counts as an onset.
    previous = l;
  }
  return onsets;
}

TEST(Synth, TheCallForNStrokesHasNChimes) {
  for (int n = 2; n <= 5; ++n) {
    const AudioClip& clip = built("strokes_" + std::to_string(n));
    EXPECT_EQ(countOnsets(clip), n) << clip.name();
  }
}

// Rate of sign changes of a stretch of the clip: rises with pitch.
double crossingsPerSecond(const AudioClip& clip, double from, double to) {
  const auto a = static_cast<std::size_t>(from * clip.sampleRate());
  const auto b = static_cast<std::size_t>(to * clip.sampleRate());
  int crossings = 0;
  // Starts one frame in because each sample is compared with the one before it. The stretch must
  // lie within the clip.
  for (std::size_t f = a + 1; f < b; ++f) {
    // Zero counts as positive, so passing through an exact zero is one change, not two. A plain
    // tone changes sign twice per cycle: 440 Hz gives about 880 a second.
    if ((clip.sample(f - 1, 0) < 0.0f) != (clip.sample(f, 0) < 0.0f)) ++crossings;
  }
  return crossings / (to - from);
}

TEST(Synth, TheWinRisesAndTheFailedHoleFalls) {
  const AudioClip& win = built("win");
  // The later stretch must be clearly higher, by half again, not merely different.
  EXPECT_GT(crossingsPerSecond(win, 0.34, 0.44), 1.5 * crossingsPerSecond(win, 0.0, 0.1));
  const AudioClip& failed = built("failed_hole");
  EXPECT_LT(crossingsPerSecond(failed, 1.2, 1.6), crossingsPerSecond(failed, 0.05, 0.3));
}

TEST(Synth, MusicLoopsJoinWithoutAClick) {
  for (const char* name : {"music_menu", "music_course"}) {
    const AudioClip* clip = &built(name);
    const std::size_t last = clip->frameCount() - 1;
    std::vector<float> steps;
    for (std::size_t f = 1; f <= last; ++f) steps.push_back(std::fabs(clip->sample(f, 0) - clip->sample(f - 1, 0)));
    // Puts the step that 99.9% of the others do not exceed in its place without sorting
    // everything. A 10 second loop has 479999 steps; index 479519 leaves 479 after it.
    std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() * 999 / 1000), steps.end());
    const float typicalLoudStep = steps[steps.size() * 999 / 1000];
    for (int c = 0; c < 2; ++c) {
      // When the loop repeats, the first sample follows the last, so their difference is one more
      // step. It may be no larger than the loud steps already heard within the clip, which are
      // measured on channel 0 and applied to both channels.
      const float join = std::fabs(clip->sample(0, c) - clip->sample(last, c));
      EXPECT_LE(join, typicalLoudStep) << name << " channel " << c;
    }
  }
}

}  // namespace
