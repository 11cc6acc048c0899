// Clip files: WAV (decoded by SDL), OGG Vorbis (decoded by stb_vorbis), and 16-bit WAV output.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "engine/audio/audio.h"

namespace engine {
namespace {

// Reads a whole clip file into memory, picks a decoder by its first bytes rather than its
// extension, and turns the samples into interleaved floats of one or two channels at the file's
// own rate. loadAudioClip() is the way in and passes the bytes to decodeWav() or decodeOgg(); a
// failure comes back as a null clip with a reason. writeWavFile() goes the other way: it builds
// the 16-bit file in memory with putU16() and putU32(), then writes it in one go.
bool startsWith(const std::vector<unsigned char>& bytes, std::size_t offset, const char* tag) {
  const std::size_t n = std::strlen(tag);
  return bytes.size() >= offset + n && std::memcmp(bytes.data() + offset, tag, n) == 0;
}

ClipLoadResult failure(const std::filesystem::path& path, const std::string& reason) {
  return {nullptr, "cannot load audio clip " + path.string() + ": " + reason};
}

ClipLoadResult decodeWav(const std::filesystem::path& path, const std::vector<unsigned char>& bytes,
                         const std::string& name) {
  // SDL reads straight from bytes without copying them, so they have to outlive rw.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (rw == nullptr) return failure(path, SDL_GetError());
  SDL_AudioSpec format{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  // The 1 makes SDL close rw whether or not loading succeeds, so no path below frees it.
  if (SDL_LoadWAV_RW(rw, 1, &format, &buffer, &length) == nullptr) {
    return failure(path, std::string("not a readable WAV file (") + SDL_GetError() + ")");
  }
  // Files with more than two channels are mixed down to stereo by the conversion; the rate goes in
  // and out unchanged.
  const int outChannels = format.channels >= 2 ? 2 : 1;
  SDL_AudioCVT cvt{};
  if (SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_F32SYS,
                        static_cast<Uint8>(outChannels), format.freq) < 0) {
    SDL_FreeWAV(buffer);
    return failure(path, std::string("unsupported WAV sample format (") + SDL_GetError() + ")");
  }
  // SDL converts in place, so the buffer must hold the largest form the samples take on the way,
  // len_mult times the input.
  std::vector<Uint8> work(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult) + 16);
  std::memcpy(work.data(), buffer, length);
  SDL_FreeWAV(buffer);
  cvt.buf = work.data();
  cvt.len = static_cast<int>(length);
  if (cvt.needed != 0 && SDL_ConvertAudio(&cvt) < 0) {
    return failure(path, std::string("cannot convert WAV samples (") + SDL_GetError() + ")");
  }
  // SDL_ConvertAudio() is what fills in len_cvt, and it was skipped if the file already had the
  // wanted format; the input length stands then.
  const std::size_t outBytes = cvt.needed != 0 ? static_cast<std::size_t>(cvt.len_cvt) : length;
  std::vector<float> samples(outBytes / sizeof(float));
  std::memcpy(samples.data(), work.data(), samples.size() * sizeof(float));
  // Drops an incomplete last frame: 7 stereo samples become 6.
  samples.resize(samples.size() - samples.size() % static_cast<std::size_t>(outChannels));
  return {std::make_shared<AudioClip>(name, format.freq, outChannels, std::move(samples)), {}};
}

ClipLoadResult decodeOgg(const std::filesystem::path& path, const std::vector<unsigned char>& bytes,
                         const std::string& name) {
  int channels = 0;
  int rate = 0;
  short* pcm = nullptr;
  // The result counts samples per channel, and pcm is allocated with malloc, so both paths below
  // free it.
  const int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels, &rate, &pcm);
  if (frames < 0 || pcm == nullptr || channels <= 0 || rate <= 0) {
    std::free(pcm);
    return failure(path, "not a readable OGG Vorbis file");
  }
  const int outChannels = channels >= 2 ? 2 : 1;
  std::vector<float> samples(static_cast<std::size_t>(frames) * static_cast<std::size_t>(outChannels));
  for (std::size_t f = 0; f < static_cast<std::size_t>(frames); ++f) {
    for (int c = 0; c < outChannels; ++c) {
      // Steps by the file's channel count but takes at most the first two: with 6 channels, frame
      // 2 starts at pcm[12], and 12 and 13 are used.
      const short s = pcm[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
      samples[f * static_cast<std::size_t>(outChannels) + static_cast<std::size_t>(c)] =
          static_cast<float>(s) / 32768.0f;
    }
  }
  std::free(pcm);
  return {std::make_shared<AudioClip>(name, rate, outChannels, std::move(samples)), {}};
}

void putU16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}

void putU32(std::string& out, std::uint32_t v) {
  // Lowest byte first, as RIFF wants, whatever the host's byte order: 0x12345678 goes out as 78 56
  // 34 12.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

ClipLoadResult loadAudioClip(const std::filesystem::path& path, const std::string& name) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return failure(path, "the file cannot be opened");
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return failure(path, "the file cannot be read");
  // The limit also keeps the size within the int both decoders cast it to.
  if (bytes.size() > 512u * 1024u * 1024u) return failure(path, "the file is too large for a clip");
  const std::string clipName = name.empty() ? path.stem().string() : name;
  // Bytes 4 to 7 hold the RIFF size, so the second tag is looked for at 8.
  if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WAVE")) return decodeWav(path, bytes, clipName);
  if (startsWith(bytes, 0, "OggS")) return decodeOgg(path, bytes, clipName);
  if (bytes.empty()) return failure(path, "the file is empty");
  return failure(path, "not a WAV or OGG file");
}

bool writeWavFile(const AudioClip& clip, const std::filesystem::path& path, std::string& error) {
  const auto channels = static_cast<std::uint16_t>(clip.channels());
  const auto rate = static_cast<std::uint32_t>(clip.sampleRate());
  const std::vector<float> samples = clip.allSamples();
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  // The RIFF size leaves out the tag and the size field themselves, so 36 of the 44 header bytes
  // count.
  putU32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  putU32(out, 16);
  putU16(out, 1);  // PCM
  putU16(out, channels);
  putU32(out, rate);
  // Bytes a second: 48000 Hz in stereo gives 48000 * 2 * 2 = 192000.
  putU32(out, rate * channels * 2u);
  putU16(out, static_cast<std::uint16_t>(channels * 2u));
  putU16(out, 16);
  out += "data";
  putU32(out, dataBytes);
  for (float s : samples) {
    // NaN passes through clamp() unchanged and lround() has no defined result for it, so it
    // becomes silence first; infinities do too, rather than full scale.
    const float c = std::clamp(std::isfinite(s) ? s : 0.0f, -1.0f, 1.0f);
    // Scaling by 32767 keeps 1.0 inside 16 bits; -1.0 becomes -32767.
    const auto v = static_cast<std::int16_t>(std::lround(c * 32767.0f));
    putU16(out, static_cast<std::uint16_t>(v));
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    error = "cannot write audio clip " + path.string() + ": the file cannot be created";
    return false;
  }
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  // Closing flushes what is still buffered, so a full disk may not show until the test after it.
  file.close();
  if (!file) {
    error = "cannot write audio clip " + path.string() + ": writing failed";
    return false;
  }
  return true;
}

}  // namespace engine
