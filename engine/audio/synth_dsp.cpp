// Synthesiser building blocks: buffer, noise, filters and instruments.
#include "engine/audio/synth_dsp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace engine::synth {
namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;
constexpr std::size_t SINE_SIZE = 4096;

// The table has one entry more than its 4096 steps, so that interpolation in the last step can
// read entry i + 1 without wrapping.
const std::array<float, SINE_SIZE + 1>& sineTable() {
  static const auto table = [] {
    std::array<float, SINE_SIZE + 1> t{};
    for (std::size_t i = 0; i <= SINE_SIZE; ++i) {
      t[i] = static_cast<float>(std::sin(TWO_PI * static_cast<double>(i) / static_cast<double>(SINE_SIZE)));
    }
    return t;
  }();
  return table;
}

// One cycle of the pad's soft wave: a sine with a little second and third harmonic.
const std::array<float, SINE_SIZE + 1>& padTable() {
  static const auto table = [] {
    std::array<float, SINE_SIZE + 1> t{};
    for (std::size_t i = 0; i <= SINE_SIZE; ++i) {
      const double x = TWO_PI * static_cast<double>(i) / static_cast<double>(SINE_SIZE);
      // The harmonics lift the peak a little above 1, to about 1.03, so a pad comes out slightly
      // louder than its amplitude says.
      t[i] = static_cast<float>(std::sin(x) + 0.18 * std::sin(2.0 * x) + 0.06 * std::sin(3.0 * x));
    }
    return t;
  }();
  return table;
}

// Table lookup at a phase in [0, 1).
float lookup(const std::array<float, SINE_SIZE + 1>& table, double phase) {
  const double pos = phase * static_cast<double>(SINE_SIZE);
  // A phase that rounds up to 1 would index past the last step; the min keeps i at 4095 and leaves
  // f at 1, which yields the final entry. A phase of 0.25 gives pos 1024 and f 0, the sine's top.
  const auto i = std::min(static_cast<std::size_t>(pos), SINE_SIZE - 1);
  const auto f = static_cast<float>(pos - static_cast<double>(i));
  return table[i] + (table[i + 1] - table[i]) * f;
}

// Fades the last few milliseconds of a note so that cutting it never clicks.
float tailFade(double t, double seconds) {
  // The gain is 1 until 4 ms before the end, then falls in a straight line: 1 ms before the end it
  // is 0.25. The max keeps it at zero for a time past the end.
  const double left = seconds - t;
  return left >= 0.004 ? 1.0f : static_cast<float>(std::max(0.0, left / 0.004));
}

// Share of the distance to the input that a one-pole low-pass moves in one frame: 1000 Hz at 48000
// gives 1 - exp(-0.131), about 0.12.
float onePoleCoefficient(double cutoff, int rate) {
  return static_cast<float>(1.0 - std::exp(-TWO_PI * cutoff / rate));
}

// Rounded up so that a part frame at the end is still rendered; a negative length gives no frames.
long long frameCount(const Buffer& b, double seconds) {
  return static_cast<long long>(std::ceil(std::max(0.0, seconds) * b.rate()));
}

}  // namespace

// ---- Buffer ----

Buffer::Buffer(int rate, double seconds, bool stereo, bool wrap)
    : m_rate(rate), m_stereo(stereo), m_wrap(wrap) {
  // A mono buffer leaves m_right empty, so normalize() can loop over both channels without asking
  // which kind it has.
  const auto n = static_cast<std::size_t>(std::llround(seconds * rate));
  m_left.assign(n, 0.0f);
  if (stereo) m_right.assign(n, 0.0f);
}

long long Buffer::frameAt(double t) const { return std::llround(t * m_rate); }

// Maps -1..1 to an angle of 0 to a quarter turn. At the centre both gains are 0.707 times the root
// of two, which is 1; hard left gives 1.414 and 0. The squares add up to 2 everywhere, and a note
// panned hard can therefore peak higher than a centred one.
Buffer::Pan Buffer::pan(float position) {
  const double angle = (static_cast<double>(std::clamp(position, -1.0f, 1.0f)) + 1.0) * std::numbers::pi / 4.0;
  return {static_cast<float>(std::cos(angle) * std::numbers::sqrt2), static_cast<float>(std::sin(angle) * std::numbers::sqrt2)};
}

