// Audio sources and the audio system in the frame; see audio_components.h.
#include "engine/components/audio_components.h"

#include "engine/core/registry.h"
#include "engine/log/log.h"

namespace engine {

AudioService::AudioService(const AudioSettings& settings, std::filesystem::path contentDir)
    : m_audio(settings), m_library(std::move(contentDir), settings.sampleRate) {}

AudioClipPtr AudioService::clip(const std::string& reference) {
  if (reference.empty()) return nullptr;
  ClipLoadResult result = m_library.get(reference);
  if (!result && m_reported.insert(reference).second) Log::error(result.error);
  return result.clip;
}

void AudioService::lateFrame(Runtime& runtime) {
  m_audio.update(runtime.time().unscaledDeltaTime());
}

AudioService* currentAudio() {
  Runtime* runtime = Runtime::current();
  return runtime ? runtime->system<AudioService>() : nullptr;
}

void AudioSource::awake() {
  AudioService* service = currentAudio();
  if (!service) return;
  m_source = service->audio().createSource();
  service->audio().setClip(m_source, service->clip(clip));
  applySettings();
}

void AudioSource::onEnable() {
  if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() {
  if (AudioService* service = currentAudio()) service->audio().destroySource(m_source);
  m_source = {};
}

void AudioSource::applySettings() {
  AudioService* service = currentAudio();
  if (!service) return;
  service->audio().setVolume(m_source, mute ? 0.0f : volume);
  service->audio().setLoop(m_source, loop);
}

void AudioSource::play() {
  if (AudioService* service = currentAudio()) {
    applySettings();
    service->audio().play(m_source);
  }
}

void AudioSource::stop() {
  if (AudioService* service = currentAudio()) service->audio().stop(m_source);
}

void AudioSource::playOneShot(const std::string& clipReference, float volumeScale) {
  if (AudioService* service = currentAudio())
    if (AudioClipPtr shot = service->clip(clipReference))
      service->audio().playOneShot(m_source, shot, volumeScale);
}

bool AudioSource::isPlaying() const {
  AudioService* service = currentAudio();
  return service && service->audio().isPlaying(m_source);
}

void AudioSource::setVolume(float value) {
  volume = value;
  applySettings();
}

void AudioSource::setMute(bool muted) {
  mute = muted;
  applySettings();
}

void AudioSource::setClip(const std::string& reference) {
  clip = reference;
  if (AudioService* service = currentAudio()) service->audio().setClip(m_source, service->clip(clip));
}

PUTT_COMPONENT(AudioSource) {
  type.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("mute", &AudioSource::mute);
}

}  // namespace engine
