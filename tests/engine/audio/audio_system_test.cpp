// AudioSystem in headless mode: plays end on audio time, loops go on, volumes reach the mix,
// one-shots overlap, handles go stale safely, and the music player switches and crossfades.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/log/api_misuse.h"

namespace {

using engine::AudioClip;
using engine::AudioClipPtr;
using engine::AudioSettings;
using engine::AudioSystem;
using engine::SourceId;

// A clip holding one level for its whole length, so that the mixed peak is exact.
AudioClipPtr levelClip(const char* name, float level, double seconds, int rate = 48000) {
  // The cast cuts any part of a frame off: 0.5 s gives 24000 frames at 48000 Hz and 11025 at 22050
  // Hz.
  const auto frames = static_cast<std::size_t>(seconds * rate);
  // One channel at a constant level means that every mix window inside the clip peaks at level
  // times gain, wherever it starts, so the tests can add levels up by hand.
  return std::make_shared<AudioClip>(name, rate, 1, std::vector<float>(frames, level));
}

AudioSettings headless() {
  // The other settings keep their defaults. These include mixing without a device, which the tests
  // that read lastMixPeak() depend on.
  AudioSettings s;
  s.headless = true;
  return s;
}

TEST(AudioSystem, HeadlessOpensNoDevice) {
  AudioSystem audio(headless());
  EXPECT_FALSE(audio.hasDevice());
  EXPECT_TRUE(audio.deviceError().empty());
}

TEST(AudioSystem, PlayOnceEndsAfterTheClipsDuration) {
  AudioSystem audio(headless());
  const SourceId s = audio.createSource();
  audio.setClip(s, levelClip("half", 0.5f, 0.5));
  audio.play(s);
  EXPECT_TRUE(audio.isPlaying(s));
  audio.update(0.25);
  EXPECT_TRUE(audio.isPlaying(s));
  // Audio time moves by what update() is given, not by the wall clock, so the tests need no
  // sleeping.
  EXPECT_NEAR(audio.time(s), 0.25, 1e-9);
  // The play stands at 0.45 s of 0.5 s here. The next step of 0.1 s carries it past the end, which
  // also puts its time back to 0.
  audio.update(0.2);
  EXPECT_TRUE(audio.isPlaying(s));
  audio.update(0.1);
  EXPECT_FALSE(audio.isPlaying(s));
  EXPECT_EQ(audio.time(s), 0.0);
  // An update mixes from where the plays stood before it, so the one that ended this play still
  // had 0.05 s of sound to mix. Silence can only be asked of the update after.
  audio.update(0.1);
  EXPECT_EQ(audio.lastMixPeak(), 0.0f);
}

TEST(AudioSystem, LoopKeepsPlayingAndWraps) {
  AudioSystem audio(headless());
  const SourceId s = audio.createSource();
  audio.setClip(s, levelClip("half", 0.5f, 0.5));
  audio.setLoop(s, true);
  audio.play(s);
  for (int i = 0; i < 8; ++i) audio.update(0.2);  // 1.6 s: three times round and a bit
  EXPECT_TRUE(audio.isPlaying(s));
  // 1.6 - 3 * 0.5 = 0.1. Eight additions of 0.2 are not exact in binary, hence the tolerance.
  EXPECT_NEAR(audio.time(s), 0.1, 1e-9);
  EXPECT_FLOAT_EQ(audio.lastMixPeak(), 0.5f);
}

TEST(AudioSystem, WithoutTheMixAudioTimeStillRuns) {
  AudioSettings settings = headless();
  // With the mix off, lastMixPeak() stays at 0 even while plays are under way, so it says nothing
  // about whether something is playing.
  settings.mixWithoutDevice = false;
  AudioSystem audio(settings);
  const SourceId s = audio.createSource();
  audio.setClip(s, levelClip("half", 0.5f, 0.5));
  audio.play(s);
  audio.playMusic(levelClip("music", 0.25f, 2.0));
  audio.update(0.3);
  EXPECT_EQ(audio.lastMixPeak(), 0.0f) << "nothing mixed";
  EXPECT_NEAR(audio.time(s), 0.3, 1e-9);
  EXPECT_NEAR(audio.musicTime(), 0.3, 1e-9);
  // Now at 0.6 s: past the end of the 0.5 s clip, but well inside the 2 s of music.
  audio.update(0.3);
  EXPECT_FALSE(audio.isPlaying(s)) << "plays still end on audio time";
  EXPECT_TRUE(audio.isMusicPlaying());
}

TEST(AudioSystem, LoopFlagTakesEffectAtTheNextPlay) {
  AudioSystem audio(headless());
  const SourceId s = audio.createSource();
  audio.setClip(s, levelClip("half", 0.5f, 0.5));
  audio.play(s);
  // The play under way keeps the loop choice it started with, so it still ends at 0.5 s. The
  // second play picks the flag up and is 0.1 s into its second round after the same 0.6 s.
  audio.setLoop(s, true);
  audio.update(0.6);
  EXPECT_FALSE(audio.isPlaying(s));
  audio.play(s);
  audio.update(0.6);
  EXPECT_TRUE(audio.isPlaying(s));
}

// The values are handed to the setters as they stand, out of range ones included. The expected
// factor is master times source after clamping, or 0 when muted.
struct VolumeCase {
  float master;
  bool muted;
  float source;
  float expectedFactor;
};

class AudioVolume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(AudioVolume, ReachesTheMix) {
  const VolumeCase c = GetParam();
  AudioSystem audio(headless());
  const SourceId s = audio.createSource();
  audio.setClip(s, levelClip("level", 0.8f, 1.0));
  audio.setMasterVolume(c.master);
  audio.setMuted(c.muted);
  audio.setVolume(s, c.source);
  audio.play(s);
  // A short step keeps the mix window well inside the 1 s clip, so the peak depends on the volumes
  // alone.
  audio.update(0.05);
  EXPECT_NEAR(audio.effectiveVolume(s), c.expectedFactor, 1e-6);
  // For master 0.5 and source 0.5 the factor is 0.25 and the peak 0.8 * 0.25 = 0.2. The play must
  // still be going even where the factor is 0.
  EXPECT_NEAR(audio.lastMixPeak(), 0.8f * c.expectedFactor, 1e-6);
  EXPECT_TRUE(audio.isPlaying(s));  // silent plays still run their course
}

// The row with 0.5 twice expects 0.25, which tells a product from taking the smaller of the two.
// NaN has a row of its own because every ordering comparison with it is false, so a plain clamp
// would let it through into the mix.
INSTANTIATE_TEST_SUITE_P(Factors, AudioVolume,
                         ::testing::Values(VolumeCase{1.0f, false, 1.0f, 1.0f}, VolumeCase{0.5f, false, 1.0f, 0.5f},
                                           VolumeCase{1.0f, false, 0.25f, 0.25f},
                                           VolumeCase{0.5f, false, 0.5f, 0.25f}, VolumeCase{1.0f, true, 1.0f, 0.0f},
                                           VolumeCase{1.0f, false, 0.0f, 0.0f},
                                           VolumeCase{2.0f, false, 3.0f, 1.0f},     // clamped to 1
                                           VolumeCase{1.0f, false, -1.0f, 0.0f},    // clamped to 0
                                           VolumeCase{NAN, false, 1.0f, 0.0f}));    // not a number: silent

TEST(AudioSystem, VolumeChangesReachASoundingPlayAtOnce) {
  AudioSystem audio(headless());
  const SourceId s = audio.createSource();
  audio.setClip(s, levelClip("level", 0.8f, 1.0));
  audio.play(s);
  audio.update(0.05);
  EXPECT_FLOAT_EQ(audio.lastMixPeak(), 0.8f);
  // The peak belongs to the latest update, so each change needs an update before it can be seen:
  // 0.8 * 0.5 = 0.4.
  audio.setVolume(s, 0.5f);
  audio.update(0.05);
  EXPECT_FLOAT_EQ(audio.lastMixPeak(), 0.4f);
  audio.setMuted(true);
  audio.update(0.05);
  EXPECT_EQ(audio.lastMixPeak(), 0.0f);
  // Muting leaves the source's own volume alone, so the mix comes back at 0.4 and volume() still
  // gives 0.5 without being set again.
  audio.setMuted(false);
  audio.update(0.05);
  EXPECT_FLOAT_EQ(audio.lastMixPeak(), 0.4f);
  EXPECT_FLOAT_EQ(audio.volume(s), 0.5f);
}

TEST(AudioSystem, OneShotsOverlapAndEndOnTheirOwn) {
  AudioSystem audio(headless());
  const SourceId s = audio.createSource();
  const AudioClipPtr tick = levelClip("tick", 0.3f, 0.5);
  audio.setLoop(s, true);  // not used by one-shots
  audio.playOneShot(s, tick);
  audio.update(0.2);
  // The last argument scales this one play only: 0.3 * 0.5 = 0.15. The first tick is 0.2 s in and
  // goes on at its full 0.3.
  audio.playOneShot(s, tick, 0.5f);
  EXPECT_EQ(audio.playCount(s), 2);
  audio.update(0.1);
  EXPECT_FLOAT_EQ(audio.lastMixPeak(), 0.3f + 0.15f);
  audio.update(0.25);  // the first is 0.55 s in: done
  EXPECT_EQ(audio.playCount(s), 1);
  // isPlaying() counts one-shots as well: this source never had a play of its own. The second tick
  // is 0.35 s in here and ends with the next step, at 0.55 s.
  EXPECT_TRUE(audio.isPlaying(s));
  audio.update(0.2);
  EXPECT_FALSE(audio.isPlaying(s));
  EXPECT_EQ(audio.clip(s), nullptr);  // one-shots leave the source's clip alone
}

TEST(AudioSystem, OneShotAndOwnPlaySoundTogether) {
  AudioSystem audio(headless());
  const SourceId s = audio.createSource();
  audio.setClip(s, levelClip("bed", 0.2f, 1.0));
  audio.play(s);
  audio.playOneShot(s, levelClip("hit", 0.3f, 0.1));
  // The window has to fall within the 0.1 s of the hit for both to be heard: 0.2 + 0.3 = 0.5.
  audio.update(0.05);
  EXPECT_FLOAT_EQ(audio.lastMixPeak(), 0.5f);
  audio.play(s);  // a restart of the own play leaves the one-shot sounding
  // A count of 1 would mean that the restart cut the one-shot off, and 3 that the old play was
  // kept beside the new one.
  EXPECT_EQ(audio.playCount(s), 2);
}

TEST(AudioSystem, StopEndsTheOwnPlayAndOneShots) {
  AudioSystem audio(headless());
  const SourceId s = audio.createSource();
  const SourceId other = audio.createSource();
  audio.setClip(s, levelClip("bed", 0.2f, 1.0));
  audio.setClip(other, levelClip("other", 0.1f, 1.0));
  audio.play(s);
  audio.play(other);
  audio.playOneShot(s, levelClip("hit", 0.3f, 0.5));
  audio.update(0.1);
  // The hit still has 0.4 s to go and the bed 0.9 s. Since isPlaying() covers one-shots too, false
  // afterwards shows that both were ended.
  audio.stop(s);
  EXPECT_FALSE(audio.isPlaying(s));
  EXPECT_EQ(audio.time(s), 0.0);
  EXPECT_TRUE(audio.isPlaying(other));
  audio.update(0.05);
  // Exactly the other source's level: nothing of the stopped source fades out into the next mix.
  EXPECT_FLOAT_EQ(audio.lastMixPeak(), 0.1f);
}

TEST(AudioSystem, PlayRestartsFromTheBeginning) {
  AudioSystem audio(headless());
  const SourceId s = audio.createSource();
  audio.setClip(s, levelClip("half", 0.5f, 0.5));
  audio.play(s);
  audio.update(0.3);
  audio.play(s);
  // The restart replaces the running play instead of adding a second one, unlike playOneShot().
  EXPECT_EQ(audio.playCount(s), 1);
  EXPECT_EQ(audio.time(s), 0.0);
  audio.update(0.4);  // would have ended without the restart
  EXPECT_TRUE(audio.isPlaying(s));
}

TEST(AudioSystem, ChangingTheClipStopsTheOwnPlayAndWithoutAClipNothingPlays) {
  AudioSystem audio(headless());
  const SourceId s = audio.createSource();
  const AudioClipPtr a = levelClip("a", 0.5f, 1.0);
  audio.setClip(s, a);
  audio.play(s);
  audio.setClip(s, a);  // the same clip: goes on
  EXPECT_TRUE(audio.isPlaying(s));
  // This clip has the level and length of the first, so it is being another clip that ends the
  // play.
  audio.setClip(s, levelClip("b", 0.5f, 1.0));
  EXPECT_FALSE(audio.isPlaying(s));
  audio.setClip(s, nullptr);
  audio.play(s);
  EXPECT_FALSE(audio.isPlaying(s));
  // A clip of no frames counts as nothing to play, just as a null clip does.
  audio.setClip(s, std::make_shared<AudioClip>("empty", 48000, 1, std::vector<float>{}));
  audio.play(s);
  EXPECT_FALSE(audio.isPlaying(s));
}

TEST(AudioSystem, DestroyedSourceHandlesGoStaleAndUsingOneIsReported) {
  // The handler writes into this vector by reference, so the vector is declared before the scope
  // and outlives it.
  std::vector<std::string> reported;
  engine::ApiMisuseScope scope([&](const std::string& message) { reported.push_back(message); });
  AudioSystem audio(headless());
  const SourceId s = audio.createSource();
  audio.setClip(s, levelClip("a", 0.5f, 1.0));
  audio.play(s);
  // The source is destroyed in mid-play. Its sound has to go with it, which the silent mix below
  // shows.
  audio.destroySource(s);
  EXPECT_FALSE(audio.isValid(s));
  EXPECT_EQ(audio.sourceCount(), 0u);
  audio.update(0.05);
  EXPECT_EQ(audio.lastMixPeak(), 0.0f);

  const SourceId reused = audio.createSource();  // takes the freed slot
  // Same index, yet unequal handles: the index alone does not identify a source, or the old handle
  // would now reach the new one.
  EXPECT_EQ(reused.index, s.index);
  EXPECT_NE(reused, s);
  // The new source gets a clip so that a stale play() let through by its index would really start
  // something. Likewise 0.1 would show as its volume, and a destroy would make it invalid.
  audio.setClip(reused, levelClip("b", 0.25f, 1.0));
  EXPECT_TRUE(reported.empty()) << "isValid asks without a report";
  audio.play(s);            // stale: reported, ignored
  audio.setVolume(s, 0.1f); // stale: reported, ignored
  audio.destroySource(s);   // stale: reported, ignored
  EXPECT_FALSE(audio.isPlaying(reused));
  EXPECT_FLOAT_EQ(audio.volume(reused), 1.0f);
  EXPECT_TRUE(audio.isValid(reused));
  // Queries through a stale handle are reported too and answer as for a source with nothing in it.
  // With the three calls above that makes five reports, while isValid() adds none.
  EXPECT_FALSE(audio.isPlaying(s));
  EXPECT_EQ(audio.clip(s), nullptr);
  // This has to be an ASSERT, because the loop below reads reported[0] to reported[4].
  ASSERT_EQ(reported.size(), 5u);
  for (const auto& [at, call] : std::vector<std::pair<std::size_t, std::string>>{{0, "AudioSystem::play"},
                                                                                  {1, "AudioSystem::setVolume"},
                                                                                  {2, "AudioSystem::destroySource"},
                                                                                  {3, "AudioSystem::isPlaying"},
                                                                                  {4, "AudioSystem::clip"}})
    EXPECT_NE(reported[at].find(call + ": a sound source handle was used after"), std::string::npos) << reported[at];
  // A handle that was never set is not a stale one, so the number of reports stays at five.
  audio.play(SourceId{});  // unset: quietly nothing
  EXPECT_FALSE(audio.isValid(SourceId{}));
  EXPECT_EQ(reported.size(), 5u);
}

// Six plays start under a limit of four. The fourth shot pushes out the first source's play and
// the fifth pushes out the first shot, which leaves four shots. No update runs in between, so all
// start at the same audio time and their age goes by the order of the calls.
TEST(AudioSystem, TheOldestPlayGivesWayBeyondTheVoiceLimit) {
  AudioSettings settings = headless();
  settings.maxVoices = 4;
  AudioSystem audio(settings);
  const SourceId first = audio.createSource();
  const SourceId later = audio.createSource();
  audio.setClip(first, levelClip("first", 0.1f, 1.0));
  audio.play(first);
  for (int i = 0; i < 5; ++i) audio.playOneShot(later, levelClip("shot", 0.1f, 1.0));
  EXPECT_FALSE(audio.isPlaying(first));
  EXPECT_EQ(audio.playCount(later), 4);
}

// ---- music ----

TEST(AudioMusic, LoopsAndTheSameClipGoesOnWithoutARestart) {
  AudioSystem audio(headless());
  const AudioClipPtr menu = levelClip("menu", 0.2f, 1.0);
  audio.playMusic(menu);
  EXPECT_EQ(audio.music(), menu);
  for (int i = 0; i < 5; ++i) audio.update(0.5);  // 2.5 s of a 1 s clip
  EXPECT_TRUE(audio.isMusicPlaying());
  // 2.5 s round a 1 s clip leaves 0.5 s. Asking for the same clip again must keep that position,
  // where a restart would put it back to 0.
  EXPECT_NEAR(audio.musicTime(), 0.5, 1e-9);
  audio.playMusic(menu);
  EXPECT_NEAR(audio.musicTime(), 0.5, 1e-9);
  audio.update(0.1);
  EXPECT_FLOAT_EQ(audio.lastMixPeak(), 0.2f);
}

TEST(AudioMusic, ADifferentClipReplacesItFromTheStart) {
  AudioSystem audio(headless());
  const AudioClipPtr menu = levelClip("menu", 0.2f, 1.0);
  const AudioClipPtr course = levelClip("course", 0.5f, 1.0);
  audio.playMusic(menu);
  audio.update(0.4);
  // Without a fade length the switch is immediate. If the menu still sounded, the next peak would
  // be 0.7 and not 0.5.
  audio.playMusic(course);
  EXPECT_EQ(audio.music(), course);
  EXPECT_EQ(audio.musicTime(), 0.0);
  audio.update(0.1);
  EXPECT_FLOAT_EQ(audio.lastMixPeak(), 0.5f);  // the menu loop is gone
}

TEST(AudioMusic, CrossfadeBringsOneInAsTheOtherGoesOut) {
  AudioSystem audio(headless());
  const AudioClipPtr menu = levelClip("menu", 0.2f, 4.0);
  const AudioClipPtr course = levelClip("course", 0.5f, 4.0);
  audio.playMusic(menu);
  audio.update(0.1);
  // The second argument is the fade's length in seconds. music() names the incoming clip from the
  // start of the fade, while the outgoing one is still heard.
  audio.playMusic(course, 1.0);
  EXPECT_EQ(audio.music(), course);
  audio.update(0.5);  // the mix of this update is taken at the fade's start: only the menu
  EXPECT_FLOAT_EQ(audio.lastMixPeak(), 0.2f);
  audio.update(0.1);  // halfway: equal power, sin(π/4) each
  const float half = std::sin(std::numbers::pi_v<float> / 4.0f);
  // 0.7071 * 0.7 is about 0.495, where a linear fade would give 0.35 at its middle.
  EXPECT_NEAR(audio.lastMixPeak(), half * (0.2f + 0.5f), 1e-5);
  // This update begins 0.6 s into the fade and so still mixes both clips. It carries the fade past
  // its end, and the next one hears the course alone.
  audio.update(0.6);
  audio.update(0.1);
  EXPECT_FLOAT_EQ(audio.lastMixPeak(), 0.5f);
}

TEST(AudioMusic, VolumePersistsAcrossSwitchesAndMasterApplies) {
  AudioSystem audio(headless());
  // The volume is set before there is any music and has to hold for both clips that follow: 0.8 *
  // 0.5 = 0.4, then 0.2 with the master at 0.5.
  audio.setMusicVolume(0.5f);
  audio.playMusic(levelClip("menu", 0.2f, 1.0));
  audio.playMusic(levelClip("course", 0.8f, 1.0));
  audio.update(0.1);
  EXPECT_FLOAT_EQ(audio.musicVolume(), 0.5f);
  EXPECT_FLOAT_EQ(audio.lastMixPeak(), 0.4f);
  audio.setMasterVolume(0.5f);
  audio.update(0.1);
  EXPECT_FLOAT_EQ(audio.lastMixPeak(), 0.2f);
  audio.setMuted(true);
  audio.update(0.1);
  EXPECT_EQ(audio.lastMixPeak(), 0.0f);
  EXPECT_TRUE(audio.isMusicPlaying());
}

TEST(AudioMusic, StopFadesOutAndEnds) {
  AudioSystem audio(headless());
  audio.playMusic(levelClip("menu", 0.4f, 1.0));
  audio.update(0.1);
  audio.stopMusic(0.5);
  // For callers the music is over as soon as it is told to stop, though its tail goes on sounding
  // for 0.5 s.
  EXPECT_FALSE(audio.isMusicPlaying());
  EXPECT_EQ(audio.music(), nullptr);
  audio.update(0.25);
  // The update before was mixed from the fade's start, at full level. This short one is mixed from
  // 0.25 s, halfway down, so its peak lies between silence and 0.4.
  audio.update(0.01);
  EXPECT_GT(audio.lastMixPeak(), 0.0f);
  EXPECT_LT(audio.lastMixPeak(), 0.4f);
  audio.update(0.3);
  // The fade ended during the update before, at 0.56 s, so this is the first one mixed wholly
  // after it.
  audio.update(0.1);
  EXPECT_EQ(audio.lastMixPeak(), 0.0f);
  audio.playMusic(nullptr);  // nothing to stop: harmless
  EXPECT_FALSE(audio.isMusicPlaying());
}

TEST(AudioSystem, ClipsAtAnotherRatePlayForTheirOwnDuration) {
  AudioSystem audio(headless());
  const SourceId s = audio.createSource();
  // 11025 frames last 0.5 s at their own rate. Counted at 48000 Hz they would be over after 0.23
  // s, before the first check.
  audio.setClip(s, levelClip("slow", 0.5f, 0.5, 22050));
  audio.play(s);
  audio.update(0.45);
  EXPECT_TRUE(audio.isPlaying(s));
  EXPECT_FLOAT_EQ(audio.lastMixPeak(), 0.5f);
  audio.update(0.1);
  EXPECT_FALSE(audio.isPlaying(s));
}

}  // namespace

