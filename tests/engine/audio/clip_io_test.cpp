// Clip files: WAV written and read back, the sound tool's files, and clear errors on bad files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"

namespace {

namespace fs = std::filesystem;
using engine::AudioClip;

class ClipFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run side by side out of each other's
    // folders.
    m_dir = fs::temp_directory_path() / ("putt-audio-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed never reached TearDown, and its process id can come round again, so
    // leftovers are cleared first.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  fs::path write(const std::string& name, const std::string& bytes) const {
    const fs::path p = m_dir / name;
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // test reads it.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  fs::path m_dir;
};

// The ASSERTs leave only this helper, not the calling test. They come first so that the loop never
// indexes past the end of the shorter clip.
void expectSameSamples(const AudioClip& a, const AudioClip& b) {
  ASSERT_EQ(a.sampleRate(), b.sampleRate());
  ASSERT_EQ(a.channels(), b.channels());
  ASSERT_EQ(a.frameCount(), b.frameCount());
  float worst = 0.0f;
  for (std::size_t i = 0; i < a.samples().size(); ++i) {
    worst = std::max(worst, std::fabs(a.samples()[i] - b.samples()[i]));
  }
  // One and a half steps of the 16-bit scale, about 0.000046.
  EXPECT_LE(worst, 1.5f / 32767.0f);  // 16-bit quantisation
}

TEST_F(ClipFiles, WavRoundTripsMonoAndStereo) {
  std::vector<float> stereo;
  for (int i = 0; i < 1000; ++i) {
    stereo.push_back(std::sin(static_cast<float>(i) * 0.05f) * 0.9f);
    // The right side jumps between both ends of the range, where a wrong scale would overflow, and
    // differs from the left, so swapped channels show.
    stereo.push_back(i % 2 == 0 ? -1.0f : 1.0f);
  }
  const AudioClip clips[] = {
      *engine::synthesizeClip("click", 44100),
      AudioClip("stereo", 22050, 2, stereo),
  };
  for (const AudioClip& clip : clips) {
    const fs::path file = m_dir / (clip.name() + ".wav");
    std::string error;
    ASSERT_TRUE(engine::writeWavFile(clip, file, error)) << error;
    const engine::ClipLoadResult loaded = engine::loadAudioClip(file);
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_EQ(loaded.clip->name(), clip.name());
    expectSameSamples(*loaded.clip, clip);
  }
  // A loaded clip takes its name from the file without the extension, unless the caller passes
  // one.
  const engine::ClipLoadResult renamed = engine::loadAudioClip(m_dir / "click.wav", "UI/Click");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed.clip->name(), "UI/Click");
}

TEST_F(ClipFiles, TheSoundToolWritesEverySynthesisedClip) {
  // The command goes through the shell, so the paths are quoted against spaces and the tool's
  // listing is sent to a file in the test's folder.
  const std::string command = std::string("\"") + PUTT_SOUNDS_TOOL + "\" \"" + m_dir.string() + "\" --rate 16000 > \"" +
                              (m_dir / "listing.txt").string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const engine::SynthClipInfo& info : engine::synthClips()) {
    const engine::ClipLoadResult loaded = engine::loadAudioClip(m_dir / (info.name + ".wav"));
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_EQ(loaded.clip->name(), info.name);
    // Compared at the same 16000 rate: a tool that ignored --rate would fail on the sample rate
    // alone.
    expectSameSamples(*loaded.clip, *engine::synthesizeClip(info.name, 16000));
  }
}

TEST_F(ClipFiles, TheSoundToolRejectsABadRate) {
  const std::string command = std::string("\"") + PUTT_SOUNDS_TOOL + "\" \"" + m_dir.string() + "\" --rate fast 2>/dev/null";
  EXPECT_NE(std::system(command.c_str()), 0);
  // The rate has to be checked before anything is written, so a refused call leaves no clips
  // behind.
  EXPECT_FALSE(fs::exists(m_dir / "click.wav"));
}

TEST_F(ClipFiles, BadFilesGiveAnErrorNamingTheFile) {
  struct Case {
    const char* file;
    std::string bytes;
    const char* reason;
  };
  // The lengths are given because the bytes contain zeros, at which a plain C string would stop.
  // The file ends right after the format chunk's size, before its fields.
  std::string headerOnly = std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + std::string("\x10\x00\x00\x00", 4);
  // Each case gets one step further. The last starts with the real OGG marker, so it is recognised
  // as OGG and has to be refused by the decoder.
  const Case cases[] = {
      {"empty.wav", "", "empty"},
      {"text.wav", "this is not a sound", "not a WAV or OGG file"},
      {"truncated.wav", headerOnly, "not a readable WAV file"},
      {"garbage.ogg", std::string("OggS") + std::string(200, '\x07'), "not a readable OGG Vorbis file"},
  };
  for (const Case& c : cases) {
    const fs::path file = write(c.file, c.bytes);
    const engine::ClipLoadResult result = engine::loadAudioClip(file);
    EXPECT_FALSE(result) << c.file;
    EXPECT_EQ(result.clip, nullptr);
    EXPECT_NE(result.error.find(file.string()), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
  }
  const engine::ClipLoadResult missing = engine::loadAudioClip(m_dir / "missing.wav");
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.error.find((m_dir / "missing.wav").string()), std::string::npos);
  EXPECT_NE(missing.error.find("cannot be opened"), std::string::npos);
}

