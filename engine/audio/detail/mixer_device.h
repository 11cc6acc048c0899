// The output device over SDL_mixer (internal to engine/audio).
//
// Owns the opened mixer, its channels and one chunk per clip played. The device mixes
// floats, so clips at its rate and channel count play from their own samples; others are
// converted once. A streamed clip at the device's rate and channels is read from its file as
// the device plays it: its channel plays a short silent chunk, looped, through an effect that
// puts the clip's next frames in its place (SDL_mixer applies the channel's volume after), so
// nothing of it is held in memory. Channels 0 and 1 are reserved for the music player;
// sources play on the others. Only one device may be open per process, as SDL_mixer is
// process-wide.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio.h"

struct Mix_Chunk;

namespace engine {

class MixerDevice {
 public:
  static constexpr int MUSIC_CHANNELS = 2;

  // Opens the device; returns null with the reason in `error`.
  static std::unique_ptr<MixerDevice> open(const AudioSettings& settings, std::string& error);
  ~MixerDevice();
  MixerDevice(const MixerDevice&) = delete;
  MixerDevice& operator=(const MixerDevice&) = delete;

  int sampleRate() const { return m_rate; }

  // Starts `clip` on `channel` (a music channel) or, with -1, on any free source channel.
  // Returns the channel, or -1 when nothing could be played (the reason is logged once).
  int play(const AudioClipPtr& clip, bool loop, int channel, float gain);
  void setGain(int channel, float gain);
  void halt(int channel);
  bool isPlaying(int channel) const;

  // Frees the chunks of clips nobody holds any more.
  void sweepChunks();

 private:
  struct Chunk {
    std::weak_ptr<const AudioClip> clip;
    // A clip already in the device's format is played from its own samples: the entry holds
    // it, so they outlive every channel playing them, and frees it once nobody else does.
    AudioClipPtr shared;
    std::vector<unsigned char> pcm;  // the converted copy otherwise
    Mix_Chunk* chunk = nullptr;
  };

  // Where a streamed play has got to: read and moved on by the mixer's thread only, while
  // SDL_mixer holds the device locked; replaced on the main thread only once the channel's
  // effect is unregistered.
  struct Stream {
    AudioClipPtr clip;
    bool loop = false;
    std::size_t next = 0;  // frame
  };

  MixerDevice() = default;
  Mix_Chunk* chunkFor(const AudioClipPtr& clip);
  bool streams(const AudioClip& clip) const;
  void freeChunk(Chunk& chunk);
  void dropStream(int channel);
  static void fillFromStream(int channel, void* out, int bytes, void* stream);

  int m_rate = 0;
  unsigned short m_format = 0;
  int m_channels = 0;
  int m_mixChannels = 0;
  bool m_loggedFailure = false;
  std::unordered_map<const AudioClip*, Chunk> m_chunks;
  std::vector<float> m_silence;       // the looped chunk streamed plays run through
  Mix_Chunk* m_carrier = nullptr;
  std::vector<std::unique_ptr<Stream>> m_streams;  // per channel
};

}  // namespace engine
