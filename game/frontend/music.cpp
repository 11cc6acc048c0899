// The music player kept across scene loads; see music.h.
#include "game/frontend/music.h"

#include "engine/components/audio_components.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "game/frontend/audio_volume.h"

namespace game {
namespace detail {

// Fills both handles as its last step, so they name a finished player: source looping, volume set,
// object kept across loads. A live handle of either kind makes a further call return at once.
template <class Volume>
void MusicPlayer<Volume>::createMusic() {
  if (K_AUDIO || K_MUSIC) return;
  engine::GameObject& object = scene().createObject("Music");
  auto& source = object.addComponent<engine::AudioSource>();
  source.loop = true;
  Volume& volume = object.addComponent<Volume>();
  volume.music = true;  // set after its awake: the level of the music applies from here on
  // Picked at compile time by what Volume offers; the branch not taken is never instantiated, so a
  // volume class needs just one of the two methods.
  if constexpr (requires { volume.updateVolume(); }) volume.updateVolume(); else volume.applyVolume();
  scene().keepAcrossLoads(object);
  K_MUSIC = engine::Ref<engine::GameObject>(object);
  K_AUDIO = engine::Ref<engine::AudioSource>(source);
}

template <class Volume>
void MusicPlayer<Volume>::awake() {
  createMusic();
  engine::AudioSource* source = K_AUDIO.get();
  if (!source || source->clip == musicClip) return;
  source->setClip(musicClip);
  source->play();
}

// The method bodies live in this file, so a further volume class needs its own instantiation here
// to link.
template class MusicPlayer<Qelt::AudioVolume>;
template class MusicPlayer<AudioVolume>;

}  // namespace detail

using QeltMusic = Qelt::Music;
PUTT_COMPONENT_AS(QeltMusic, "Qelt.Music") {
  type.field("musicClip", &QeltMusic::musicClip);
  type.method("createMusic", &QeltMusic::createMusic);
}

PUTT_COMPONENT(Music) {
  type.field("musicClip", &Music::musicClip);
  type.method("createMusic", &Music::createMusic);
}

}  // namespace game
