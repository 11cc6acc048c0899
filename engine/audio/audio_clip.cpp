// AudioClip: validated PCM storage and its level measures.
#include <cassert>
#include <cmath>

#include "engine/audio/audio.h"

namespace engine {

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : m_name(std::move(name)), m_sampleRate(sampleRate), m_channels(channels), m_samples(std::move(samples)) {
  assert(sampleRate > 0 && "AudioClip needs a positive sample rate");
  assert((channels == 1 || channels == 2) && "AudioClip holds mono or stereo samples only");
  assert(m_samples.size() % static_cast<std::size_t>(channels) == 0 &&
         "AudioClip samples must hold whole frames (a multiple of the channel count)");
  if (m_sampleRate <= 0) m_sampleRate = 48000;
  if (m_channels != 1 && m_channels != 2) m_channels = 1;
  m_samples.resize(m_samples.size() - m_samples.size() % static_cast<std::size_t>(m_channels));
}

double AudioClip::duration() const {
  return static_cast<double>(frameCount()) / static_cast<double>(m_sampleRate);
}

float AudioClip::sample(std::size_t frame, int channel) const {
  if (frame >= frameCount()) return 0.0f;
  const int c = m_channels == 1 ? 0 : (channel <= 0 ? 0 : 1);
  return m_samples[frame * static_cast<std::size_t>(m_channels) + static_cast<std::size_t>(c)];
}

float AudioClip::peak() const {
  float p = 0.0f;
  for (float s : m_samples) p = std::fmax(p, std::fabs(s));
  return p;
}

float AudioClip::rms() const {
  if (m_samples.empty()) return 0.0f;
  double sum = 0.0;
  for (float s : m_samples) sum += static_cast<double>(s) * static_cast<double>(s);
  return static_cast<float>(std::sqrt(sum / static_cast<double>(m_samples.size())));
}

}  // namespace engine
