// ChannelMixer: playing positions, gains and the sum of the device's channels; see
// detail/channel_mixer.h.
#include "engine/audio/detail/channel_mixer.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {
namespace {

// Sums the playing channels into one interleaved stereo buffer. play() fills a channel with a
// sample pointer, or with none for a streamed clip; mix() clears the output, lets mixChannel() add
// each playing channel, and clamps the total. Stopping only clears a flag, and release() later
// drops the clips of stopped channels. Gains that are not finite become 0.
float unitGain(float gain) { return std::clamp(std::isfinite(gain) ? gain : 0.0f, 0.0f, 1.0f); }

}  // namespace

ChannelMixer::ChannelMixer(int channels, std::size_t blockFrames)
    : m_channels(static_cast<std::size_t>(std::max(1, channels))), m_block(std::max<std::size_t>(1, blockFrames) * 2) {}

bool ChannelMixer::play(int channel, AudioClipPtr clip, std::shared_ptr<const std::vector<float>> converted, bool loop,
                        float gain) {
  if (channel < 0 || channel >= channelCount() || !clip) return false;
  Channel c;
  c.width = clip->channels();
  if (converted) {
    c.samples = converted->data();
    // The converted samples have their own length: 960 floats at width 2 are 480 frames, whatever
    // the clip's frameCount() says.
    c.frames = converted->size() / static_cast<std::size_t>(c.width);
  } else if (!clip->streamed()) {
    c.samples = clip->samples().data();
    c.frames = clip->frameCount();
  } else {
    c.frames = clip->frameCount();
  }
  // An empty channel must never play, because a looping one would keep mixChannel() turning
  // without progress.
  if (c.frames == 0) return false;
  c.clip = std::move(clip);
  // Both owners are kept because c.samples is a bare pointer into one of them.
  c.converted = std::move(converted);
  c.gain = unitGain(gain);
  c.loop = loop;
  c.playing = true;
  m_channels[static_cast<std::size_t>(channel)] = std::move(c);
  return true;
}

void ChannelMixer::setGain(int channel, float gain) {
  if (channel >= 0 && channel < channelCount()) m_channels[static_cast<std::size_t>(channel)].gain = unitGain(gain);
}

void ChannelMixer::halt(int channel) {
  if (channel >= 0 && channel < channelCount()) m_channels[static_cast<std::size_t>(channel)].playing = false;
}

bool ChannelMixer::isPlaying(int channel) const {
  return channel >= 0 && channel < channelCount() && m_channels[static_cast<std::size_t>(channel)].playing;
}

int ChannelMixer::freeChannel(int first) const {
  for (int i = std::max(0, first); i < channelCount(); ++i) {
    if (!m_channels[static_cast<std::size_t>(i)].playing) return i;
  }
  return -1;
}

void ChannelMixer::release() {
  for (Channel& c : m_channels) {
    // Finished channels keep their clip until this call, so mix() itself never lets go of one.
    if (!c.playing && c.clip) c = Channel{};
  }
}

void ChannelMixer::mixChannel(Channel& c, float* out, std::size_t frames) {
  const auto width = static_cast<std::size_t>(c.width);
  const std::size_t blockFrames = m_block.size() / 2;
  std::size_t done = 0;
  while (done < frames) {
    if (c.position >= c.frames) {
      if (!c.loop) break;
      c.position = 0;
    }
    // Each pass stops at the clip's end. A 100-frame loop at position 90 fills 256 frames in
    // pieces of 10, 100, 100 and 46.
    std::size_t n = std::min(frames - done, c.frames - c.position);
    const float* from = nullptr;
    if (c.samples != nullptr) {
      from = c.samples + c.position * width;
    } else {
      n = std::min(n, blockFrames);
      // Loop is false because `n` never crosses the end; the wrap happens at the top of this loop.
      c.clip->readFrames(c.position, n, false, m_block.data());
      from = m_block.data();
    }
    float* to = out + done * 2;
    const float g = c.gain;
    if (width == 2) {
      for (std::size_t i = 0; i < n * 2; ++i) to[i] += from[i] * g;
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        const float v = from[i] * g;
        to[2 * i] += v;
        to[2 * i + 1] += v;
      }
    }
    c.position += n;
    done += n;
  }
  if (!c.loop && c.position >= c.frames) c.playing = false;  // its last frame is mixed
}

void ChannelMixer::mix(float* out, std::size_t frames) {
  std::fill_n(out, frames * 2, 0.0f);
  for (Channel& c : m_channels) {
    if (c.playing) mixChannel(c, out, frames);
  }
  // Clamped only after every channel is in, since a later channel can bring a sum back into range.
  for (std::size_t i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine::detail
