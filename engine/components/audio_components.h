// The scene's side of the audio layer: AudioSource components and the audio system in the
// frame (device or headless mix, the clip library, music).
//
// Clips are named in content by reference: "synth:<name>" for a clip of the installed recipes
// (engine/audio/synth.h), "Sounds/name" for a file under content/resources (falling back to
// the synthesised clip of that name). A reference that resolves to nothing is logged once and plays nothing.
//
// Synthesised clips are a pure function of their name and the output rate, so they are built
// once per process and shared by every audio service in it: a tool or test that plays many
// scenes one after another synthesises an effect or reads a music loop once, not at every
// scene. Files are read per service, as before.
#pragma once

#include <future>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/runtime.h"

namespace engine {

class AudioSource : public Component {
 public:
  std::string clip;  // reference, see above
  float volume = 1.0f;
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;

  void play();
  void stop();
  // Plays `clipReference` over whatever the source plays, at `volumeScale` of its volume.
  void playOneShot(const std::string& clipReference, float volumeScale = 1.0f);
  bool isPlaying() const;
  void setVolume(float value);
  void setClip(const std::string& reference);
  SourceId id() const { return m_source; }

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  void applySettings();
  SourceId m_source;
};

class AudioService final : public System {
 public:
  // `warmInBackground`: synthesised clips ("synth:<name>", ...) to build on a worker
  // thread from the start, so that long music loops do not hold up the first frame.
  AudioService(const AudioSettings& settings, std::filesystem::path contentDir,
               std::vector<std::string> warmInBackground = {});

  AudioSystem& audio() { return m_audio; }
  // The clip for a reference, or null (logged once per reference). Waits for a clip that is
  // still being built in the background.
  AudioClipPtr clip(const std::string& reference);
  // The same for a source's own clip, without waiting: while the clip is still being built it
  // returns null, and the source gets the clip (and plays, if playWhenReady asked for it) in
  // the first frame after it is ready.
  AudioClipPtr clipFor(SourceId source, const std::string& reference);
  // True when the source's clip is still on its way; it then starts playing when it arrives
  // if `play` (the last call decides: a stop before the clip arrives cancels the play).
  bool playWhenReady(SourceId source, bool play = true);

  void lateFrame(Runtime& runtime) override;

 private:
  struct Deferred {
    SourceId source;
    std::string reference;
    bool play = false;
  };
  AudioClipPtr takeWarmed(const std::string& reference, bool wait);

  AudioSystem m_audio;
  ClipLibrary m_library;
  int m_clipRate;  // Hz, the rate clips are built at (the settings', as the library's)
  std::unordered_set<std::string> m_reported;
  std::map<std::string, std::shared_future<AudioClipPtr>> m_warming;
  std::map<std::string, AudioClipPtr> m_warmed;
  std::vector<Deferred> m_deferred;
};

// The synthesiser's clip `name` at `sampleRate`, built (or read from its prebuilt copy) the first
// time any thread asks and shared from then on; null for a name the synthesiser does not know.
// Thread-safe: a second caller waits for the first one's build instead of building again.
AudioClipPtr sharedSynthClip(const std::string& name, int sampleRate);

// The current runtime's audio; null when there is none.
AudioService* currentAudio();

}  // namespace engine
