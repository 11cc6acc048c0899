// The audio layer: clips, sound sources, the music player and the output device.
//
// AudioClip holds PCM samples (float, interleaved, mono or stereo) with a name, in memory or
// read from a file as they play; clips are loaded from WAV or OGG files or built by the
// synthesiser (engine/audio/synth.h) and shared read-only between sources (AudioClipPtr).
//
// AudioSystem owns the output and every sounding voice. It opens an SDL audio device, or none
// at all in headless mode (tests, `--headless`), where it still tracks what plays: a source is
// playing for its clip's duration of audio time handed to update(dt), a looping one goes on,
// and the mix of each update is computed so that its level can be checked.
//
// Sources are handles (SourceId) with a generation counter: a handle kept after
// destroySource() is invalid, never dangling, and every call on it is ignored.
//
// Volumes are factors 0..1. What a voice sounds at is
//   master volume × (0 when muted) × source volume × one-shot scale × bus gain,
// and for the music player master × (0 when muted) × music volume × crossfade position × bus
// gain; the bus gain is 1 unless the limiter (below) holds the mix under its ceiling.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/slot_pool.h"

namespace engine {

namespace detail {
class VorbisStream;
}

// PCM samples with a name. Samples are interleaved floats, nominally within [-1, 1].
//
// A clip holds its samples in memory, or (a long clip such as a music loop, see
// prebuilt_clips.h) keeps them compressed and decodes them as they play, so that a loop of many
// seconds costs the process its compressed size instead of megabytes of samples. Both kinds answer
// readFrames() alike; only an in-memory clip has samples().
class AudioClip {
 public:
  // `channels` is 1 or 2; `samples.size()` must be a multiple of it.
  AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);
  // A clip decoded from `stream` as it plays (its rate, channels and frames are the stream's).
  AudioClip(std::string name, std::shared_ptr<const detail::VorbisStream> stream);

  const std::string& name() const { return m_name; }
  int sampleRate() const { return m_sampleRate; }
  int channels() const { return m_channels; }
  // True when the samples stay compressed and are decoded as they are needed.
  bool streamed() const { return m_file != nullptr; }
  // The samples of an in-memory clip; empty for a streamed one (use readFrames()).
  const std::vector<float>& samples() const { return m_samples; }
  std::size_t frameCount() const { return m_frames; }
  double duration() const;  // seconds

  // Copies `count` frames from frame `first` on into `out` (count × channels() floats,
  // interleaved). Looping, frames past the end wrap to the start (and `first` is taken modulo
  // the length); otherwise they are silence. A streamed clip gives silence for what it cannot
  // decode. Safe to call from several threads at once.
  void readFrames(std::size_t first, std::size_t count, bool loop, float* out) const;
  // Every sample, read into memory (for tools that write a clip out).
  std::vector<float> allSamples() const;

  // Sample of one channel at a frame; a mono clip answers the same for both channels.
  float sample(std::size_t frame, int channel) const;

  float peak() const { return m_peak; }  // largest absolute sample
  float rms() const;                     // root mean square over all samples

 private:
  // Calls `visit(const float* samples, std::size_t count)` over every sample, in order.
  template <typename Visit>
  void forEachBlock(Visit visit) const;

  std::string m_name;
  int m_sampleRate = 0;
  int m_channels = 1;
  std::size_t m_frames = 0;
  float m_peak = 0.0f;
  std::vector<float> m_samples;
  std::shared_ptr<const detail::VorbisStream> m_file;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// Result of loading a clip: the clip, or an error that names the file and the reason.
struct ClipLoadResult {
  AudioClipPtr clip;
  std::string error;
  explicit operator bool() const { return clip != nullptr; }
};

// Loads a WAV (PCM 8/16/24/32-bit, float, ADPCM) or an OGG Vorbis file; the kind is taken from
// the file's contents, not its name. The clip is named `name`, or the file's stem when empty.
// Mono and stereo files keep their channels; files with more channels are mixed down to stereo.
ClipLoadResult loadAudioClip(const std::filesystem::path& path, const std::string& name = {});

// Writes a clip as a 16-bit PCM WAV file (samples clamped to [-1, 1]). Returns false with the
// reason, naming the file, in `error`.
bool writeWavFile(const AudioClip& clip, const std::filesystem::path& path, std::string& error);

// Resolves the clip references that content names, building or loading each clip once.
//   "synth:NAME"        the synthesiser's clip NAME (engine/audio/synth.h)
//   "Sounds/hit"        a file under the content folder: Sounds/hit, Sounds/hit.wav or
//                       Sounds/hit.ogg; when there is no such file and the synthesiser knows
//                       the last part of the name ("hit"), its clip (named as the synthesiser
//                       names it)
// References are content, so they are checked: absolute paths and ".." parts are refused,
// and nothing outside the content folder is read.
class ClipLibrary {
 public:
  ClipLibrary(std::filesystem::path contentDir, int sampleRate = 48000);

