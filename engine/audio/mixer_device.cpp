// MixerDevice: SDL audio set-up, conversion of clips to the device's rate and channel control.
#include "engine/audio/detail/mixer_device.h"

#include <SDL.h>

#include <algorithm>

#include "engine/log/log.h"

namespace engine {
namespace {

// Opens SDL's audio output and lets the game start and steer channels while SDL's thread pulls
// blocks through fill() from the channel mixer. play() gets samples at the device's rate from
// convertedFor() and hands them to a channel; each call into the mixer from the game's side holds
// the device's lock. The map of converted copies and the failure flag are used without it, since
// fill() touches neither. sweepChunks() is where silent channels let go of their clips and unused
// copies are freed.
bool g_deviceOpen = false;

}  // namespace

std::unique_ptr<MixerDevice> MixerDevice::open(const AudioSettings& settings, std::string& error) {
  if (g_deviceOpen) {
    error = "an audio device is already open in this process";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("cannot start SDL audio: ") + SDL_GetError();
    return nullptr;
  }
  // The upper bound keeps the size within the Uint16 of want.samples; the same number sizes the
  // mixer's streaming block.
  const int bufferFrames = std::clamp(settings.bufferFrames, 256, 8192);
  // Music channels come on top of the voices asked for: 32 voices make 34 channels.
  std::unique_ptr<MixerDevice> device(
      new MixerDevice(std::max(1, settings.maxVoices) + MUSIC_CHANNELS, static_cast<std::size_t>(bufferFrames)));
  SDL_AudioSpec want{};
  want.freq = settings.sampleRate;
  want.format = AUDIO_F32SYS;  // SDL converts to whatever the hardware takes
  want.channels = 2;
  want.samples = static_cast<Uint16>(bufferFrames);
  want.callback = &MixerDevice::fill;
  want.userdata = device.get();
  SDL_AudioSpec have{};
  // The rate is the one thing SDL may change here; it converts format and channel count itself, so
  // fill() can count on stereo floats.
  device->m_id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device->m_id == 0) {
    error = std::string("cannot open the audio device: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  device->m_rate = have.freq;
  g_deviceOpen = true;
  // SDL opens a device paused, so the callback first runs here, with the mixer built and the rate
  // known.
  SDL_PauseAudioDevice(device->m_id, 0);
  return device;
}

// The device is closed before anything else because the callback uses m_mixer, which is destroyed
// after this body.
MixerDevice::~MixerDevice() {
  SDL_CloseAudioDevice(m_id);  // waits for the mixer's thread to leave fill()
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_deviceOpen = false;
}

void MixerDevice::fill(void* device, Uint8* stream, int bytes) {
  auto& self = *static_cast<MixerDevice*>(device);
  // A stereo float frame is 8 bytes, so a request for 8192 bytes is 1024 frames.
  const std::size_t frames = static_cast<std::size_t>(std::max(0, bytes)) / (2 * sizeof(float));
  self.m_mixer.mix(reinterpret_cast<float*>(stream), frames);
}

std::shared_ptr<const std::vector<float>> MixerDevice::convertedFor(const AudioClipPtr& clip, bool& failed) {
  failed = false;
  if (clip->sampleRate() == m_rate) return nullptr;
  auto it = m_converted.find(clip.get());
  if (it != m_converted.end()) {
    if (it->second.clip.lock() == clip) return it->second.pcm;
    m_converted.erase(it);  // a clip now gone left its address to this one
  }
  // Assumed until a copy exists, so that each early return below reports a failure.
  failed = true;
  // Converting takes all the frames at once, so a streamed clip is read whole; the vector must
  // live until the samples have been put into the stream.
  const std::vector<float> read = clip->streamed() ? clip->allSamples() : std::vector<float>{};
  const std::vector<float>& samples = clip->streamed() ? read : clip->samples();
  if (samples.empty()) return nullptr;
  const auto channels = static_cast<Uint8>(clip->channels());
  SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32SYS, channels, clip->sampleRate(), AUDIO_F32SYS, channels, m_rate);
  if (stream == nullptr) return nullptr;
  auto pcm = std::make_shared<std::vector<float>>();
  // Without the flush SDL holds back the last samples for its resampler and the clip would lose
  // its end.
  const bool fed = SDL_AudioStreamPut(stream, samples.data(), static_cast<int>(samples.size() * sizeof(float))) == 0 &&
                   SDL_AudioStreamFlush(stream) == 0;
  if (fed) {
    pcm->resize(static_cast<std::size_t>(std::max(0, SDL_AudioStreamAvailable(stream))) / sizeof(float));
    const int got = SDL_AudioStreamGet(stream, pcm->data(), static_cast<int>(pcm->size() * sizeof(float)));
    pcm->resize(static_cast<std::size_t>(std::max(0, got)) / sizeof(float));
    pcm->resize(pcm->size() - pcm->size() % static_cast<std::size_t>(clip->channels()));
  }
  SDL_FreeAudioStream(stream);
  if (pcm->empty()) return nullptr;
  failed = false;
  // The entry holds the clip weakly, so the map does not keep it alive.
  m_converted[clip.get()] = Converted{clip, pcm};
  return pcm;
}

int MixerDevice::play(const AudioClipPtr& clip, bool loop, int channel, float gain) {
  if (!clip || clip->frameCount() == 0) return -1;
  bool failed = false;
  // Done before taking the lock: a long conversion under it would hold up the callback and leave a
  // gap in the sound.
  std::shared_ptr<const std::vector<float>> converted = convertedFor(clip, failed);
  if (failed) {
    // One flag serves both messages in this method, so after the first failure of either kind
    // later ones are silent.
    if (!m_loggedFailure) Log::error("audio: cannot convert " + clip->name() + " to the device's rate");
    m_loggedFailure = true;
    return -1;
  }
  int target = -1;
  {
    Lock lock(m_id);
    // A given channel is taken even if it is busy; with -1 the search starts at 2, past the music
    // channels.
    target = channel >= 0 ? channel : m_mixer.freeChannel(MUSIC_CHANNELS);
    if (target >= 0 && !m_mixer.play(target, clip, std::move(converted), loop, gain)) target = -1;
  }
  if (target < 0) {
    if (!m_loggedFailure) Log::error("audio: no free channel for " + clip->name());
    m_loggedFailure = true;
  }
  return target;
}

void MixerDevice::setGain(int channel, float gain) {
  Lock lock(m_id);
  m_mixer.setGain(channel, gain);
}

void MixerDevice::halt(int channel) {
  Lock lock(m_id);
  m_mixer.halt(channel);
}

bool MixerDevice::isPlaying(int channel) const {
  Lock lock(m_id);
  return m_mixer.isPlaying(channel);
}

void MixerDevice::sweepChunks() {
  {
    Lock lock(m_id);
    m_mixer.release();
  }
  // Comes after release(), because a silent channel may have been the last holder of a clip; its
  // copy then goes in the same sweep. A clip still playing is held by its channel and stays.
  std::erase_if(m_converted, [](const auto& entry) { return entry.second.clip.expired(); });
}

}  // namespace engine
