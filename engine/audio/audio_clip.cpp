// AudioClip: validated PCM storage, in memory or streamed from a file, and its level measures.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/audio/detail/vorbis_stream.h"

namespace engine {
namespace {

// A stereo block is 16384 × 2 floats, 128 KiB, however long the streamed clip is.
constexpr std::size_t BLOCK_FRAMES = 16384;  // frames a level measure decodes at once

}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : m_name(std::move(name)), m_sampleRate(sampleRate), m_channels(channels), m_samples(std::move(samples)) {
  assert(sampleRate > 0 && "AudioClip needs a positive sample rate");
  assert((channels == 1 || channels == 2) && "AudioClip holds mono or stereo samples only");
  assert(m_samples.size() % static_cast<std::size_t>(channels) == 0 &&
         "AudioClip samples must hold whole frames (a multiple of the channel count)");
  // Where asserts are compiled out, these lines repair what they would have caught. The rate and
  // channel count serve as divisors, so both are put right before the frame count is taken, and a
  // trailing part of a frame is dropped: five stereo samples become four, two frames.
  if (m_sampleRate <= 0) m_sampleRate = 48000;
  if (m_channels != 1 && m_channels != 2) m_channels = 1;
  m_samples.resize(m_samples.size() - m_samples.size() % static_cast<std::size_t>(m_channels));
  m_frames = m_samples.size() / static_cast<std::size_t>(m_channels);
  // fmax returns its other argument when one is NaN, so a NaN sample leaves the peak as it was.
  for (float s : m_samples) m_peak = std::fmax(m_peak, std::fabs(s));
}

AudioClip::AudioClip(std::string name, std::shared_ptr<const detail::VorbisStream> stream)
    : m_name(std::move(name)), m_sampleRate(48000), m_file(std::move(stream)) {
  assert(m_file != nullptr && "a streamed AudioClip needs its stream");
  if (m_file == nullptr) return;
  m_sampleRate = m_file->sampleRate();
  m_channels = m_file->channels();
  m_frames = m_file->frames();
  m_peak = m_file->peak();  // the limiter asks for it at every play; the stream measured it at open
}

// Hands `visit` a pointer and a count of samples, not frames. A clip in memory goes over in a
// single call without a copy; a streamed one reuses one buffer, so the pointer is good only during
// the call.
template <typename Visit>
void AudioClip::forEachBlock(Visit visit) const {
  if (!m_file) {
    visit(m_samples.data(), m_samples.size());
    return;
  }
  std::vector<float> block(BLOCK_FRAMES * static_cast<std::size_t>(m_channels));
  for (std::size_t first = 0; first < m_frames; first += BLOCK_FRAMES) {
    // The last block is cut to what is left: 40000 frames come as 16384, 16384 and 7232.
    const std::size_t n = std::min(BLOCK_FRAMES, m_frames - first);
    m_file->read(first, n, block.data());
    visit(block.data(), n * static_cast<std::size_t>(m_channels));
  }
}

double AudioClip::duration() const {
  return static_cast<double>(m_frames) / static_cast<double>(m_sampleRate);
}

// Fills `out` completely, count × channels floats, with silence where the clip has nothing to
// give.
void AudioClip::readFrames(std::size_t first, std::size_t count, bool loop, float* out) const {
  const auto channels = static_cast<std::size_t>(m_channels);
  auto copy = [&](std::size_t from, std::size_t n) {
    if (m_file) {
      m_file->read(from, n, out);
    } else {
      std::copy_n(m_samples.begin() + static_cast<std::ptrdiff_t>(from * channels), n * channels, out);
    }
    // Moving `out` on here lets the next pass, or the closing fill, carry on where this piece
    // ended.
    out += n * channels;
  };
  if (m_frames == 0) {
    std::fill_n(out, count * channels, 0.0f);
    return;
  }
  if (loop) {
    // The modulo would divide by zero on an empty clip, hence the early return above. With 10
    // frames, first 28 and count 5, this starts at 8, copies two frames, then three from the
    // clip's start.
    first %= m_frames;
    while (count > 0) {
      const std::size_t n = std::min(count, m_frames - first);
      copy(first, n);
      count -= n;
      first = 0;
    }
    return;
  }
  const std::size_t n = first < m_frames ? std::min(count, m_frames - first) : 0;
  if (n > 0) copy(first, n);
  std::fill_n(out, (count - n) * channels, 0.0f);
}

std::vector<float> AudioClip::allSamples() const {
  if (!m_file) return m_samples;
  std::vector<float> all(m_frames * static_cast<std::size_t>(m_channels));
  if (!all.empty()) m_file->read(0, m_frames, all.data());
  return all;
}

float AudioClip::sample(std::size_t frame, int channel) const {
  if (frame >= m_frames) return 0.0f;
  // A mono clip answers for either side; otherwise a channel below 0 counts as left and one above
  // 1 as right.
  const int c = m_channels == 1 ? 0 : (channel <= 0 ? 0 : 1);
  if (m_file) {
    float both[2] = {0.0f, 0.0f};
    m_file->read(frame, 1, both);
    return both[c];
  }
  return m_samples[frame * static_cast<std::size_t>(m_channels) + static_cast<std::size_t>(c)];
}

// Averages over samples, both channels together, summing in double so small squares still count
// late in a long clip. On a streamed clip this decodes the whole file.
float AudioClip::rms() const {
  if (m_frames == 0) return 0.0f;
  double sum = 0.0;
  forEachBlock([&sum](const float* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) sum += static_cast<double>(s[i]) * static_cast<double>(s[i]);
  });
  return static_cast<float>(std::sqrt(sum / static_cast<double>(m_frames * static_cast<std::size_t>(m_channels))));
}

}  // namespace engine
