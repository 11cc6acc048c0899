// The saved master volume applied to audio sources; see audio_volume.h.
#include "game/frontend/audio_volume.h"

#include "engine/components/audio_components.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "game/core/qelt_constants.h"

namespace game {

namespace Qelt {

// Two components scale an audio source by the saved master volume: the Qelt one changes when told
// to, through updateVolume() or updateAll(), while the plain one can reapply it every frame.
void AudioVolume::awake() {
  if (auto* source = getComponent<engine::AudioSource>()) m_initalVol = source->volume;
  updateVolume();
}

// Multiplies the remembered volume, not the source's current one, so repeated calls do not
// compound. A source at 0.6 goes to 0 with master 0 and back to 0.6 with master 1.
void AudioVolume::updateVolume() {
  if (auto* source = getComponent<engine::AudioSource>())
    source->setVolume(Constants::getAudioVolume() * m_initalVol);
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

void AudioVolume::applyVolume() {
  if (auto* source = getComponent<engine::AudioSource>())
    source->setVolume(Qelt::Constants::getAudioVolume() * volScalar);
}

using QeltAudioVolume = Qelt::AudioVolume;
PUTT_COMPONENT_AS(QeltAudioVolume, "Qelt.AudioVolume") {
  type.method("updateVolume", &QeltAudioVolume::updateVolume);
}

PUTT_COMPONENT(AudioVolume) {
  type.field("volScalar", &AudioVolume::volScalar).field("useUpdate", &AudioVolume::useUpdate);
}

}  // namespace game
