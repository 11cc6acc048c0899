// The scene's side of the audio layer: AudioSource components and the audio system in the
// frame (device or headless mix, the clip library, music).
//
// Clips are named in content by reference: "synth:stroke" for a clip the game synthesises,
// "Sounds/name" for a file under content/resources (falling back to the synthesised clip of
// that name). A reference that resolves to nothing is logged once and plays nothing.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>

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
  void setMute(bool muted);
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
  AudioService(const AudioSettings& settings, std::filesystem::path contentDir);

  AudioSystem& audio() { return m_audio; }
  // The clip for a reference, or null (logged once per reference).
  AudioClipPtr clip(const std::string& reference);

  void lateFrame(Runtime& runtime) override;

 private:
  AudioSystem m_audio;
  ClipLibrary m_library;
  std::unordered_set<std::string> m_reported;
};

// The current runtime's audio; null when there is none.
AudioService* currentAudio();

}  // namespace engine
