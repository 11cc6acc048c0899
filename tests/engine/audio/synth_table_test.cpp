// The synthesiser's table: it builds the clips of the installed recipes, at the rate asked for
// within its bounds, and refuses a table it could not look names up in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/synth.h"
#include "engine/audio/synth_dsp.h"
#include "engine/log/api_misuse.h"

namespace {

engine::AudioClipPtr beep(int rate) {
  engine::synth::Buffer buffer(rate, 0.1, false, false);
  engine::synth::tone(buffer, 0.0, 0.1, 440.0, 0.5f, 0.05);
  return buffer.toClip("beep");
}

const std::vector<engine::SynthRecipe> TABLE = {{{"beep", "a short beep", false}, beep}};

// Installs a table for one test and puts the one before back.
class SynthTable : public ::testing::Test {
 protected:
  SynthTable() : m_previous(engine::installSynthRecipes(TABLE)) {}
  ~SynthTable() override { engine::installSynthRecipes(m_previous); }

 private:
  std::span<const engine::SynthRecipe> m_previous;
};

TEST_F(SynthTable, BuildsTheInstalledClipsOnlyAtAClampedRate) {
  const std::vector<engine::SynthClipInfo> clips = engine::synthClips();
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].name, "beep");
  const engine::AudioClipPtr clip = engine::synthesizeClip("beep", 22050);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->sampleRate(), 22050);
  EXPECT_GT(clip->peak(), 0.1f);
  EXPECT_EQ(engine::synthesizeClip("beep", 1)->sampleRate(), 8000);
  EXPECT_EQ(engine::synthesizeClip("beep", 1'000'000)->sampleRate(), 192000);
  EXPECT_EQ(engine::synthesizeClip("stroke"), nullptr) << "only the installed table's clips";
}

TEST_F(SynthTable, ATableWithAnUnnamedUnbuildableOrRepeatedRecipeIsRefused) {
  const std::vector<std::vector<engine::SynthRecipe>> bad = {
      {{{"", "no name", false}, beep}},
      {{{"silence", "no build", false}, nullptr}},
      {{{"beep", "once", false}, beep}, {{"beep", "twice", false}, beep}},
  };
  for (const auto& table : bad) {
    std::vector<std::string> reported;
    engine::ApiMisuseScope scope([&](const std::string& message) { reported.push_back(message); });
    engine::installSynthRecipes(table);
    ASSERT_EQ(reported.size(), 1u) << table[0].info.description;
    EXPECT_THAT(reported[0], ::testing::HasSubstr("installSynthRecipes"));
    EXPECT_EQ(engine::synthClips().size(), 1u) << "the table before stays";
  }
}

}  // namespace
