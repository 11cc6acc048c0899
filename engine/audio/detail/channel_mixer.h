// ChannelMixer: the channels of the output device and the sum of what they play (internal to
// engine/audio).
//
// Each channel plays one clip from its start, once or looping, at a gain of 0..1; mix() adds
// every sounding channel into a block of stereo float frames and holds the sum within full
// scale. A clip plays from its own samples (a mono one on both sides), from a copy converted to
// the device's rate, or, streamed, read from its file a block at a time, so a long loop costs
// no memory. The mixer does no locking: the device calls mix() from its thread with the
// device locked, and the game's thread changes channels only under the same lock. Releasing
// a clip is left to the game's thread (release()), never done inside mix().
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/audio/audio.h"

namespace engine::detail {

class ChannelMixer {
 public:
  // `channels` channels; `blockFrames`: the most frames a streamed clip reads at once.
  explicit ChannelMixer(int channels, std::size_t blockFrames = 1024);

  int channelCount() const { return static_cast<int>(m_channels.size()); }

  // Starts `clip` on `channel` from its first frame, replacing what it played. `converted`,
  // when given, holds the clip's frames (its channel count) at the device's rate and is played
  // instead of the clip's own. False for a channel out of range or a clip without frames.
  bool play(int channel, AudioClipPtr clip, std::shared_ptr<const std::vector<float>> converted, bool loop,
            float gain);
  void setGain(int channel, float gain);  // clamped to 0..1
  void halt(int channel);                 // silent at once; the clip is kept until release()
  bool isPlaying(int channel) const;
  // The first channel from `first` on that is silent, or -1.
  int freeChannel(int first) const;
  // Lets go of the clips of silent channels (what keeps them alive belongs to the caller).
  void release();

  // Adds every sounding channel into `out` (frames × 2 floats, interleaved left and right),
  // which it first clears; the sum is held within [-1, 1].
  void mix(float* out, std::size_t frames);

 private:
  struct Channel {
    AudioClipPtr clip;
    std::shared_ptr<const std::vector<float>> converted;
    const float* samples = nullptr;  // null: streamed from the clip's file
    std::size_t frames = 0;
    int width = 1;  // samples a frame
    std::size_t position = 0;
    float gain = 0.0f;
    bool loop = false;
    bool playing = false;
  };

  void mixChannel(Channel& channel, float* out, std::size_t frames);

  std::vector<Channel> m_channels;
  std::vector<float> m_block;  // frames read from a streamed clip
};

}  // namespace engine::detail