  // The clip, or an error naming the reference (and the file, for a file that would not load).
  ClipLoadResult get(const std::string& reference);
  std::size_t size() const { return m_clips.size(); }
  void clear() { m_clips.clear(); }

 private:
  ClipLoadResult resolve(const std::string& reference) const;
  bool insideContent(const std::filesystem::path& file) const;

  std::filesystem::path m_contentDir;
  int m_sampleRate;
  std::unordered_map<std::string, AudioClipPtr> m_clips;
};

struct AudioSettings {
  bool headless = false;   // open no device; track plays on audio time only
  int sampleRate = 48000;  // Hz, output (and headless mix) rate
#ifdef __EMSCRIPTEN__
  // The browser mixes on the page's own thread, between frames: a longer buffer rides out a
  // slow frame (a scene load) without a gap, which would be heard as a click.
  int bufferFrames = 4096; // device buffer, frames
#else
  int bufferFrames = 1024; // device buffer, frames
#endif
  int maxVoices = 32;      // overlapping plays of all sources; the oldest is cut beyond this
  // Without a device, whether update() mixes the output anyway (for lastMixPeak and offline
  // renders of the mix); a game nobody hears turns it off and only keeps audio time.
  bool mixWithoutDevice = true;
};

// Handle of a sound source, with the engine's rules for handles (engine/core/handle.h): a call
// given an unset handle does nothing, one given the handle of a destroyed source is a
// programmer error, then does nothing.
using SourceId = Handle<struct SourceTag>;

class MixerDevice;

class AudioSystem {
 public:
  // Opens the device unless `settings.headless`. When the device cannot be opened, the error
  // goes to the engine log, deviceError() keeps it, and the system runs headless.
  explicit AudioSystem(const AudioSettings& settings = {});
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  bool hasDevice() const { return m_device != nullptr; }
  const std::string& deviceError() const { return m_deviceError; }
  int sampleRate() const { return m_sampleRate; }

  // Master volume and mute apply to every source and to the music, at once.
  void setMasterVolume(float volume);
  float masterVolume() const { return m_masterVolume; }
  void setMuted(bool muted);
  bool muted() const { return m_muted; }

  // ---- Sources ----
  SourceId createSource();
  void destroySource(SourceId id);  // stops everything the source plays
  bool isValid(SourceId id) const;
  std::size_t sourceCount() const { return m_sources.size(); }

  // Changing the clip stops the source's own play (not its one-shots).
  void setClip(SourceId id, AudioClipPtr clip);
  AudioClipPtr clip(SourceId id) const;
  void setVolume(SourceId id, float volume);  // clamped to 0..1; applies to sounding plays at once
  float volume(SourceId id) const;
  // Takes effect at the next play().
  void setLoop(SourceId id, bool loop);
  bool loop(SourceId id) const;

