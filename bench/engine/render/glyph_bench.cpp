// What a name in a new script costs the GUI's font atlas: starting the atlas (reading the
// fonts and baking the scripts drawn from the start, once per window) and growing it by one
// name of kanji, Hangul and emoji (the rebuild between two frames when such a name first
// appears), each with its pixels kept as a drawing GUI keeps them.
#include <string>

#include <benchmark/benchmark.h>
#include <imgui_internal.h>

#include "engine/render/glyph_atlas.h"

namespace {

using engine::detail::GlyphAtlas;

void BM_AtlasStart(benchmark::State& state) {
  for (auto _ : state) {
    GlyphAtlas atlas(true);
    benchmark::DoNotOptimize(atlas.defaultFont());
  }
}
BENCHMARK(BM_AtlasStart)->Unit(benchmark::kMillisecond);

void BM_AtlasGrowsByAName(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GlyphAtlas atlas(true);
    // A different name every round, so no glyph of it is there yet.
    std::u32string name = U"\u5C71\u7530\uD55C\uAE00\U0001F600";
    name[0] = static_cast<char32_t>(0x4E00 + round % 2000);
    name[2] = static_cast<char32_t>(0xAC00 + round % 2000);
    ++round;
    std::string utf8;
    for (char32_t c : name) {
      char bytes[5] = {};
      ImTextCharToUtf8(bytes, static_cast<unsigned>(c));
      utf8 += bytes;
    }
    atlas.request(utf8);
    state.ResumeTiming();
    atlas.rebuild();
  }
}
BENCHMARK(BM_AtlasGrowsByAName)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
