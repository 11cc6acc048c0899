// Prebuilt copies of synthesised clips: exact round trips, and every copy that does not fit
// (another rate, a cut or padded file, a foreign file) is passed over for the synthesiser.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/prebuilt_clips.h"
#include "engine/audio/synth.h"

namespace {

using engine::AudioClip;

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "putt-prebuilt-XXXXXX").string();
    // The X's are replaced in place, so the buffer must be writable and outlive the call.
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

// 2000 samples make 1000 stereo frames, from -0.3 to about 0.37. Rounding to 16 bits would alter
// such values, so the exact comparisons below need the floats stored whole.
AudioClip stereoRamp() {
  std::vector<float> samples;
  for (int i = 0; i < 2000; ++i) samples.push_back(static_cast<float>(i) / 3000.0f - 0.3f);
  return AudioClip("music_menu", 48000, 2, samples);
}

TEST(PrebuiltClips, RoundTripIsExact) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(engine::writePrebuiltClip(stereoRamp(), dir.path, error)) << error;
  const auto copy = engine::readPrebuiltClip(dir.path, "music_menu", 48000);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->channels(), 2);
  EXPECT_EQ(copy->sampleRate(), 48000);
  EXPECT_TRUE(copy->streamed()) << "a copy plays from its file";
  // allSamples() is used because this clip streams from its file, while the ramp it is compared
  // with is held in memory.
  EXPECT_EQ(copy->allSamples(), stereoRamp().samples());
  // A copy is found only under its own name and rate; otherwise the reader returns null, which
  // leaves the caller free to synthesise.
  EXPECT_EQ(engine::readPrebuiltClip(dir.path, "music_menu", 44100), nullptr) << "another rate";
  EXPECT_EQ(engine::readPrebuiltClip(dir.path, "music_course", 48000), nullptr) << "another name";
  EXPECT_EQ(engine::readPrebuiltClip({}, "music_menu", 48000), nullptr) << "no folder";
}

TEST(PrebuiltClips, DamagedCopiesAreIgnored) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, as none of the lambdas below captures anything.
    void (*damage)(const std::filesystem::path&);
  };
  const Case cases[] = {
      {"cut short", [](const std::filesystem::path& f) { std::filesystem::resize_file(f, std::filesystem::file_size(f) - 4); }},
      {"padded", [](const std::filesystem::path& f) { std::ofstream(f, std::ios::app | std::ios::binary) << "xxxx"; }},
      {"header only", [](const std::filesystem::path& f) { std::filesystem::resize_file(f, 24); }},
      {"foreign", [](const std::filesystem::path& f) { std::ofstream(f, std::ios::binary) << "RIFF....WAVEfmt and more bytes than a header"; }},
      {"empty", [](const std::filesystem::path& f) { std::ofstream(f, std::ios::binary | std::ios::trunc); }},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh folder and an intact copy, so one kind of damage cannot hide another.
    TempDir dir;
    std::string error;
    ASSERT_TRUE(engine::writePrebuiltClip(stereoRamp(), dir.path, error)) << error;
    // This must be the very file the reader opens. Damage to any other would leave the copy
    // readable and fail the check.
    c.damage(engine::prebuiltClipFile(dir.path, "music_menu", 48000));
    EXPECT_EQ(engine::readPrebuiltClip(dir.path, "music_menu", 48000), nullptr) << c.what;
  }
}

TEST(PrebuiltClips, TheGameReadsTheCopyAndElseSynthesises) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(engine::writePrebuiltClip(stereoRamp(), dir.path, error)) << error;
  const char* before = std::getenv("PUTT_PREBUILT_CLIPS");
  // Copied before setenv, which may invalidate the pointer from getenv. Whether the variable was
  // set at all is kept in before, since unset and empty are restored differently.
  const std::string saved = before ? before : "";
  setenv("PUTT_PREBUILT_CLIPS", dir.path.c_str(), 1);
  const auto fromCopy = engine::synthesizeOrPrebuilt("music_menu", 48000);
  const auto synthesised = engine::synthesizeOrPrebuilt("music_course", 48000);
  // Put back before the ASSERTs, which could leave the test early and hand the changed variable to
  // later tests.
  if (before) setenv("PUTT_PREBUILT_CLIPS", saved.c_str(), 1); else unsetenv("PUTT_PREBUILT_CLIPS");
  ASSERT_NE(fromCopy, nullptr);
  // The ramp is stored under the name of a real clip, so getting it back proves that the file was
  // read and nothing was synthesised.
  EXPECT_EQ(fromCopy->allSamples(), stereoRamp().samples()) << "the copy in the folder is what plays";
  ASSERT_NE(synthesised, nullptr);
  EXPECT_EQ(synthesised->samples(), engine::synthesizeClip("music_course", 48000)->samples());
}

TEST(PrebuiltClips, TheBuildsCopiesMatchTheSynthesiser) {
  const std::filesystem::path dir = engine::prebuiltClipDir();
  ASSERT_FALSE(dir.empty());
  for (const auto& info : engine::synthClips()) {
    // Only music is expected to have a prebuilt copy; the other clips are passed over.
    if (!info.music) continue;
    const auto copy = engine::readPrebuiltClip(dir, info.name, 48000);
    ASSERT_NE(copy, nullptr) << info.name << " has no prebuilt copy in " << dir;
    // Compared sample for sample, so a change to the synthesiser fails here until the copies are
    // built again.
    EXPECT_EQ(copy->allSamples(), engine::synthesizeClip(info.name, 48000)->samples()) << info.name << " is stale";
  }
}

}  // namespace