  // Plays the source's clip from the start, restarting it if it is already playing. Without a
  // clip nothing plays.
  void play(SourceId id);
  // Plays `clip` once on top of whatever the source plays; plays may overlap. The source's
  // volume applies, times `volumeScale` (0..1). Neither the source's clip nor loop is used.
  void playOneShot(SourceId id, AudioClipPtr clip, float volumeScale = 1.0f);
  // Stops the source's own play and its one-shots.
  void stop(SourceId id);
  // True while the source's own play or any of its one-shots sounds.
  bool isPlaying(SourceId id) const;
  // Seconds into the clip of the source's own play (wrapping when looping); 0 when stopped.
  double time(SourceId id) const;
  // Number of plays sounding on the source: its own play plus one-shots.
  int playCount(SourceId id) const;
  // The factor the source's own play sounds at now (master, mute and source volume).
  float effectiveVolume(SourceId id) const;

  // ---- Music: one looping clip at a time, kept across scenes by whoever owns the system ----
  // Starts looping `clip`. The same clip already current goes on without a restart; another
  // clip starts from its beginning, crossfading over `fadeSeconds` (0: a clean switch).
  // A null clip is the same as stopMusic(fadeSeconds).
  void playMusic(AudioClipPtr clip, double fadeSeconds = 0.0);
  void stopMusic(double fadeSeconds = 0.0);
  AudioClipPtr music() const;    // the current clip (the one fading in during a crossfade)
  bool isMusicPlaying() const;   // the current clip sounds (a fade-out alone does not count)
  double musicTime() const;      // seconds into the current clip
  // The music's own volume, kept across switches; clamped to 0..1.
  void setMusicVolume(float volume);
  float musicVolume() const { return m_musicVolume; }

  // Advances audio time by `dt` seconds: positions move on, non-looping plays end after their
  // clip's duration, crossfades progress. With a device, plays the device finished end too.
  void update(double dt);

  // Peak of the mixed output (both channels) over the last update(), at most its first second.
  // Computed without a device when the settings ask for the mix; otherwise it stays 0.
  float lastMixPeak() const { return m_lastMixPeak; }
  // Samples of the headless mix (each channel counts) beyond full scale, since the start.
  std::uint64_t clippedSamples() const { return m_clippedSamples; }

  // The master bus limiter: the plays sounding at once, each at its gain times its clip's
  // peak, may add up to BUS_CEILING; beyond it every voice and the music are turned down by one
  // common factor, at once, and come back up over about BUS_RELEASE_SECONDS.
  static constexpr float BUS_CEILING = 0.9f;
  static constexpr double BUS_RELEASE_SECONDS = 0.3;
  float busGain() const { return m_busGain; }

 private:
  struct Source;
  struct Voice;
  struct MusicTrack;

  // The source `id` names, reporting a stale handle as given to the call at `where`.
  Source* find(SourceId id, const char* function = __builtin_FUNCTION());
  const Source* find(SourceId id, const char* function = __builtin_FUNCTION()) const;
  const Voice* mainVoice(std::uint32_t sourceIndex) const;
  void startVoice(Voice voice);
  void stopVoicesWhere(std::uint32_t sourceIndex, bool mainOnly);
  void endVoice(Voice& voice);
  float voiceGain(const Voice& voice) const;
  float unlimitedGain(const Voice& voice) const;
  float trackGain(const MusicTrack& track) const;
  float unlimitedTrackGain(const MusicTrack& track) const;
  void limitBus(double dt, float extraDemand = 0.0f);
  void applyGains();
  void startTrack(MusicTrack& track, AudioClipPtr clip, float fadeFrom);
  void mixHeadless(double dt);
  void advance(double dt);

  std::unique_ptr<MixerDevice> m_device;
  std::string m_deviceError;
  int m_sampleRate = 48000;
  int m_maxVoices = 32;
  float m_masterVolume = 1.0f;
  bool m_muted = false;
  float m_musicVolume = 1.0f;
  float m_lastMixPeak = 0.0f;
  bool m_mixWithoutDevice = true;
  std::uint64_t m_clippedSamples = 0;
  float m_busGain = 1.0f;
  double m_mixRemainder = 0.0;  // fraction of an output frame carried between updates

  SlotPool<Source> m_sources;
  std::vector<Voice> m_voices;
  std::uint64_t m_nextVoiceSerial = 1;
  std::unique_ptr<MusicTrack[]> m_tracks;  // two: the current one and the one fading out
  std::size_t m_currentTrack = 0;
};

}  // namespace engine