void Buffer::normalize(float peak) {
  float p = 0.0f;
  for (float s : m_left) p = std::max(p, std::fabs(s));
  for (float s : m_right) p = std::max(p, std::fabs(s));
  // A silent buffer has no peak to scale by; without this return the gain would be a division by
  // zero.
  if (p <= 0.0f) return;
  // One gain for both channels, taken from the louder one, keeps the stereo balance.
  const float gain = peak / p;
  for (float& s : m_left) s *= gain;
  for (float& s : m_right) s *= gain;
}

AudioClipPtr Buffer::toClip(const std::string& name) const {
  if (!m_stereo) return std::make_shared<AudioClip>(name, m_rate, 1, m_left);
  std::vector<float> interleaved(m_left.size() * 2);
  for (std::size_t i = 0; i < m_left.size(); ++i) {
    interleaved[2 * i] = m_left[i];
    interleaved[2 * i + 1] = m_right[i];
  }
  return std::make_shared<AudioClip>(name, m_rate, 2, std::move(interleaved));
}

// ---- noise and pitch ----

float Rng::noise() {
  // Each step is reversible, so a non-zero state never becomes zero; zero would repeat for ever,
  // which is why the constructor replaces a zero seed. The 32-bit state divided by 2^31 spans 0 to
  // 2, and subtracting 1 centres it.
  m_state ^= m_state << 13;
  m_state ^= m_state >> 17;
  m_state ^= m_state << 5;
  return static_cast<float>(m_state) / 2147483648.0f - 1.0f;
}

float Rng::uniform(float lo, float hi) { return lo + (hi - lo) * (noise() * 0.5f + 0.5f); }

// Note 69 is 440 Hz and twelve notes double the frequency, so 81 gives 880. Fractions of a note
// work too.
double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

float sine(double cycles) {
  // Taking the floor away accepts any count of cycles, negative ones included: -0.25 becomes 0.75.
  // lookup() leaves that wrapping to its caller.
  const double frac = cycles - std::floor(cycles);
  const double pos = frac * static_cast<double>(SINE_SIZE);
  const auto i = std::min(static_cast<std::size_t>(pos), SINE_SIZE - 1);
  const auto f = static_cast<float>(pos - static_cast<double>(i));
  const auto& t = sineTable();
  return t[i] + (t[i + 1] - t[i]) * f;
}

// ---- instruments ----

void tone(Buffer& b, double t0, double seconds, double freq, float amp, double tau, float pan, double attack,
          double freqEnd) {
  const long long start = b.frameAt(t0);
  const Buffer::Pan gains = Buffer::pan(pan);
  const long long n = frameCount(b, seconds);
  const double dt = 1.0 / b.rate();
  // The same factor each frame makes the glide even in pitch: after `seconds` the factors multiply
  // up to freqEnd / freq. Both frequencies must be above zero for the logarithm.
  const double glideStep = freqEnd > 0.0 ? std::exp(std::log(freqEnd / freq) / seconds * dt) : 1.0;
  const double decayStep = std::exp(-dt / tau);
  double decay = 1.0;
  double f = freq;
  double phase = 0.0;
  for (long long i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) * dt;
    const double rise = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
    b.add(start + i, amp * static_cast<float>(rise * decay) * lookup(sineTable(), phase) * tailFade(t, seconds), gains);
    decay *= decayStep;
    // The limit is reached after about 11.5 tau, so a long `seconds` costs nothing more: with a
    // tau of 0.1 the loop ends near 1.15 s.
    if (decay < 1e-5) break;  // below hearing
    phase += f * dt;
    // One subtraction keeps the phase in lookup()'s range as long as the frequency stays below the
    // sample rate.
    if (phase >= 1.0) phase -= 1.0;
    f *= glideStep;
  }
}

