// MixerDevice: SDL_mixer set-up, clip conversion to the device format and channel control.
#include "engine/audio/detail/mixer_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/log/log.h"

namespace engine {
namespace {

bool g_deviceOpen = false;
constexpr int SOURCE_GROUP = 1;  // channel tag of the source channels

int mixVolume(float gain) {
  const float g = std::clamp(std::isfinite(gain) ? gain : 0.0f, 0.0f, 1.0f);
  return static_cast<int>(std::lround(g * static_cast<float>(MIX_MAX_VOLUME)));
}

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
  // Float output: the clips are floats, so most play without a copy in another format.
  if (Mix_OpenAudio(settings.sampleRate, AUDIO_F32SYS, 2, std::max(256, settings.bufferFrames)) != 0) {
    error = std::string("cannot open the audio device: ") + Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<MixerDevice> device(new MixerDevice());
  Uint16 format = 0;
  Mix_QuerySpec(&device->m_rate, &format, &device->m_channels);
  device->m_format = format;
  device->m_mixChannels = Mix_AllocateChannels(std::max(1, settings.maxVoices) + MUSIC_CHANNELS);
  Mix_ReserveChannels(MUSIC_CHANNELS);
  Mix_GroupChannels(MUSIC_CHANNELS, device->m_mixChannels - 1, SOURCE_GROUP);
  device->m_streams.resize(static_cast<std::size_t>(std::max(0, device->m_mixChannels)));
  g_deviceOpen = true;
  return device;
}

MixerDevice::~MixerDevice() {
  Mix_HaltChannel(-1);  // also unregisters every channel's effect
  for (auto& [key, chunk] : m_chunks) freeChunk(chunk);
  m_chunks.clear();
  if (m_carrier != nullptr) Mix_FreeChunk(m_carrier);
  m_streams.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_deviceOpen = false;
}

void MixerDevice::freeChunk(Chunk& chunk) {
  if (chunk.chunk == nullptr) return;
  // Quick-loaded chunks do not own their samples: SDL_mixer frees the header and halts the
  // channels still playing it; the samples go with `chunk.pcm`.
  Mix_FreeChunk(chunk.chunk);
  chunk.chunk = nullptr;
  chunk.pcm.clear();
  chunk.shared.reset();
}

bool MixerDevice::streams(const AudioClip& clip) const {
  return clip.streamed() && m_format == AUDIO_F32SYS && clip.sampleRate() == m_rate && clip.channels() == m_channels;
}

void MixerDevice::fillFromStream(int, void* out, int bytes, void* stream) {
  auto& s = *static_cast<Stream*>(stream);
  const auto frames = static_cast<std::size_t>(bytes) / (sizeof(float) * static_cast<std::size_t>(s.clip->channels()));
  s.clip->readFrames(s.next, frames, s.loop, static_cast<float*>(out));
  s.next += frames;
  if (s.loop) s.next %= std::max<std::size_t>(1, s.clip->frameCount());
}

void MixerDevice::dropStream(int channel) {
  if (channel < 0 || static_cast<std::size_t>(channel) >= m_streams.size() || !m_streams[static_cast<std::size_t>(channel)])
    return;
  // Unregistering takes the device's lock, so the mixer is not inside the effect after it.
  Mix_UnregisterAllEffects(channel);
  m_streams[static_cast<std::size_t>(channel)].reset();
}

Mix_Chunk* MixerDevice::chunkFor(const AudioClipPtr& clip) {
  if (clip->frameCount() == 0) return nullptr;
  if (streams(*clip)) {
    if (m_carrier == nullptr) {
      constexpr std::size_t CARRIER_FRAMES = 2048;
      m_silence.assign(CARRIER_FRAMES * static_cast<std::size_t>(m_channels), 0.0f);
      m_carrier = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(m_silence.data()),
                                    static_cast<Uint32>(m_silence.size() * sizeof(float)));
    }
    return m_carrier;
  }
  auto it = m_chunks.find(clip.get());
  if (it != m_chunks.end()) {
    if (it->second.clip.lock() == clip) return it->second.chunk;
    freeChunk(it->second);  // a clip now gone left its address to this one
    m_chunks.erase(it);
  }
  // A streamed clip the device cannot take as it is gets a converted copy like any other.
  const std::vector<float> read = clip->streamed() ? clip->allSamples() : std::vector<float>{};
  const std::vector<float>& samples = clip->streamed() ? read : clip->samples();
  if (samples.empty()) return nullptr;
  if (m_format == AUDIO_F32SYS && clip->sampleRate() == m_rate && clip->channels() == m_channels) {
    Chunk entry;
    entry.clip = clip;
    entry.shared = clip;
    // SDL_mixer only reads a chunk's samples.
    auto* bytes = reinterpret_cast<Uint8*>(const_cast<float*>(samples.data()));
    entry.chunk = Mix_QuickLoad_RAW(bytes, static_cast<Uint32>(samples.size() * sizeof(float)));
    if (entry.chunk == nullptr) return nullptr;
    Mix_Chunk* chunk = entry.chunk;
    m_chunks.emplace(clip.get(), std::move(entry));
    return chunk;
  }
  SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(clip->channels()),
                                               clip->sampleRate(), m_format, static_cast<Uint8>(m_channels), m_rate);
  if (stream == nullptr) return nullptr;
  Chunk entry;
  entry.clip = clip;
  const bool fed = SDL_AudioStreamPut(stream, samples.data(), static_cast<int>(samples.size() * sizeof(float))) == 0 &&
                   SDL_AudioStreamFlush(stream) == 0;
  if (fed) {
    entry.pcm.resize(static_cast<std::size_t>(std::max(0, SDL_AudioStreamAvailable(stream))));
    const int got = SDL_AudioStreamGet(stream, entry.pcm.data(), static_cast<int>(entry.pcm.size()));
    entry.pcm.resize(static_cast<std::size_t>(std::max(0, got)));
  }
  SDL_FreeAudioStream(stream);
  if (entry.pcm.empty()) return nullptr;
  entry.chunk = Mix_QuickLoad_RAW(entry.pcm.data(), static_cast<Uint32>(entry.pcm.size()));
  if (entry.chunk == nullptr) return nullptr;
  Mix_Chunk* chunk = entry.chunk;
  m_chunks.emplace(clip.get(), std::move(entry));
  return chunk;
}

