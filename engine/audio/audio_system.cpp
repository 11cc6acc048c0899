// AudioSystem: sources and their voices, the two-track music player, the headless mix.
//
// [Sections] set-up · master · sources · playing · music · update and headless mix
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio/audio.h"
#include "engine/audio/detail/mixer_device.h"
#include "engine/log/log.h"

namespace engine {

struct AudioSystem::Source {
  AudioClipPtr clip;
  float volume = 1.0f;
  bool loop = false;
};

// One sounding play: a source's own play or one of its one-shots.
struct AudioSystem::Voice {
  // Shares the clip, so a one-shot goes on sounding after its source is given another one.
  AudioClipPtr clip;
  double position = 0.0;  // seconds into the clip
  bool loop = false;
  bool main = false;      // the source's own play (play()), not a one-shot
  // Set first and erased afterwards, so loops over m_voices can end a voice without upsetting
  // their iteration.
  bool ended = false;
  float scale = 1.0f;     // one-shot volume scale
  float peak = 1.0f;      // the clip's largest sample, for the bus limiter
  // A bare slot index, so a source's voices must be gone before its slot is removed.
  std::uint32_t source = 0;
  int channel = -1;       // device channel, -1 headless
};

// One music clip looping, with its crossfade state.
struct AudioSystem::MusicTrack {
  AudioClipPtr clip;
  bool active = false;
  double position = 0.0;
  float fade = 0.0f;  // 0..1 along the fade; sounds at sin(fade·π/2)
  float fadeFrom = 0.0f;
  // Also tells the track's state: above 0 it is coming in or at full level, at 0 it is on its way
  // out and music() no longer reports it.
  float fadeTo = 0.0f;
  double fadeElapsed = 0.0;
  double fadeDuration = 0.0;
  float peak = 1.0f;
  int channel = -1;
};

namespace {

// std::clamp passes NaN through, which would then spread into every gain; anything not finite
// becomes silence instead.
float clampUnit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

}  // namespace

// ---- set-up ----

AudioSystem::AudioSystem(const AudioSettings& settings)
    : m_sampleRate(settings.sampleRate > 0 ? settings.sampleRate : 48000),
      m_maxVoices(std::max(1, settings.maxVoices)),
      m_mixWithoutDevice(settings.mixWithoutDevice),
      m_tracks(new MusicTrack[2]) {
  if (!settings.headless) {
    m_device = MixerDevice::open(settings, m_deviceError);
    if (m_device) {
      // The device may have settled on another rate than the one asked for, so its answer replaces
      // the setting.
      m_sampleRate = m_device->sampleRate();
    } else {
      Log::error("audio: " + m_deviceError + "; playing without sound");
    }
  }
}

AudioSystem::~AudioSystem() = default;

// ---- master ----

void AudioSystem::setMasterVolume(float volume) {
  m_masterVolume = clampUnit(volume);
  applyGains();
}

void AudioSystem::setMuted(bool muted) {
  m_muted = muted;
  applyGains();
}

// ---- sources ----

SourceId AudioSystem::createSource() { return SourceId::of(m_sources.add(Source{})); }

AudioSystem::Source* AudioSystem::find(SourceId id, const char* function) {
  return resolveHandle(m_sources, id, "sound source", {"AudioSystem", function});
}

const AudioSystem::Source* AudioSystem::find(SourceId id, const char* function) const {
  return resolveHandle(m_sources, id, "sound source", {"AudioSystem", function});
}

void AudioSystem::destroySource(SourceId id) {
  if (find(id) == nullptr) return;
  // Must come before remove(): unlimitedGain() looks up the source of each voice that has not
  // ended.
  stopVoicesWhere(id.index, false);
  m_sources.remove(id.slot());
}

bool AudioSystem::isValid(SourceId id) const { return m_sources.get(id.slot()) != nullptr; }

void AudioSystem::setClip(SourceId id, AudioClipPtr clip) {
  Source* s = find(id);
  if (s == nullptr) return;
  // Only the source's own play stops, and only when the clip really changes; setting the same clip
  // again leaves it running.
  if (s->clip != clip) stopVoicesWhere(id.index, true);
  s->clip = std::move(clip);
}

AudioClipPtr AudioSystem::clip(SourceId id) const {
  const Source* s = find(id);
  return s != nullptr ? s->clip : nullptr;
}

void AudioSystem::setVolume(SourceId id, float volume) {
  Source* s = find(id);
  if (s == nullptr) return;
  s->volume = clampUnit(volume);
  // Sounding voices read the volume through their source, so the change reaches plays already
  // under way, one-shots included.
  applyGains();
}

float AudioSystem::volume(SourceId id) const {
  const Source* s = find(id);
  return s != nullptr ? s->volume : 0.0f;
}

void AudioSystem::setLoop(SourceId id, bool loop) {
  // Takes effect at the next play(): a voice copies the flag when it starts.
  if (Source* s = find(id)) s->loop = loop;
}

bool AudioSystem::loop(SourceId id) const {
  const Source* s = find(id);
  return s != nullptr && s->loop;
}

// Leaves out the limiter's m_busGain and a one-shot's scale, so the level heard can be lower than
// this.
float AudioSystem::effectiveVolume(SourceId id) const {
  const Source* s = find(id);
  if (s == nullptr || m_muted) return 0.0f;
  return m_masterVolume * s->volume;
}

// ---- playing ----

float AudioSystem::voiceGain(const Voice& voice) const { return unlimitedGain(voice) * m_busGain; }

// The gain before the limiter. limitBus() must measure demand with this one; using voiceGain()
// would feed its own reduction back into the sum.
float AudioSystem::unlimitedGain(const Voice& voice) const {
  if (m_muted) return 0.0f;
  return m_masterVolume * m_sources.at(voice.source).volume * voice.scale;
}

// The master bus never clips: when the plays sounding at once could add up past the ceiling
// (each at its gain times its clip's peak), every voice and the music are turned down together
// by the factor that keeps the sum under it. Down at once (no play ever starts too loud), back
// up gently once the crowd thins out.
void AudioSystem::limitBus(double dt, float extraDemand) {
  float demand = extraDemand;
  for (const Voice& v : m_voices)
    if (!v.ended) demand += unlimitedGain(v) * v.peak;
  for (std::size_t i = 0; i < 2; ++i)
    if (m_tracks[i].active) demand += unlimitedTrackGain(m_tracks[i]) * m_tracks[i].peak;
  // The sum of gain times peak is the worst case, as if all the peaks fell on the same instant. A
  // demand of twice the ceiling gives 0.5.
  const float target = demand > BUS_CEILING ? BUS_CEILING / demand : 1.0f;
  // The negated test also sends a NaN dt this way.
  if (target <= m_busGain || !(dt > 0.0)) {
    m_busGain = std::min(m_busGain, target);
    return;
  }
  // An exponential approach, so the recovery hardly depends on the frame rate: after
  // BUS_RELEASE_SECONDS about 63% of the gap to the target is closed, whether in one update or in
  // many.
  const auto rise = static_cast<float>(1.0 - std::exp(-dt / BUS_RELEASE_SECONDS));
  m_busGain = std::min(target, m_busGain + (target - m_busGain) * rise);
}

const AudioSystem::Voice* AudioSystem::mainVoice(std::uint32_t sourceIndex) const {
  for (const Voice& v : m_voices) {
    if (!v.ended && v.main && v.source == sourceIndex) return &v;
  }
  return nullptr;
}

void AudioSystem::endVoice(Voice& voice) {
  if (voice.ended) return;
  if (m_device) m_device->halt(voice.channel);
  voice.ended = true;
}

void AudioSystem::stopVoicesWhere(std::uint32_t sourceIndex, bool mainOnly) {
  for (Voice& v : m_voices) {
    if (v.source == sourceIndex && (!mainOnly || v.main)) endVoice(v);
  }
  std::erase_if(m_voices, [](const Voice& v) { return v.ended; });
}

// Makes room, lowers the bus, then starts the sound, in that order. A clip that is missing or has
// no frames starts nothing and costs no other voice its place.
void AudioSystem::startVoice(Voice voice) {
  if (!voice.clip || voice.clip->frameCount() == 0) return;
  std::erase_if(m_voices, [](const Voice& v) { return v.ended; });
  // New voices are appended, so the front is the oldest. Loops and main plays get no exemption.
  // This runs before the limiter, so a voice on its way out no longer counts towards the demand.
  while (m_voices.size() >= static_cast<std::size_t>(m_maxVoices)) {
    endVoice(m_voices.front());  // the oldest play gives way
    m_voices.erase(m_voices.begin());
  }
  voice.peak = std::max(voice.clip->peak(), 1e-6f);
  // Turns the others down before the new sound is added. The applyGains() that follows measures
  // without the newcomer, but it passes dt 0 and so cannot undo the reduction.
  limitBus(0.0, unlimitedGain(voice) * voice.peak);
  applyGains();
  if (m_device) {
    voice.channel = m_device->play(voice.clip, voice.loop, -1, voiceGain(voice));
    if (voice.channel < 0) return;
    // The device only hands out channels that are silent: whoever held it has finished.
    for (Voice& v : m_voices) {
      // Marked directly and not through endVoice(), whose halt() would silence the play that has
      // just begun on this channel.
      if (v.channel == voice.channel) v.ended = true;
    }
    std::erase_if(m_voices, [](const Voice& v) { return v.ended; });
  }
  m_voices.push_back(std::move(voice));
}

void AudioSystem::play(SourceId id) {
  Source* s = find(id);
  if (s == nullptr) return;
  // Runs before the clip is looked at, so play() on a source without a clip still ends its
  // previous play.
  stopVoicesWhere(id.index, true);
  Voice v;
  v.clip = s->clip;
  v.loop = s->loop;
  v.main = true;
  v.source = id.index;
  startVoice(std::move(v));
}

void AudioSystem::playOneShot(SourceId id, AudioClipPtr clip, float volumeScale) {
  if (find(id) == nullptr) return;
  Voice v;
  v.clip = std::move(clip);
  v.scale = clampUnit(volumeScale);
  v.source = id.index;
  startVoice(std::move(v));
}

void AudioSystem::stop(SourceId id) {
  if (find(id) != nullptr) stopVoicesWhere(id.index, false);
}

// One-shots count too, while time() follows the main play alone.
bool AudioSystem::isPlaying(SourceId id) const { return find(id) != nullptr && playCount(id) > 0; }

int AudioSystem::playCount(SourceId id) const {
  if (find(id) == nullptr) return 0;
  int n = 0;
  for (const Voice& v : m_voices) {
    if (!v.ended && v.source == id.index) ++n;
  }
  return n;
}

double AudioSystem::time(SourceId id) const {
  if (find(id) == nullptr) return 0.0;
  const Voice* v = mainVoice(id.index);
  return v != nullptr ? v->position : 0.0;
}

// Call after any change to a volume or the mute. The limiter runs first because every gain sent to
// the device contains m_busGain.
void AudioSystem::applyGains() {
  limitBus(0.0);
  if (!m_device) return;
  for (const Voice& v : m_voices) {
    if (!v.ended) m_device->setGain(v.channel, voiceGain(v));
  }
  for (std::size_t i = 0; i < 2; ++i) {
    if (m_tracks[i].active) m_device->setGain(m_tracks[i].channel, trackGain(m_tracks[i]));
  }
}

// ---- music ----

float AudioSystem::trackGain(const MusicTrack& track) const { return unlimitedTrackGain(track) * m_busGain; }

float AudioSystem::unlimitedTrackGain(const MusicTrack& track) const {
  if (m_muted || !track.active) return 0.0f;
  // A quarter sine keeps the loudness even through a crossfade: halfway, both tracks sound at
  // 0.707, whose squares add up to 1, where a linear fade would dip.
  const float shaped = std::sin(track.fade * std::numbers::pi_v<float> * 0.5f);
  return m_masterVolume * m_musicVolume * shaped;
}

// Needs a non-null clip. Leaves fadeDuration at 0, which advance() takes as a finished fade, so
// the caller sets it before the next update.
void AudioSystem::startTrack(MusicTrack& track, AudioClipPtr clip, float fadeFrom) {
  if (m_device && track.active) m_device->halt(track.channel);
  track = MusicTrack{};
  track.clip = std::move(clip);
  track.active = track.clip->frameCount() > 0;
  track.fade = fadeFrom;
  track.fadeFrom = fadeFrom;
  track.fadeTo = 1.0f;
  if (track.active) {
    track.peak = std::max(track.clip->peak(), 1e-6f);
    // The track already counts as active here, so its demand lowers the bus before the device gets
    // its starting gain.
    applyGains();
  }
  if (m_device && track.active) {
    // The track's place in the array, 0 or 1, is its device channel, one of the two kept for
    // music.
    const int channel = static_cast<int>(&track - m_tracks.get());
    track.channel = m_device->play(track.clip, true, channel, trackGain(track));
    track.active = track.channel >= 0;
  }
}

void AudioSystem::playMusic(AudioClipPtr clip, double fadeSeconds) {
  if (!clip) {
    stopMusic(fadeSeconds);
    return;
  }
  MusicTrack& current = m_tracks[m_currentTrack];
  // Asking again for the music that is playing changes nothing. If that clip is fading out, it
  // starts afresh on the other track.
  if (current.active && current.fadeTo > 0.0f && current.clip == clip) return;
  const bool fade = std::isfinite(fadeSeconds) && fadeSeconds > 0.0;
  // Frees the other track and sets the current one fading, so it has to run before m_currentTrack
  // changes over.
  stopMusic(fadeSeconds);
  const std::size_t next = 1 - m_currentTrack;
  startTrack(m_tracks[next], std::move(clip), fade ? 0.0f : 1.0f);
  m_tracks[next].fadeDuration = fade ? fadeSeconds : 0.0;
  m_currentTrack = next;
}

void AudioSystem::stopMusic(double fadeSeconds) {
  MusicTrack& current = m_tracks[m_currentTrack];
  MusicTrack& other = m_tracks[1 - m_currentTrack];
  // A track already fading out is cut: at most one fades while another comes in.
  if (other.active) {
    if (m_device) m_device->halt(other.channel);
    other = MusicTrack{};
  }
  if (!current.active) return;
  if (std::isfinite(fadeSeconds) && fadeSeconds > 0.0) {
    // Starts from the level reached so far, so stopping halfway through a fade-in goes down from
    // 0.5 without a jump.
    current.fadeFrom = current.fade;
    current.fadeTo = 0.0f;
    current.fadeElapsed = 0.0;
    current.fadeDuration = fadeSeconds;
  } else {
    if (m_device) m_device->halt(current.channel);
    current = MusicTrack{};
  }
}

AudioClipPtr AudioSystem::music() const {
  const MusicTrack& current = m_tracks[m_currentTrack];
  return current.active && current.fadeTo > 0.0f ? current.clip : nullptr;
}

bool AudioSystem::isMusicPlaying() const { return music() != nullptr; }

double AudioSystem::musicTime() const { return isMusicPlaying() ? m_tracks[m_currentTrack].position : 0.0; }

void AudioSystem::setMusicVolume(float volume) {
  m_musicVolume = clampUnit(volume);
  applyGains();
}

// ---- update and headless mix ----

void AudioSystem::update(double dt) {
  if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
  // Mixed before advance() moves the positions, so a new play is heard from its first frame.
  if (!m_device && m_mixWithoutDevice) mixHeadless(dt);
  advance(dt);
  limitBus(dt);
  applyGains();
  if (m_device) m_device->sweepChunks();
}

void AudioSystem::advance(double dt) {
  for (Voice& v : m_voices) {
    if (v.ended) continue;
    const double duration = v.clip->duration();
    v.position += dt;
    if (v.loop) {
      v.position = std::fmod(v.position, duration);
    } else if (v.position >= duration) {
      // Held at the end while the device plays out what remains, so time() does not run past the
      // clip.
      v.position = duration;
      if (!m_device) v.ended = true;  // with a device, the device says when it has finished
    }
    if (m_device && !m_device->isPlaying(v.channel)) v.ended = true;
  }
  std::erase_if(m_voices, [](const Voice& v) { return v.ended; });

  for (std::size_t i = 0; i < 2; ++i) {
    MusicTrack& t = m_tracks[i];
    if (!t.active) continue;
    t.position = std::fmod(t.position + dt, t.clip->duration());
    t.fadeElapsed += dt;
    const double along = t.fadeDuration > 0.0 ? std::min(1.0, t.fadeElapsed / t.fadeDuration) : 1.0;
    // Computed afresh from the elapsed time rather than added up. From 0 to 1 over 2 s, 0.5 s
    // gives 0.25.
    t.fade = t.fadeFrom + (t.fadeTo - t.fadeFrom) * static_cast<float>(along);
    const bool fadedOut = t.fadeTo <= 0.0f && along >= 1.0;
    if (fadedOut || (m_device && !m_device->isPlaying(t.channel))) {
      if (m_device) m_device->halt(t.channel);
      t = MusicTrack{};
    }
  }
}

void AudioSystem::mixHeadless(double dt) {
  // The fraction of a frame left over is carried on, so short updates lose no time: at 48000 Hz,
  // 0.1 ms is 4.8 frames, giving 4 now and, with 0.8 carried, 5 next time.
  const double exact = dt * static_cast<double>(m_sampleRate) + m_mixRemainder;
  const double whole = std::floor(exact);
  m_mixRemainder = exact - whole;
  // At most one second is mixed, which bounds the buffers after a long pause; advance() still
  // moves by the whole dt.
  const auto frames = static_cast<std::size_t>(std::min(whole, static_cast<double>(m_sampleRate)));
  std::vector<float> left(frames, 0.0f);
  std::vector<float> right(frames, 0.0f);
  const double step = 1.0 / static_cast<double>(m_sampleRate);

  // Each output frame takes the clip's frame at its time (nearest below, no interpolation).
  // The frames an update spans are read in one piece, so a clip streamed from its file costs
  // one read per update rather than one per sample.
  std::vector<float> read;
  auto mixClip = [&](const AudioClip& clip, double start, bool loop, float gain) {
    if (gain <= 0.0f || frames == 0) return;
    const auto rate = static_cast<double>(clip.sampleRate());
    // At 48000 Hz, output frame 5 falls at 1.67 in a 16000 Hz clip starting at 0, and takes frame
    // 1.
    auto frameAt = [&](std::size_t i) { return static_cast<std::size_t>((start + static_cast<double>(i) * step) * rate); };
    const std::size_t first = frameAt(0);
    const std::size_t span = frameAt(frames - 1) - first + 1;
    const auto channels = static_cast<std::size_t>(clip.channels());
    read.resize(span * channels);
    // The span may reach past the clip's end; readFrames() wraps it for a loop and gives silence
    // otherwise.
    clip.readFrames(first, span, loop, read.data());
    const std::size_t right1 = channels - 1;  // a mono clip sounds the same on both sides
    for (std::size_t i = 0; i < frames; ++i) {
      const std::size_t at = (frameAt(i) - first) * channels;
      left[i] += read[at] * gain;
      right[i] += read[at + right1] * gain;
    }
  };
  for (const Voice& v : m_voices) {
    if (!v.ended) mixClip(*v.clip, v.position, v.loop, voiceGain(v));
  }
  for (std::size_t i = 0; i < 2; ++i) {
    const MusicTrack& t = m_tracks[i];
    if (t.active) mixClip(*t.clip, t.position, true, trackGain(t));
  }
  float peak = 0.0f;
  for (std::size_t i = 0; i < frames; ++i) {
    peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    // Left and right count separately, and a sample at exactly 1.0 is not counted.
    m_clippedSamples += (std::fabs(left[i]) > 1.0f ? 1u : 0u) + (std::fabs(right[i]) > 1.0f ? 1u : 0u);
  }
  m_lastMixPeak = peak;
}

}  // namespace engine