namespace {

TEST(BusLimiter, PlaysThatWouldAddUpPastFullScaleAreTurnedDownTogetherAndComeBackAfter) {
  AudioSystem audio(headless());
  // An ordinary source in spite of its name: the chime goes through it as a one-shot, while the
  // music loop is started by playMusic() and needs no source.
  const SourceId music = audio.createSource();
  const SourceId effects = audio.createSource();
  audio.setMusicVolume(0.8f);
  audio.playMusic(levelClip("music", 0.6f, 4.0));
  audio.update(0.1);
  EXPECT_FLOAT_EQ(audio.lastMixPeak(), 0.48f) << "alone, the music is not touched";
  // The cup moment: a win clip and a chime on top of the music, 0.48 + 0.7 + 0.5.
  audio.playOneShot(effects, levelClip("win", 0.7f, 0.5));
  audio.playOneShot(music, levelClip("chime", 0.5f, 0.3));
  audio.update(0.1);
  // The three add up to 1.68, so the whole bus has to be turned down. The small allowance is for
  // float rounding.
  EXPECT_LE(audio.lastMixPeak(), AudioSystem::BUS_CEILING + 1e-6f);
  EXPECT_GT(audio.lastMixPeak(), 0.8f) << "turned down to the ceiling, not below it";
  // The peak came down by gain and not by cutting samples off, which would be counted here.
  EXPECT_EQ(audio.clippedSamples(), 0u);
  // The longer effect ends 0.5 s after its start, which leaves the gain about 2.5 s to rise again.
  // It comes close to 1 gradually, hence the loose tolerances below.
  for (int i = 0; i < 30; ++i) audio.update(0.1);  // the effects end, the bus comes back up
  EXPECT_NEAR(audio.lastMixPeak(), 0.48f, 0.01f);
  EXPECT_NEAR(audio.busGain(), 1.0f, 0.01f);
}

TEST(BusLimiter, AClipHotterThanFullScaleIsBroughtUnderTheCeilingToo) {
  AudioSystem audio(headless());
  const SourceId s = audio.createSource();
  audio.playOneShot(s, levelClip("hot", 1.5f, 0.1));
  // One play is enough to bring the limiter in, since the level of the sum counts and not how many
  // plays make it up. The very first window of the clip must already be under the ceiling.
  audio.update(0.05);
  EXPECT_LE(audio.lastMixPeak(), AudioSystem::BUS_CEILING + 1e-6f);
  EXPECT_EQ(audio.clippedSamples(), 0u);
}

}  // namespace
