// Music loops: chords, bass, arpeggios, a tune and drums written on a beat grid into a
// wrapping buffer, so that the loop's end rings on into its start.
#include "game/assets/music_recipes.h"

#include <array>
#include <vector>

#include "engine/audio/synth_dsp.h"

namespace game {
namespace {

using engine::AudioClipPtr;
using namespace engine::synth;

// Both functions walk a table of four-beat bars, turn the bar and eighth-note indices into start
// times in seconds, and add each voice to one shared Buffer, which is levelled and turned into a
// clip at the end. The buffer's length comes from the number of bars, so a new row lengthens the
// loop with no other edit. One fixed-seed Rng per loop is passed to the plucks and percussion in
// call order.
constexpr int REST = -1;

// The arpeggio indexes chord without a bounds check, so each chord needs a note for the highest
// ARPEGGIO entry: four notes in the menu loop, three in the course loop.
struct Bar {
  std::vector<int> chord;    // MIDI notes of the chord, low to high
  int bassRoot;              // MIDI note
  int bassFifth;             // MIDI note
  std::array<int, 8> tune;   // eighth notes, REST for none
};

}  // namespace

AudioClipPtr menuMusic(int rate) {
  // 76 beats a minute gives about 0.789 s a beat, so the four bars last about 12.6 s.
  const double beat = 60.0 / 76.0;
  const std::vector<Bar> bars = {
      {{60, 64, 67, 71}, 48, 55, {76, REST, REST, REST, 74, REST, REST, REST}},  // Cmaj7
      {{57, 60, 64, 67}, 45, 52, {72, REST, REST, REST, 76, REST, REST, REST}},  // Am7
      {{53, 57, 60, 64}, 41, 48, {69, REST, REST, REST, 72, REST, REST, REST}},  // Fmaj7
      {{55, 59, 62, 64}, 43, 50, {74, REST, REST, REST, 71, REST, REST, REST}},  // G6
  };
  Buffer b(rate, beat * 4.0 * static_cast<double>(bars.size()), true, true);
  Rng rng(61);
  // Positions in the chord, not notes: over 60, 64, 67, 71 and raised an octave they give 72, 76,
  // 79, 83, 79, 76, 79, 76.
  static constexpr int ARPEGGIO[] = {0, 1, 2, 3, 2, 1, 2, 1};
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Bar& bar = bars[i];
    const double t0 = beat * 4.0 * static_cast<double>(i);
    for (int note : bar.chord) pad(b, t0, beat * 4.0, midiHz(note), 0.11f);
    bass(b, t0, beat * 2.0 - 0.05, midiHz(bar.bassRoot), 0.28f);
    bass(b, t0 + beat * 2.0, beat * 2.0 - 0.05, midiHz(bar.bassFifth), 0.22f);
    for (int e = 0; e < 8; ++e) {
      const double at = t0 + beat * 0.5 * e;
      const int note = bar.chord[static_cast<std::size_t>(ARPEGGIO[e])] + 12;
      // Plucks start half a beat apart but are given 1.5 beats, so they overlap; the last one of
      // the last bar runs a beat past the loop's end and relies on the wrap.
      pluck(b, rng, at, beat * 1.5, midiHz(note), 0.14f, e % 2 == 0 ? -0.35f : 0.35f, 0.993f);
      // REST is no MIDI note, so it must be caught before midiHz.
      if (bar.tune[static_cast<std::size_t>(e)] != REST) {
        mallet(b, at, midiHz(bar.tune[static_cast<std::size_t>(e)]), 0.16f, 0.5, 0.1f);
      }
      shaker(b, rng, at + beat * 0.25, 0.035f, 0.4f);
    }
  }
  b.normalize(0.6f);
  return b.toClip("music_menu");
}

AudioClipPtr courseMusic(int rate) {
  const double beat = 0.5;  // 120 beats a minute
  const std::vector<Bar> bars = {
      {{55, 59, 62}, 43, 50, {74, REST, 71, REST, 74, 76, 74, REST}},         // G
      {{54, 57, 62}, 38, 45, {69, REST, 74, REST, 78, REST, 76, REST}},       // D
      {{52, 55, 59}, 40, 47, {71, REST, 74, REST, 79, REST, 78, 76}},         // Em
      {{52, 55, 60}, 36, 43, {76, REST, 72, REST, 67, REST, REST, REST}},     // C
      {{55, 59, 62}, 43, 50, {74, REST, 71, REST, 74, 76, 79, REST}},         // G
      {{54, 57, 62}, 38, 45, {78, REST, 74, REST, 69, REST, 74, REST}},       // D
      {{52, 55, 60}, 36, 43, {76, REST, 79, REST, 76, REST, 72, REST}},       // C
      {{54, 57, 62}, 38, 45, {74, REST, REST, REST, 69, REST, 71, REST}},     // D
  };
  Buffer b(rate, beat * 4.0 * static_cast<double>(bars.size()), true, true);
  Rng rng(67);
  static constexpr int ARPEGGIO[] = {0, 1, 2, 1, 0, 1, 2, 1};
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Bar& bar = bars[i];
    const double t0 = beat * 4.0 * static_cast<double>(i);
    for (int note : bar.chord) pad(b, t0, beat * 4.0, midiHz(note), 0.05f);
    // Root, root, fifth, octave: 43, 43, 50, 55 in the first bar.
    const int bassLine[] = {bar.bassRoot, bar.bassRoot, bar.bassFifth, bar.bassRoot + 12};
    for (int q = 0; q < 4; ++q) bass(b, t0 + beat * q, beat * 0.9, midiHz(bassLine[q]), 0.3f);
    for (int e = 0; e < 8; ++e) {
      const double at = t0 + beat * 0.5 * e;
      const int note = bar.chord[static_cast<std::size_t>(ARPEGGIO[e])] + 12;
      pluck(b, rng, at, beat * 1.2, midiHz(note), 0.15f, e % 2 == 0 ? -0.4f : 0.4f);
      if (bar.tune[static_cast<std::size_t>(e)] != REST) {
        mallet(b, at, midiHz(bar.tune[static_cast<std::size_t>(e)]), 0.24f, 0.28, 0.15f);
      }
      hat(b, rng, at, e % 2 == 0 ? 0.06f : 0.1f, 0.3f);
    }
    kick(b, t0, 0.55f);
    kick(b, t0 + beat * 2.0, 0.5f);
    // Every second bar gets a pickup kick half a beat before the next bar; in the last bar, at
    // 15.75 s of 16, it leads back into the start.
    if (i % 2 == 1) kick(b, t0 + beat * 3.5, 0.35f);
    snare(b, rng, t0 + beat, 0.22f);
    snare(b, rng, t0 + beat * 3.0, 0.22f);
  }
  // Levelling comes after all voices are in, so the gains above set only their balance.
  b.normalize(0.65f);
  return b.toClip("music_course");
}

}  // namespace game