void noise(Buffer& b, Rng& rng, double t0, double seconds, float amp, double tau, double attack, double lowpass,
           double highpass, float pan, double lowpassEnd) {
  const long long start = b.frameAt(t0);
  const Buffer::Pan gains = Buffer::pan(pan);
  const long long n = frameCount(b, seconds);
  const double dt = 1.0 / b.rate();
  const float hpA = highpass > 0.0 ? onePoleCoefficient(highpass, b.rate()) : 0.0f;
  // The cutoff glides by a constant ratio per frame, as tone()'s pitch does, and only when a
  // low-pass is in use at all.
  const double cutoffStep = lowpassEnd > 0.0 && lowpass > 0.0 ? std::exp(std::log(lowpassEnd / lowpass) / seconds * dt) : 1.0;
  const double decayStep = std::exp(-dt / tau);
  double decay = 1.0;
  double cutoff = lowpass;
  float lp1 = 0.0f;
  float lp2 = 0.0f;
  float hpState = 0.0f;
  for (long long i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) * dt;
    // One draw per frame and no early end as in tone(): the number of draws depends on length and
    // rate alone. Changing a note's length shifts the noise of everything played later from the
    // same Rng.
    float x = rng.noise();
    if (lowpass > 0.0) {
      // Worked out anew each frame because the cutoff may be moving.
      const float a = onePoleCoefficient(cutoff, b.rate());
      cutoff *= cutoffStep;
      // Two equal one-pole stages in a row fall off twice as steeply as one.
      lp1 += a * (x - lp1);
      lp2 += a * (lp1 - lp2);
      x = lp2;
    }
    if (highpass > 0.0) {
      // The high-pass is the signal less its own low-passed copy, so hpState has to be updated
      // before it is subtracted.
      hpState += hpA * (x - hpState);
      x -= hpState;
    }
    const double rise = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
    b.add(start + i, amp * static_cast<float>(rise * decay) * x * tailFade(t, seconds), gains);
    decay *= decayStep;
  }
}

void bandNoise(Buffer& b, Rng& rng, double t0, double seconds, float amp, double tau, double centre, double q,
               float pan) {
  // Coefficients of a two-pole band-pass whose gain at the centre is 1 whatever q is; a higher q
  // only narrows the band. They are divided by a0 here so that the loop need not do it. The centre
  // has to lie below half the sample rate.
  const double w0 = TWO_PI * centre / b.rate();
  const double alpha = std::sin(w0) / (2.0 * q);
  const double a0 = 1.0 + alpha;
  const double b0 = alpha / a0;
  const double a1 = -2.0 * std::cos(w0) / a0;
  const double a2 = (1.0 - alpha) / a0;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
  const double decayStep = std::exp(-1.0 / (tau * b.rate()));
  double decay = 1.0;
  const long long start = b.frameAt(t0);
  const Buffer::Pan gains = Buffer::pan(pan);
  const long long n = frameCount(b, seconds);
  const double dt = 1.0 / b.rate();
  for (long long i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) * dt;
    const double x = rng.noise();
    // The band-pass has no term for x1, and its x2 term is the negative of its x term, hence b0
    // twice. The history moves on only after y is known, older values first, or x2 and y2 would
    // lose theirs.
    const double y = b0 * x - b0 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    b.add(start + i, amp * static_cast<float>(y * decay) * tailFade(t, seconds), gains);
    decay *= decayStep;
  }
}

void mallet(Buffer& b, double t0, double freq, float amp, double decay, float pan) {
  struct Partial {
    double ratio;
    float gain;
    double decayShare;
  };
  static constexpr Partial PARTIALS[] = {{1.0, 1.0f, 1.0}, {2.0, 0.28f, 0.45}, {3.0, 0.1f, 0.25}, {4.17, 0.07f, 0.15}};
  for (const Partial& p : PARTIALS) {
    // A partial near or above half the sample rate would fold back as a false tone. At 48000 the
    // limit is 21600 Hz, so a 6000 Hz note drops its 4.17 partial of 25020 Hz.
    if (freq * p.ratio > b.rate() * 0.45) continue;
    const double tau = decay * p.decayShare;
    // After six time constants about 0.25% of the level is left, which tone()'s tail fade takes to
    // zero. With a decay of 1 the first partial lasts 6 s and the second 2.7 s.
    tone(b, t0, tau * 6.0, freq * p.ratio, amp * p.gain, tau, pan, 0.002);
  }
}

