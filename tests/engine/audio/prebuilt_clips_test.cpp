// Prebuilt copies of synthesised clips, encoded as Ogg Vorbis: a copy sounds as its clip does
// (within what a lossy codec changes), the build's copies are the synthesiser's loops and come
// out byte for byte the same at every build, and a copy that is damaged, cut short or foreign
// is refused with the file's name while the game synthesises the loop instead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/audio/prebuilt_clips.h"
#include "engine/audio/synth.h"
#include "engine/audio/tool/vorbis_encoder.h"
#include "engine/log/log.h"

namespace {

using engine::AudioClip;

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // mkdtemp writes the unique name over the X's in place, so it needs a string of its own that
    // it may change.
    std::string pattern = (std::filesystem::temp_directory_path() / "putt-prebuilt-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

// Two seconds of a chord that swells, different in each ear: music-like, so the codec keeps it.
AudioClip chord(int rate = 48000) {
  std::vector<float> samples;
  const double tau = 6.283185307179586;
  for (int i = 0; i < 2 * rate; ++i) {
    const double t = static_cast<double>(i) / rate;
    // One full swell in the two seconds: from 0.5 up to 1 at 0.5 s, down to 0 at 1.5 s and back to
    // 0.5. With at most 1.5 from the two sines, no sample passes 0.3 * 1.5 = 0.45, well below full
    // scale.
    const double swell = 0.5 + 0.5 * std::sin(tau * 0.5 * t);
    samples.push_back(static_cast<float>(0.3 * swell * (std::sin(tau * 220.0 * t) + 0.5 * std::sin(tau * 330.0 * t))));
    samples.push_back(static_cast<float>(0.3 * swell * (std::sin(tau * 277.2 * t) + 0.5 * std::sin(tau * 440.0 * t))));
  }
  // The samples are interleaved, left before right. The name becomes part of the copy's file name,
  // so the tests look for it under "music_menu".
  return AudioClip("music_menu", rate, 2, samples);
}

// Signal to noise of `copy` against `original`, in dB.
double snr(const std::vector<float>& original, const std::vector<float>& copy) {
  double signal = 0.0, noise = 0.0;
  for (std::size_t i = 0; i < original.size(); ++i) {
    const double o = original[i];
    // Samples missing from a short copy count as silence, so a cut copy scores badly instead of
    // being read past its end. Samples beyond the original's length are not looked at.
    const double d = o - (i < copy.size() ? static_cast<double>(copy[i]) : 0.0);
    signal += o * o;
    noise += d * d;
  }
  // The floor keeps identical clips from dividing by zero. As a measure, 25 dB means noise with
  // about 1/316 of the signal's power.
  return 10.0 * std::log10(signal / std::max(noise, 1e-30));
}

std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Stream buffer iterators take the bytes as they are, without skipping white space. A file that
  // cannot be opened gives an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
  // The stream is a temporary, so the file is closed at the end of this statement and complete for
  // whoever reads it next.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(PrebuiltClips, ACopyIsTheClipWithinTheCodecsLoss) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(engine::writePrebuiltClip(chord(), dir.path, error)) << error;
  EXPECT_TRUE(std::filesystem::exists(dir.path / "music_menu@48000.ogg"));
  // Two seconds of stereo floats are 768000 bytes, so the copy may take up to 76800.
  EXPECT_LT(std::filesystem::file_size(dir.path / "music_menu@48000.ogg"), 2u * 48000u * 2u * 4u / 10u)
      << "a tenth of the raw samples at most";
  const auto copy = engine::readPrebuiltClip(dir.path, "music_menu", 48000, error);
  ASSERT_NE(copy, nullptr) << error;
  EXPECT_EQ(copy->channels(), 2);
  EXPECT_EQ(copy->sampleRate(), 48000);
  EXPECT_EQ(copy->frameCount(), chord().frameCount()) << "a loop keeps its length to the frame";
  EXPECT_TRUE(copy->streamed()) << "a copy is decoded as it plays";
  EXPECT_GT(snr(chord().samples(), copy->allSamples()), 25.0);
  EXPECT_NEAR(copy->peak(), chord().peak(), 0.05f);
  // The rate is part of the file name, so asking for 44100 finds no file. That returns null with
  // an empty error, which tells a missing copy from a damaged one.
  EXPECT_EQ(engine::readPrebuiltClip(dir.path, "music_menu", 44100, error), nullptr) << "another rate";
  EXPECT_EQ(error, "") << "no copy is not a fault";
  EXPECT_EQ(engine::readPrebuiltClip(dir.path, "music_course", 48000, error), nullptr) << "another name";
  EXPECT_EQ(engine::readPrebuiltClip({}, "music_menu", 48000, error), nullptr) << "no folder";
}

TEST(PrebuiltClips, DamagedCopiesAreRefusedNamingTheFile) {
  // `damage` gets the whole file's bytes and returns the spoilt ones. The lambdas capture nothing,
  // which lets them convert to this plain function pointer. `reason` has to appear in the error.
  struct Case {
    const char* what;
    std::string (*damage)(std::string);
    const char* reason;
  };
  const Case cases[] = {
      {"cut short", [](std::string b) { return b.substr(0, b.size() - 100); }, "cut short"},
      {"its last page lost", [](std::string b) { return b.substr(0, b.rfind("OggS")); }, "no last page"},
      {"a byte changed", [](std::string b) { b[b.size() / 2] ^= 0x20; return b; }, "checksum"},
      {"a page lost", [](std::string b) {
         // Each Ogg page starts with "OggS". This finds one page start past a third of the file
         // and the next one after it, where + 4 steps over the mark just found, and takes out what
         // lies between. The pages left are whole with valid checksums, so only the gap in their
         // numbering gives the loss away.
         const std::size_t third = b.find("OggS", b.size() / 3);
         return b.substr(0, third) + b.substr(b.find("OggS", third + 4));
       }, "out of order"},
      {"padded", [](std::string b) { return b + "xxxx"; }, "follow the stream's last page"},
      {"headers only", [](std::string b) { return b.substr(0, 60); }, "cut short"},
      {"foreign", [](std::string) { return std::string("RIFF....WAVEfmt and more bytes than a header"); }, "not an Ogg file"},
      {"empty", [](std::string) { return std::string(); }, "empty"},
  };
  TempDir dir;
  std::string error;
  ASSERT_TRUE(engine::writePrebuiltClip(chord(), dir.path, error)) << error;
  const std::filesystem::path file = engine::prebuiltClipFile(dir.path, "music_menu", 48000);
  const std::string whole = bytesOf(file);
  for (const Case& c : cases) {
    // Every case starts from the undamaged bytes, so the damage does not pile up from one case to
    // the next.
    writeBytes(file, c.damage(whole));
    EXPECT_EQ(engine::readPrebuiltClip(dir.path, "music_menu", 48000, error), nullptr) << c.what;
    EXPECT_NE(error.find(file.string()), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  // A copy at another rate under this rate's name.
  ASSERT_TRUE(engine::writeVorbisFile(chord(44100), file, error)) << error;
  // This file is sound in itself, so only comparing the stream's own rate with the one asked for
  // can refuse it.
  EXPECT_EQ(engine::readPrebuiltClip(dir.path, "music_menu", 48000, error), nullptr);
  EXPECT_NE(error.find("44100 Hz"), std::string::npos) << error;
}

TEST(PrebuiltClips, TheGameDecodesTheCopyAndSynthesisesWhenItIsRefused) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(engine::writePrebuiltClip(chord(), dir.path, error)) << error;
  ASSERT_TRUE(engine::writePrebuiltClip(AudioClip("music_course", 48000, 2, chord().samples()), dir.path, error)) << error;
  const std::filesystem::path course = engine::prebuiltClipFile(dir.path, "music_course", 48000);
  // The menu's copy stays whole and the course's is cut, so one run shows both ways through
  // synthesizeOrPrebuilt().
  writeBytes(course, bytesOf(course).substr(0, 5000));
  const char* before = std::getenv("PUTT_PREBUILT_CLIPS");
  // The value is copied because setenv may invalidate the pointer getenv gave. Afterwards `before`
  // only tells whether the variable was set at all.
  const std::string saved = before ? before : "";
  setenv("PUTT_PREBUILT_CLIPS", dir.path.c_str(), 1);
  engine::LogCapture log;
  const auto fromCopy = engine::synthesizeOrPrebuilt("music_menu", 48000);
  const auto synthesised = engine::synthesizeOrPrebuilt("music_course", 48000);
  // Put back before the first ASSERT, which would leave the test early and let later tests look in
  // a folder that has been removed.
  if (before) setenv("PUTT_PREBUILT_CLIPS", saved.c_str(), 1); else unsetenv("PUTT_PREBUILT_CLIPS");
  ASSERT_NE(fromCopy, nullptr);
  EXPECT_TRUE(fromCopy->streamed()) << "the copy in the folder is what plays";
  EXPECT_EQ(fromCopy->frameCount(), chord().frameCount());
  ASSERT_NE(synthesised, nullptr);
  // Exact equality: the fallback is the synthesiser's own output, with nothing left of the damaged
  // copy.
  EXPECT_EQ(synthesised->samples(), engine::synthesizeClip("music_course", 48000)->samples());
  // Only the refused copy is logged. The one that was good adds no line.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find(course.string()), std::string::npos) << log.lines()[0];
  EXPECT_NE(log.lines()[0].find("synthesising"), std::string::npos) << log.lines()[0];
}

TEST(PrebuiltClips, TheBuildsCopiesAreTheSynthesisersLoopsAndReproducible) {
  const std::filesystem::path dir = engine::prebuiltClipDir();
  ASSERT_FALSE(dir.empty());
  TempDir again;
  for (const auto& info : engine::synthClips()) {
    // Only the clips marked as music are expected to have copies, each at both rates below.
    if (!info.music) continue;
    for (const int rate : {48000, 44100}) {
      const std::string what = info.name + " at " + std::to_string(rate) + " Hz";
      std::string error;
      const auto copy = engine::readPrebuiltClip(dir, info.name, rate, error);
      ASSERT_NE(copy, nullptr) << what << " has no usable copy in " << dir << ": " << error;
      const auto synthesised = engine::synthesizeClip(info.name, rate);
      EXPECT_EQ(copy->frameCount(), synthesised->frameCount()) << what;
      // 20 dB allows noise of a hundredth of the signal's power. A copy made from an older recipe
      // differs by far more than the codec's loss and falls below that.
      EXPECT_GT(snr(synthesised->samples(), copy->allSamples()), 20.0) << what << " is stale or badly encoded";
      // The loop is encoded afresh into an empty folder and compared byte by byte with the build's
      // file, so anything in the stream that varied from run to run, such as a random serial
      // number, would fail here.
      ASSERT_TRUE(engine::writePrebuiltClip(*synthesised, again.path, error)) << error;
      EXPECT_EQ(bytesOf(engine::prebuiltClipFile(again.path, info.name, rate)),
                bytesOf(engine::prebuiltClipFile(dir, info.name, rate)))
          << what << ": the encoder gives other bytes for the same loop";
    }
  }
}

}  // namespace
