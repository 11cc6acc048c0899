// Audio sources and the audio system in the frame; see audio_components.h.
#include "engine/components/audio_components.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <utility>

#include "engine/audio/prebuilt_clips.h"
#include "engine/audio/synth.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"

namespace engine {

namespace {
// Turns clip references into playable clips and ties each AudioSource to a source in the audio
// system. A component finds the service through currentAudio() and does nothing without one. Its
// clip comes from clipFor(), which never waits: a loop still being built puts the source on a
// deferred list, and lateFrame() hands the clip over once it is ready. References with the prefix
// below go to a cache shared by the process, others to the service's clip library.
constexpr std::string_view SYNTH = "synth:";
}

AudioClipPtr sharedSynthClip(const std::string& name, int sampleRate) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, int>, std::shared_future<AudioClipPtr>> clips;
  // Each call makes a promise, but only the caller that added the map entry connects its own to
  // the shared future and fulfils it.
  std::promise<AudioClipPtr> promise;
  std::shared_future<AudioClipPtr> clip;
  bool build = false;
  {
    const std::lock_guard lock(mutex);
    auto [entry, added] = clips.try_emplace({name, sampleRate});
    if (added) {
      entry->second = promise.get_future().share();
      build = true;
    }
    // Copied under the lock, since the entry is filled under it; the wait at the end then runs on
    // the copy with the lock released.
    clip = entry->second;
  }
  // Built outside the lock, so that asking for a short clip does not wait for a music loop
  // another thread is building.
  if (build) {
    try {
      promise.set_value(synthesizeOrPrebuilt(name, sampleRate));
    } catch (...) {
      // A failed build must still complete the promise. The exception stays in the cached future,
      // so this caller and each later one for the same name and rate get it rethrown from get().
      promise.set_exception(std::current_exception());
    }
  }
  return clip.get();
}

AudioService::AudioService(const AudioSettings& settings, std::filesystem::path contentDir,
                           std::vector<std::string> warmInBackground)
    : m_audio(settings), m_library(std::move(contentDir), settings.sampleRate), m_clipRate(settings.sampleRate) {
#ifdef __EMSCRIPTEN__
  (void)warmInBackground;  // the browser build has one thread: each loop is built when first played
#else
  for (const std::string& reference : warmInBackground) {
    if (!reference.starts_with(SYNTH)) continue;
    // The cache is keyed by the bare name, while m_warming and m_warmed are keyed by the whole
    // reference, prefix included. The name and rate are captured by value because the task
    // outlives this loop.
    const std::string name = reference.substr(SYNTH.size());
    const int rate = settings.sampleRate;
    // The synthesiser is pure (its tables are constant), so it may run beside the game.
    m_warming[reference] = std::async(std::launch::async, [name, rate] { return sharedSynthClip(name, rate); });
  }
#endif
}

// Moves a finished build from m_warming to m_warmed. A null return without `wait` can mean still
// building, failed or never warmed; only a reference still in m_warming is still building, and
// lateFrame() relies on that difference.
AudioClipPtr AudioService::takeWarmed(const std::string& reference, bool wait) {
  if (auto done = m_warmed.find(reference); done != m_warmed.end()) return done->second;
  auto warming = m_warming.find(reference);
  if (warming == m_warming.end()) return nullptr;
  // A zero timeout only polls the future, so the frame is not held up.
  if (!wait && warming->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return nullptr;
  AudioClipPtr built = warming->second.get();
  m_warming.erase(warming);
  if (built) m_warmed[reference] = built;
  return built;
}

AudioClipPtr AudioService::clipFor(SourceId source, const std::string& reference) {
  if (m_warming.contains(reference)) {
    if (AudioClipPtr ready = takeWarmed(reference, false)) return ready;
    // A source has at most one deferred entry, so the latest clip asked for wins and
    // playWhenReady() can stop at its first match. The new entry starts with play off, which drops
    // a play asked for with the previous clip.
    std::erase_if(m_deferred, [&](const Deferred& d) { return d.source == source; });
    m_deferred.push_back({source, reference, false});
    return nullptr;
  }
  // The source may still be waiting for an earlier clip, which would otherwise replace this one
  // when it arrives.
  std::erase_if(m_deferred, [&](const Deferred& d) { return d.source == source; });
  return clip(reference);
}

bool AudioService::playWhenReady(SourceId source, bool play) {
  for (Deferred& deferred : m_deferred) {
    if (deferred.source != source) continue;
    deferred.play = play;
    return true;
  }
  return false;
}

AudioClipPtr AudioService::clip(const std::string& reference) {
  if (reference.empty()) return nullptr;
  if (m_warmed.contains(reference) || m_warming.contains(reference)) return takeWarmed(reference, true);
  if (reference.starts_with(SYNTH)) {
    const std::string name = reference.substr(SYNTH.size());
    if (AudioClipPtr built = sharedSynthClip(name, m_clipRate)) return built;
    // insert() reports true only for a new reference, which limits the error to one message
    // however often the clip is requested.
    if (m_reported.insert(reference).second)
      Log::error("audio clip \"" + reference + "\": the synthesiser has no clip named \"" + name + "\"");
    return nullptr;
  }
  ClipLoadResult result = m_library.get(reference);
  if (!result && m_reported.insert(reference).second) Log::error(result.error);
  return result.clip;
}

void AudioService::lateFrame(Runtime& runtime) {
  std::erase_if(m_deferred, [this](const Deferred& deferred) {
    // Several sources may wait for one reference: the first moves the clip into m_warmed, and the
    // others find it there in the same pass.
    AudioClipPtr ready = takeWarmed(deferred.reference, false);
    if (!ready) return !m_warming.contains(deferred.reference);  // failed to build: give up
    m_audio.setClip(deferred.source, ready);
    if (deferred.play) m_audio.play(deferred.source);
    return true;
  });
  // Runs after the deferred clips are set, so a source started above is included in this update.
  // Unscaled time keeps audio independent of the game's time scale.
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
  // The clip may be null here while it is being built; lateFrame() sets it later on the same
  // source id.
  service->audio().setClip(m_source, service->clipFor(m_source, clip));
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
  // Muting sends volume 0 but leaves the `volume` field alone, so unmuting and applying again
  // restores it.
  service->audio().setVolume(m_source, mute ? 0.0f : volume);
  service->audio().setLoop(m_source, loop);
}

void AudioSource::play() {
  if (AudioService* service = currentAudio()) {
    applySettings();
    if (service->playWhenReady(m_source)) return;  // starts when its clip is built
    service->audio().play(m_source);
  }
}

void AudioSource::stop() {
  if (AudioService* service = currentAudio()) {
    // Cancels a play still waiting for its clip, which stopping the source alone would leave to
    // start later.
    service->playWhenReady(m_source, false);
    service->audio().stop(m_source);
  }
}

// Uses clip(), not clipFor(), so a one-shot whose clip is still warming waits for the build.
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

void AudioSource::setClip(const std::string& reference) {
  clip = reference;
  if (AudioService* service = currentAudio()) service->audio().setClip(m_source, service->clipFor(m_source, clip));
}

// Registers the fields under these names. The source id is runtime state made in awake() and is
// left out.
PUTT_COMPONENT(AudioSource) {
  type.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("mute", &AudioSource::mute);
}

}  // namespace engine