void brass(Buffer& b, double t0, double seconds, double freq, float amp, float pan, double vibrato, double bend) {
  // Harmonics stop at 9000 Hz, or at 0.45 of a low sample rate. A 440 Hz note gets 20, a 200 Hz
  // note is held to 24, and a note above the limit still gets its fundamental.
  const int harmonics = std::clamp(static_cast<int>(std::min(9000.0, b.rate() * 0.45) / freq), 1, 24);
  const long long start = b.frameAt(t0);
  const Buffer::Pan gains = Buffer::pan(pan);
  const long long n = frameCount(b, seconds);
  const double dt = 1.0 / b.rate();
  constexpr double ATTACK = 0.035;
  constexpr double RELEASE = 0.07;
  double phase = 0.0;
  for (long long i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) * dt;
    // Rises in 35 ms while sagging to 0.85 by 0.4 s; the last 70 ms then fall to zero. A note
    // shorter than the release is scaled down from its first frame.
    double env = std::min(1.0, t / ATTACK) * (1.0 - 0.15 * std::min(1.0, t / 0.4));
    if (t > seconds - RELEASE) env *= std::max(0.0, (seconds - t) / RELEASE);
    // Ties tone to loudness: at an envelope of 0.85 brightness is 4.6 and each harmonic keeps
    // about 0.81 of the level before it, while at zero it keeps only 0.29.
    const double brightness = 0.8 + 4.5 * env;
    const double falloff = std::exp(-1.0 / brightness);  // each harmonic this much below the last
    double sum = 0.0;
    double norm = 0.0;
    double level = 1.0;
    for (int k = 1; k <= harmonics; ++k) {
      const double w = level / k;
      sum += w * static_cast<double>(sine(phase * k));
      norm += w;
      level *= falloff;
    }
    // Dividing by the root of the weights, not by their sum, leaves a bright moment somewhat
    // louder than a dull one. The result can exceed `amp`.
    b.add(start + i, amp * static_cast<float>(env * sum / std::sqrt(norm)), gains);
    // Vibrato is a share of the frequency, 0.01 being one percent either way. It starts after 0.12
    // s and is full at 0.32 s.
    const double wobble = vibrato * std::min(1.0, std::max(0.0, t - 0.12) / 0.2) * std::sin(TWO_PI * 5.5 * t);
    // `bend` is in semitones and is reached at the note's end; a bend of 2 is one semitone up
    // halfway through.
    const double bent = std::pow(2.0, bend * (t / seconds) / 12.0);
    phase += freq * bent * (1.0 + wobble) * dt;
  }
}

void pad(Buffer& b, double t0, double seconds, double freq, float amp, float pan) {
  static constexpr double DETUNE[] = {0.9962, 1.0, 1.0047};
  static constexpr float SPREAD[] = {-0.35f, 0.0f, 0.35f};
  // Short notes spend a third of their length rising: 0.9 s gives 0.3 s. From 1.35 s on the attack
  // stays at 0.45 s.
  const double attack = std::min(0.45, seconds / 3.0);
  constexpr double RELEASE = 0.6;
  // The pad sounds 0.6 s beyond `seconds`; in a wrapping buffer a tail past the end lands on the
  // loop's start.
  const double total = seconds + RELEASE;
  const long long start = b.frameAt(t0);
  const long long n = frameCount(b, total);
  const double dt = 1.0 / b.rate();
  for (int o = 0; o < 3; ++o) {
    // The detuned outer voices beat slowly against the middle one: at 440 Hz about 1.7 and 2.1
    // times a second.
    const double f = freq * DETUNE[o];
    const Buffer::Pan gains = Buffer::pan(pan + SPREAD[o]);
    const auto& table = padTable();
    const double step = f * dt;
    double phase = 0.0;
    // A time constant of 0.15 s leaves about 2% at the end of the release, and the tail fade
    // removes that.
    const double releaseStep = std::exp(-dt / (RELEASE / 4.0));
    double release = 1.0;
    for (long long i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) * dt;
      double env = std::min(1.0, t / attack);
      if (t > seconds) {
        release *= releaseStep;
        env *= release;
      }
      const float v = lookup(table, phase);
      phase += step;
      if (phase >= 1.0) phase -= 1.0;
      b.add(start + i, amp / 3.0f * static_cast<float>(env) * v * tailFade(t, total), gains);
    }
  }
}