TEST_F(ClipFiles, WritingWhereNoFileCanBeMadeFailsClearly) {
  std::string error;
  // The parent folder is never made, and the writer is expected to report that rather than create
  // it.
  const fs::path file = m_dir / "no-such-folder" / "click.wav";
  EXPECT_FALSE(engine::writeWavFile(*engine::synthesizeClip("click"), file, error));
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
}

}  // namespace

namespace {

class ClipLibraryFiles : public ClipFiles {};

TEST_F(ClipLibraryFiles, ResolvesSynthAndFileReferencesOnceEach) {
  fs::create_directories(m_dir / "Sounds");
  std::string error;
  const AudioClip knock("knock", 22050, 1, std::vector<float>(2205, 0.25f));
  ASSERT_TRUE(engine::writeWavFile(knock, m_dir / "Sounds" / "knock.wav", error)) << error;

  // The rate given here is for synthesised clips. Clips from files keep their own, as the 22050 of
  // the knock shows.
  engine::ClipLibrary library(m_dir, 44100);
  const engine::ClipLoadResult synth = library.get("synth:stroke");
  ASSERT_TRUE(synth) << synth.error;
  EXPECT_EQ(synth.clip->name(), "stroke");
  EXPECT_EQ(synth.clip->sampleRate(), 44100);
  EXPECT_EQ(library.get("synth:stroke").clip, synth.clip);  // built once

  const engine::ClipLoadResult file = library.get("Sounds/knock");
  ASSERT_TRUE(file) << file.error;
  EXPECT_EQ(file.clip->sampleRate(), 22050);
  EXPECT_EQ(file.clip->frameCount(), 2205u);
  // The same file under another spelling is a reference of its own, with its own entry in the
  // library.
  const engine::ClipLoadResult withExtension = library.get("Sounds/knock.wav");
  ASSERT_TRUE(withExtension) << withExtension.error;

  const engine::ClipLoadResult fallback = library.get("Sounds/splash");  // no file: the synthesiser's
  ASSERT_TRUE(fallback) << fallback.error;
  EXPECT_EQ(fallback.clip->name(), "splash");
  // One entry for each reference text: synth:stroke, Sounds/knock, Sounds/knock.wav and
  // Sounds/splash. The repeated synth:stroke adds none.
  EXPECT_EQ(library.size(), 4u);
}

TEST_F(ClipLibraryFiles, RefusesReferencesLeavingTheContentFolderAndNamesWhatFailed) {
  fs::create_directories(m_dir / "content" / "Sounds");
  // A real file outside the content folder, so that a refusal cannot be mistaken for a file that
  // is merely absent.
  write("outside.wav", "RIFF");
  write("content/Sounds/broken.wav", "not audio");
  // The link's path looks as if it stays inside, so only resolving it reveals where it leads;
  // checking the text for \"..\" is not enough.
  fs::create_symlink(m_dir / "outside.wav", m_dir / "content" / "Sounds" / "link.wav");
  engine::ClipLibrary library(m_dir / "content");
  struct Case {
    const char* reference;
    const char* mentions;
  };
  // Sounds/missing has no file, so its error speaks of the synthesiser that was tried next.
  // Sounds/broken has one, so its error is about the bytes in it.
  const Case cases[] = {
      {"", "empty"},
      {"../outside.wav", "must not leave the content folder"},
      {"Sounds/../../outside", "must not leave the content folder"},
      {"/etc/hostname", "inside the content folder"},
      {"Sounds/link", "leads outside the content folder"},
      {"synth:no_such", "no clip named \"no_such\""},
      {"Sounds/missing", "no synthesised clip"},
      {"Sounds/broken", "not a WAV or OGG file"},
  };
  for (const Case& c : cases) {
    const engine::ClipLoadResult result = library.get(c.reference);
    EXPECT_FALSE(result) << c.reference;
    EXPECT_NE(result.error.find(c.mentions), std::string::npos) << result.error;
    // Every text contains the empty string, so this check would mean nothing for the empty
    // reference.
    if (*c.reference != '\0') {
      EXPECT_NE(result.error.find(c.reference), std::string::npos) << result.error;
    }
  }
  // Failed lookups leave no entry behind.
  EXPECT_EQ(library.size(), 0u);
}

}  // namespace
