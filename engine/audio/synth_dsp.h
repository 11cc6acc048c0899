// The sound synthesiser's instruments: a render buffer, deterministic noise, and the notes,
// noises and drums an application's recipes (synth.h) play into it.
// Times are seconds, frequencies Hz, amplitudes linear; pan is -1 (left) .. 1 (right).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio.h"

namespace engine::synth {

// Render target. A wrapping buffer folds anything written past its end back onto its start,
// which makes a loop seamless.
class Buffer {
 public:
  Buffer(int rate, double seconds, bool stereo, bool wrap);

  int rate() const { return m_rate; }
  std::size_t frames() const { return m_left.size(); }
  double seconds() const { return static_cast<double>(frames()) / m_rate; }
  // Frame index of time `t`; for a non-wrapping buffer, frames past the end are dropped by add().
  long long frameAt(double t) const;

  // Left and right gains of a pan position: constant power, unity on both sides at the centre.
  struct Pan {
    float left;
    float right;
  };
  static Pan pan(float position);
  void add(long long frame, float value, Pan pan) {
    const auto size = static_cast<long long>(m_left.size());
    if (m_wrap && size > 0 && (frame >= size || frame < 0)) {
      frame %= size;
      if (frame < 0) frame += size;
    }
    if (frame < 0 || frame >= size) return;
    const auto i = static_cast<std::size_t>(frame);
    if (!m_stereo) {
      m_left[i] += value;
      return;
    }
    m_left[i] += value * pan.left;
    m_right[i] += value * pan.right;
  }

  void normalize(float peak);
  AudioClipPtr toClip(const std::string& name) const;

 private:
  int m_rate;
  bool m_stereo;
  bool m_wrap;
  std::vector<float> m_left;
  std::vector<float> m_right;
};

// xorshift noise with a fixed seed per recipe.
class Rng {
 public:
  explicit Rng(std::uint32_t seed) : m_state(seed != 0 ? seed : 0x9e3779b9u) {}
  float noise();                      // uniform in [-1, 1]
  float uniform(float lo, float hi);  // uniform in [lo, hi]

 private:
  std::uint32_t m_state;
};

double midiHz(double note);
float sine(double cycles);  // sin(2π·cycles) from a table

// A decaying sine: exp(-t/tau) after a `attack` rise; optional exponential pitch glide to `freqEnd`.
void tone(Buffer& b, double t0, double seconds, double freq, float amp, double tau, float pan = 0.0f,
          double attack = 0.001, double freqEnd = 0.0);
// Noise burst, optionally low- and high-passed (one-pole); the low-pass cutoff glides from
// `lowpass` to `lowpassEnd` (0: no glide).
void noise(Buffer& b, Rng& rng, double t0, double seconds, float amp, double tau, double attack, double lowpass,
           double highpass, float pan = 0.0f, double lowpassEnd = 0.0);
// Noise through a resonant band-pass at `centre` with quality `q`.
void bandNoise(Buffer& b, Rng& rng, double t0, double seconds, float amp, double tau, double centre, double q,
               float pan = 0.0f);
// Soft mallet / bell note: a few harmonic partials, the upper ones dying faster.
void mallet(Buffer& b, double t0, double freq, float amp, double decay, float pan = 0.0f);
// Brass-like note: additive sawtooth whose brightness follows the loudness, with vibrato.
void brass(Buffer& b, double t0, double seconds, double freq, float amp, float pan = 0.0f, double vibrato = 0.0,
           double bend = 0.0);
// Warm pad note: detuned soft oscillators with slow attack and release.
void pad(Buffer& b, double t0, double seconds, double freq, float amp, float pan = 0.0f);
// Plucked string (Karplus-Strong).
void pluck(Buffer& b, Rng& rng, double t0, double seconds, double freq, float amp, float pan = 0.0f,
           float damping = 0.996f);
// Round bass note.
void bass(Buffer& b, double t0, double seconds, double freq, float amp);
// Drums.
void kick(Buffer& b, double t0, float amp);
void snare(Buffer& b, Rng& rng, double t0, float amp);
void hat(Buffer& b, Rng& rng, double t0, float amp, float pan = 0.0f);
void shaker(Buffer& b, Rng& rng, double t0, float amp, float pan = 0.0f);

}  // namespace engine::synth