void pluck(Buffer& b, Rng& rng, double t0, double seconds, double freq, float amp, float pan, float damping) {
  // The delay line holds whole frames, so high notes are tuned coarsely: 440 Hz at 48000 needs
  // 109.09 frames and gets 109. The minimum of 2 gives each frame a neighbour to average with.
  const auto period = static_cast<std::size_t>(std::max(2.0, std::round(b.rate() / freq)));
  std::vector<float> line(period);
  float previous = 0.0f;
  for (float& s : line) {  // softened noise: a warmer attack than white noise
    const float x = rng.noise();
    s = 0.5f * (x + previous);
    previous = x;
  }
  const long long start = b.frameAt(t0);
  const Buffer::Pan gains = Buffer::pan(pan);
  const long long n = frameCount(b, seconds);
  const double dt = 1.0 / b.rate();
  for (long long i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i) % period;
    const float out = line[k];
    // Averaging neighbours wears away the high harmonics first, as on a real string, and damping
    // below 1 makes the rest die as well: after 100 passes at 0.996 at most 0.67 remains. `out` is
    // read before the overwrite. The last frame's neighbour is line[0], already renewed in this
    // pass.
    line[k] = damping * 0.5f * (line[k] + line[(k + 1) % period]);
    b.add(start + i, amp * out * tailFade(static_cast<double>(i) * dt, seconds), gains);
  }
}

void bass(Buffer& b, double t0, double seconds, double freq, float amp) {
  const long long start = b.frameAt(t0);
  const Buffer::Pan gains = Buffer::pan(0.0f);
  const long long n = frameCount(b, seconds);
  const double dt = 1.0 / b.rate();
  constexpr double RELEASE = 0.05;
  for (long long i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) * dt;
    // Rises in 6 ms, then settles from full level towards 0.65, so the note has a firm start and a
    // steady body.
    double env = std::min(1.0, t / 0.006) * (0.65 + 0.35 * std::exp(-t / 0.25));
    if (t > seconds - RELEASE) env *= std::max(0.0, (seconds - t) / RELEASE);
    // The pitch is constant, so the phase comes straight from the time and gathers no rounding
    // error.
    const double cycles = freq * t;
    const float v = sine(cycles) + 0.3f * sine(2.0 * cycles) + 0.08f * sine(3.0 * cycles);
    b.add(start + i, amp * static_cast<float>(env) * v, gains);
  }
}

void kick(Buffer& b, double t0, float amp) {
  // The body drops from 120 to 42 Hz over its length; the short 1800 Hz tone on top gives the beat
  // its click.
  tone(b, t0, 0.35, 120.0, amp, 0.11, 0.0f, 0.001, 42.0);
  tone(b, t0, 0.02, 1800.0, amp * 0.12f, 0.003, 0.0f);
}

void snare(Buffer& b, Rng& rng, double t0, float amp) {
  // Both noise layers draw from the same Rng in turn, so swapping these calls changes the samples
  // of the snare and of what follows it. The low-pass of 0 in the second switches that filter off.
  bandNoise(b, rng, t0, 0.25, amp * 1.6f, 0.06, 1900.0, 0.8);
  noise(b, rng, t0, 0.15, amp * 0.35f, 0.04, 0.001, 0.0, 3500.0);
  tone(b, t0, 0.12, 200.0, amp * 0.45f, 0.035, 0.0f, 0.001, 170.0);
}

void hat(Buffer& b, Rng& rng, double t0, float amp, float pan) {
  noise(b, rng, t0, 0.09, amp, 0.018, 0.0005, 0.0, 7500.0, pan);
}

void shaker(Buffer& b, Rng& rng, double t0, float amp, float pan) {
  // The 18 ms rise softens the start, where hat() opens in half a millisecond.
  noise(b, rng, t0, 0.14, amp, 0.035, 0.018, 11000.0, 4500.0, pan);
}

}  // namespace engine::synth