int MixerDevice::play(const AudioClipPtr& clip, bool loop, int channel, float gain) {
  Mix_Chunk* chunk = chunkFor(clip);
  if (chunk == nullptr) return -1;
  if (channel >= 0) Mix_HaltChannel(channel);
  // Set the volume before the first sample is mixed: the channel's volume stays with it.
  const int target = channel >= 0 ? channel : Mix_GroupAvailable(SOURCE_GROUP);
  if (target < 0) {
    if (!m_loggedFailure) Log::error("audio: no free channel for " + clip->name());
    m_loggedFailure = true;
    return -1;
  }
  Mix_Volume(target, mixVolume(gain));
  dropStream(target);
  int played = -1;
  if (chunk == m_carrier) {
    // The silent chunk loops under the effect; a play that does not loop is cut at the clip's
    // length (to the device's next buffer), the effect giving silence past its end.
    auto stream = std::make_unique<Stream>();
    stream->clip = clip;
    stream->loop = loop;
    if (Mix_RegisterEffect(target, &MixerDevice::fillFromStream, nullptr, stream.get()) != 0) {
      const int ticks = loop ? -1 : static_cast<int>(std::ceil(clip->duration() * 1000.0));
      m_streams[static_cast<std::size_t>(target)] = std::move(stream);
      played = Mix_PlayChannelTimed(target, chunk, -1, ticks);
      if (played < 0) dropStream(target);
    }
  } else {
    played = Mix_PlayChannel(target, chunk, loop ? -1 : 0);
  }
  if (played < 0) {
    if (!m_loggedFailure) Log::error("audio: cannot play " + clip->name() + ": " + Mix_GetError());
    m_loggedFailure = true;
  }
  return played;
}

void MixerDevice::setGain(int channel, float gain) {
  if (channel >= 0) Mix_Volume(channel, mixVolume(gain));
}

void MixerDevice::halt(int channel) {
  if (channel < 0) return;
  Mix_HaltChannel(channel);
  dropStream(channel);
}

bool MixerDevice::isPlaying(int channel) const { return channel >= 0 && Mix_Playing(channel) != 0; }

void MixerDevice::sweepChunks() {
  for (std::size_t channel = 0; channel < m_streams.size(); ++channel) {
    if (m_streams[channel] && Mix_Playing(static_cast<int>(channel)) == 0) dropStream(static_cast<int>(channel));
  }
  for (auto it = m_chunks.begin(); it != m_chunks.end();) {
    const Chunk& entry = it->second;
    if (entry.shared ? entry.shared.use_count() == 1 : entry.clip.expired()) {
      freeChunk(it->second);
      it = m_chunks.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
