// VorbisStream: a music loop kept as its compressed Ogg Vorbis bytes and decoded as it plays,
// for a streamed AudioClip (internal to engine/audio).
//
// The file is read into memory once and checked whole before it is used: every Ogg page in
// order with its checksum, one stream that ends with its last page, Vorbis headers stb_vorbis
// accepts, and every frame decodable. A file cut short or damaged anywhere is refused with the
// reason, so a player never hears half a loop or noise. Decoding keeps a position: the mixer
// reads the loop in order, so a read that follows the last one continues the decoder, and any
// other read seeks first (to the sample; the same samples either way). One decoder per stream,
// behind a mutex, so the mixer's thread and the game's may read at once.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct stb_vorbis;

namespace engine::detail {

class VorbisStream {
 public:
  // Opens and checks `path`; null with the reason (naming the file) in `error` otherwise.
  static std::shared_ptr<const VorbisStream> open(const std::filesystem::path& path, std::string& error);
  VorbisStream(const VorbisStream&) = delete;
  VorbisStream& operator=(const VorbisStream&) = delete;

  int sampleRate() const { return m_sampleRate; }
  int channels() const { return m_channels; }
  std::size_t frames() const { return m_frames; }
  float peak() const { return m_peak; }  // largest absolute decoded sample, measured at open
  std::size_t compressedBytes() const { return m_bytes.size(); }

  // Decodes frames [first, first + count) into `out` (count × channels floats, interleaved);
  // what lies past the end is silence. Returns false when something could not be decoded.
  bool read(std::size_t first, std::size_t count, float* out) const;

 private:
  struct Passkey {};

 public:
  VorbisStream(Passkey, std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)) {}

 private:
  std::vector<unsigned char> m_bytes;
  int m_sampleRate = 0;
  int m_channels = 1;
  std::size_t m_frames = 0;
  float m_peak = 0.0f;

  struct CloseDecoder {
    void operator()(stb_vorbis* decoder) const;
  };
  mutable std::mutex m_mutex;
  std::unique_ptr<stb_vorbis, CloseDecoder> m_decoder;
  mutable std::size_t m_position = 0;  // the frame the decoder gives next
};

// Why `bytes` are not one whole Ogg stream (every page's checksum, one serial number, the
// last page marked last and nothing after it); empty when they are.
std::string oggStreamFault(const std::vector<unsigned char>& bytes);

}  // namespace engine::detail
