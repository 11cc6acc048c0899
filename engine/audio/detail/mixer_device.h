// The output device over SDL's audio (internal to engine/audio).
//
// Opens SDL's audio device for stereo floats at the asked rate (or the one the device takes)
// and feeds it from a ChannelMixer. Clips at the device's rate play from their own samples,
// or are streamed from their file; others are converted once to the device's rate, the copy
// shared by every play of the clip and freed once nobody holds the clip. Channels 0 and 1 are
// reserved for the music player; sources play on the others. Only one device may be open per
// process.
#pragma once

#include <SDL_audio.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/detail/channel_mixer.h"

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

  // Frees the converted copies of clips nobody holds any more, and lets go of the clips of
  // channels that have finished.
  void sweepChunks();

 private:
  struct Converted {
    std::weak_ptr<const AudioClip> clip;
    std::shared_ptr<const std::vector<float>> pcm;
  };
  // Holds the device's lock for a scope: the mixer's thread is not inside mix() meanwhile.
  class Lock {
   public:
    explicit Lock(SDL_AudioDeviceID id) : m_id(id) { SDL_LockAudioDevice(m_id); }
    ~Lock() { SDL_UnlockAudioDevice(m_id); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    SDL_AudioDeviceID m_id;
  };

  MixerDevice(int channels, std::size_t blockFrames) : m_mixer(channels, blockFrames) {}
  static void fill(void* device, Uint8* stream, int bytes);
  // The clip's frames at the device's rate when it needs a copy for that; null when it plays
  // as it is. `failed` is set when a copy was needed and could not be made.
  std::shared_ptr<const std::vector<float>> convertedFor(const AudioClipPtr& clip, bool& failed);

  SDL_AudioDeviceID m_id = 0;
  int m_rate = 0;
  bool m_loggedFailure = false;
  detail::ChannelMixer m_mixer;
  std::unordered_map<const AudioClip*, Converted> m_converted;
};

}  // namespace engine
