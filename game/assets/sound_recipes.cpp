// The game's sound effects as recipes, and the table of every clip the game synthesises.
#include "game/assets/sounds.h"

#include <string>

#include "engine/audio/synth_dsp.h"
#include "game/assets/music_recipes.h"

namespace game {
namespace {

using engine::AudioClipPtr;
using namespace engine::synth;

// Putter on ball: a hard click over a short, bright resonance and a low thump.
AudioClipPtr stroke(int rate) {
  Buffer b(rate, 0.32, false, false);
  Rng rng(11);
  noise(b, rng, 0.0, 0.006, 0.7f, 0.0012, 0.0, 0.0, 2500.0);
  tone(b, 0.0, 0.15, 1250.0, 0.6f, 0.018);
  tone(b, 0.0, 0.06, 2650.0, 0.28f, 0.008);
  tone(b, 0.0, 0.25, 190.0, 0.35f, 0.035, 0.0f, 0.001, 150.0);
  b.normalize(0.9f);
  return b.toClip("stroke");
}

// Ball on a wooden border: the low modes of a plank, knocked.
AudioClipPtr wallHit(int rate) {
  Buffer b(rate, 0.4, false, false);
  Rng rng(23);
  bandNoise(b, rng, 0.0, 0.02, 1.4f, 0.003, 1500.0, 1.2);
  tone(b, 0.0, 0.38, 205.0, 1.0f, 0.06);
  tone(b, 0.0, 0.25, 535.0, 0.6f, 0.04);
  tone(b, 0.0, 0.15, 1130.0, 0.35f, 0.022);
  tone(b, 0.0, 0.08, 2310.0, 0.18f, 0.01);
  b.normalize(0.85f);
  return b.toClip("wall_hit");
}

// Ball into water: a noisy splash darkening as it settles, then a few bubbles.
AudioClipPtr splash(int rate) {
  Buffer b(rate, 1.0, false, false);
  Rng rng(37);
  noise(b, rng, 0.0, 0.95, 0.9f, 0.17, 0.008, 7000.0, 120.0, 0.0f, 700.0);
  noise(b, rng, 0.0, 0.25, 0.35f, 0.05, 0.002, 0.0, 3000.0);
  for (int i = 0; i < 7; ++i) {
    const double at = rng.uniform(0.07f, 0.62f);
    const double f = rng.uniform(450.0f, 1300.0f);
    const double len = rng.uniform(0.04f, 0.08f);
    tone(b, at, len, f, rng.uniform(0.12f, 0.25f), len / 3.0, 0.0f, 0.003, f * 1.7);
  }
  b.normalize(0.8f);
  return b.toClip("splash");
}

// Ball into the cup: a few quickening rattles against the cup's rim, then a hollow plop.
AudioClipPtr cupDrop(int rate) {
  Buffer b(rate, 0.65, false, false);
  Rng rng(41);
  const double hits[] = {0.0, 0.085, 0.15, 0.195, 0.225};
  float amp = 0.7f;
  for (double at : hits) {
    noise(b, rng, at, 0.01, amp * 0.6f, 0.0015, 0.0, 9000.0, 3000.0);
    tone(b, at, 0.08, 1850.0, amp * 0.5f, 0.012);
    tone(b, at, 0.06, 3120.0, amp * 0.3f, 0.009);
    tone(b, at, 0.05, 4730.0, amp * 0.2f, 0.006);
    amp *= 0.72f;
  }
  tone(b, 0.25, 0.35, 260.0, 1.0f, 0.07, 0.0f, 0.004, 105.0);
  tone(b, 0.25, 0.3, 75.0, 0.5f, 0.06);
  b.normalize(0.85f);
  return b.toClip("cup_drop");
}

// Hole won: a short rising arpeggio, the top note left ringing over its chord.
AudioClipPtr win(int rate) {
  Buffer b(rate, 1.4, false, false);
  const double notes[] = {72, 76, 79, 84};  // C5 E5 G5 C6
  for (std::size_t i = 0; i < 4; ++i) mallet(b, 0.11 * static_cast<double>(i), midiHz(notes[i]), 0.7f, i == 3 ? 0.45 : 0.22);
  for (double n : {72.0, 76.0, 79.0}) pad(b, 0.33, 0.45, midiHz(n), 0.12f);
  b.normalize(0.8f);
  return b.toClip("win");
}

// Hole failed: four falling muted-horn tones, the last one sagging and wobbling.
AudioClipPtr failedHole(int rate) {
  Buffer b(rate, 1.8, false, false);
  const double notes[] = {67, 66, 65};  // G4 F#4 F4
  for (std::size_t i = 0; i < 3; ++i) brass(b, 0.38 * static_cast<double>(i), 0.34, midiHz(notes[i]), 0.5f);
  brass(b, 1.14, 0.62, midiHz(64), 0.5f, 0.0f, 0.012, -0.7);  // E4, sagging
  b.normalize(0.5f);  // sustained tones: a lower peak for the same loudness as the chimes
  return b.toClip("failed_hole");
}

// Hole in one: a brass fanfare (pickup triplet, then a held major chord) with a sparkle on top.
AudioClipPtr holeInOne(int rate) {
  Buffer b(rate, 2.5, false, false);
  for (int i = 0; i < 3; ++i) brass(b, 0.1 * i, 0.09, midiHz(67), 0.45f);
  brass(b, 0.3, 0.26, midiHz(72), 0.5f);
  brass(b, 0.58, 0.13, midiHz(67), 0.42f);
  for (double n : {72.0, 76.0, 79.0}) brass(b, 0.74, 1.6, midiHz(n), 0.33f, 0.0f, 0.006);
  const double sparkle[] = {84, 88, 91, 96, 91, 96};
  for (std::size_t i = 0; i < 6; ++i) mallet(b, 0.76 + 0.07 * static_cast<double>(i), midiHz(sparkle[i]), 0.22f, 0.25);
  b.normalize(0.85f);
  return b.toClip("hole_in_one");
}

// The call for a finished hole: one chime per stroke, brighter and rising for fewer strokes,
// falling and lower for more.
AudioClipPtr strokesCall(int rate, int strokes) {
  static const std::vector<double> MOTIFS[] = {
      {79, 84},              // 2: G5 C6
      {76, 79, 84},          // 3: E5 G5 C6
      {76, 74, 76, 72},      // 4: E5 D5 E5 C5
      {67, 65, 64, 62, 60},  // 5: G4 F4 E4 D4 C4
  };
  const std::vector<double>& motif = MOTIFS[strokes - 2];
  const double gap = 0.13;
  Buffer b(rate, gap * static_cast<double>(motif.size()) + 0.6, false, false);
  for (std::size_t i = 0; i < motif.size(); ++i) {
    const bool last = i + 1 == motif.size();
    mallet(b, gap * static_cast<double>(i), midiHz(motif[i]), last ? 0.75f : 0.6f, last ? 0.3 : 0.07);
  }
  b.normalize(0.75f);
  return b.toClip("strokes_" + std::to_string(strokes));
}

// Button press: a tiny, soft tick.
AudioClipPtr click(int rate) {
  Buffer b(rate, 0.06, false, false);
  Rng rng(53);
  noise(b, rng, 0.0, 0.004, 0.4f, 0.0008, 0.0, 0.0, 3000.0);
  tone(b, 0.0, 0.04, 2200.0, 0.6f, 0.004);
  tone(b, 0.0, 0.05, 900.0, 0.3f, 0.006);
  b.normalize(0.6f);
  return b.toClip("click");
}

AudioClipPtr strokes2(int rate) { return strokesCall(rate, 2); }
AudioClipPtr strokes3(int rate) { return strokesCall(rate, 3); }
AudioClipPtr strokes4(int rate) { return strokesCall(rate, 4); }
AudioClipPtr strokes5(int rate) { return strokesCall(rate, 5); }

}  // namespace

std::span<const engine::SynthRecipe> soundRecipes() {
  static const std::vector<engine::SynthRecipe> table = {
      {{"stroke", "putter striking the ball: a short wooden tock", false}, stroke},
      {{"wall_hit", "ball knocking a wooden border", false}, wallHit},
      {{"splash", "ball falling into water: a splash and bubbles", false}, splash},
      {{"cup_drop", "ball rattling into the cup and dropping", false}, cupDrop},
      {{"win", "hole won: a rising arpeggio", false}, win},
      {{"failed_hole", "hole failed: falling horn tones", false}, failedHole},
      {{"hole_in_one", "hole in one: a brass fanfare", false}, holeInOne},
      {{"strokes_2", "hole finished in 2 strokes: two rising chimes", false}, strokes2},
      {{"strokes_3", "hole finished in 3 strokes: three rising chimes", false}, strokes3},
      {{"strokes_4", "hole finished in 4 strokes: four level chimes", false}, strokes4},
      {{"strokes_5", "hole finished in 5 strokes: five falling chimes", false}, strokes5},
      {{"click", "user interface click", false}, click},
      {{"music_menu", "calm menu loop: soft pad, bass and plucked arpeggio", true}, menuMusic},
      {{"music_course", "bright course loop: plucks, bells, bass and drums", true}, courseMusic},
  };
  return table;
}

}  // namespace game
