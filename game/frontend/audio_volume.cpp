// The saved master volume applied to audio sources; see audio_volume.h.
#include "game/frontend/audio_volume.h"

#include "engine/components/audio_components.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "game/core/qelt_constants.h"
#include "game/core/saved_data.h"

namespace game {

namespace Qelt {

// Multiplies the two saved values, so a master of 0 silences both kinds whatever their level.
float savedVolumeFactor(bool music) {
  return Constants::getAudioVolume() * (music ? SavedData::musicVolume() : SavedData::effectsVolume());
}

// The source's volume must be read before updateVolume() overwrites it. Without a source
// m_initalVol stays 0, and one added later would be muted by the next update.
void AudioVolume::awake() {
  if (auto* source = getComponent<engine::AudioSource>()) m_initalVol = source->volume;
  updateVolume();
}

void AudioVolume::updateVolume() {
  if (auto* source = getComponent<engine::AudioSource>())
    source->setVolume(savedVolumeFactor(music) * m_initalVol);
}

void AudioVolume::updateAll() {
  engine::Runtime* runtime = engine::Runtime::current();
  if (!runtime) return;
  for (AudioVolume* volume : runtime->scene().findObjectsOfType<AudioVolume>()) volume->updateVolume();
}

}  // namespace Qelt

void AudioVolume::awake() { applyVolume(); }

void AudioVolume::update() {
  if (useUpdate) applyVolume();
}

// volScalar replaces the source's own volume, which is never read here.
void AudioVolume::applyVolume() {
  if (auto* source = getComponent<engine::AudioSource>())
    source->setVolume(Qelt::savedVolumeFactor(music) * volScalar);
}

using QeltAudioVolume = Qelt::AudioVolume;
// The alias gives the macro a plain identifier, distinct from the other AudioVolume registered
// below.
PUTT_COMPONENT_AS(QeltAudioVolume, "Qelt.AudioVolume") {
  type.field("music", &QeltAudioVolume::music);
  type.method("updateVolume", &QeltAudioVolume::updateVolume);
}

PUTT_COMPONENT(AudioVolume) {
  type.field("volScalar", &AudioVolume::volScalar).field("useUpdate", &AudioVolume::useUpdate).field("music", &AudioVolume::music);
}

}  // namespace game
