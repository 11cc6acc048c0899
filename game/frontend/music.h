// The music player: one looping audio source on an object of its own that lives from the first
// music component's creation to the end of the game, across every scene load.
//
// A music component in a scene names that scene's music (musicClip, a clip reference such as
// "synth:music_menu"). On creation it makes the player when there is none yet (an object
// "Music" with a looping engine::AudioSource and a volume component, kept across loads), then
// gives the player its clip and starts it when the player holds another clip. A scene with the
// clip already playing lets the music run on without a restart; another clip replaces it and
// plays from its beginning. The game never stops or destroys the player.
//
// Two classes of the same shape keep two separate players (class-wide K_MUSIC / K_AUDIO each):
//   Qelt::Music  registered "Qelt.Music"; its player carries a Qelt.AudioVolume, so it follows
//                the options' sound toggle at once.
//   Music        registered "Music"; its player carries an AudioVolume (reapplied every frame).
// A scene uses one of them. The player's handles are Refs: they read null once the runtime that
// made the player is gone (a test's runtime, say), and the next music component makes a new one.
//
// Scene field: musicClip [""] (clip reference; "" leaves the player silent).
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class AudioSource;
class GameObject;
}  // namespace engine

namespace game {

namespace detail {

// The shared part of both music classes; `Volume` is the volume component the player carries.
template <class Volume>
class MusicPlayer : public engine::Component {
 public:
  std::string musicClip;

  // Makes the player when neither its object nor its source exists (see the top of the file).
  void createMusic();
  void awake() override;

  // The player of this class, or null before the first music component was created.
  static engine::GameObject* player() { return K_MUSIC.get(); }
  static engine::AudioSource* playerSource() { return K_AUDIO.get(); }

 protected:
  inline static engine::Ref<engine::GameObject> K_MUSIC;
  inline static engine::Ref<engine::AudioSource> K_AUDIO;
};

}  // namespace detail

namespace Qelt {
class AudioVolume;
class Music final : public detail::MusicPlayer<AudioVolume> {};
}  // namespace Qelt

class AudioVolume;
class Music final : public detail::MusicPlayer<AudioVolume> {};

}  // namespace game
