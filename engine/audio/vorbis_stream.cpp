// VorbisStream: Ogg Vorbis bytes checked at open and decoded as they play; see
// detail/vorbis_stream.h.
#include "engine/audio/detail/vorbis_stream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace engine::detail {
namespace {

// Also keeps the byte count within an int, which stb_vorbis_open_memory() takes.
constexpr std::size_t MAX_FILE_BYTES = 64u * 1024u * 1024u;
// 115,200,000 frames, which fits the unsigned frame number that read() passes to
// stb_vorbis_seek().
constexpr std::size_t MAX_FRAMES = 192000u * 600u;  // ten minutes at the highest rate
constexpr std::size_t PAGE_HEADER_BYTES = 27;
constexpr int DECODE_FRAMES = 4096;  // frames decoded at once while the file is checked

// The Ogg page checksum: CRC-32 with the polynomial 0x04c11db7, not reflected, from zero.
const std::array<std::uint32_t, 256>& crcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      // Each entry is what one byte, entering at the top of the register, leaves behind after
      // eight shifts; pageCrc() then handles a byte per step.
      std::uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  return table;
}

// Ogg stores its numbers low byte first; putting them together by shifts gives the same value on
// any machine and needs no alignment.
std::uint32_t readU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t pageCrc(const unsigned char* page, std::size_t size) {
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char byte = (i >= 22 && i < 26) ? 0 : page[i];  // the checksum field counts as zero
    crc = (crc << 8) ^ crcTable()[((crc >> 24) ^ byte) & 0xffu];
  }
  return crc;
}

}  // namespace

// Walks the file page by page and returns the first fault, or an empty string when the pages form
// one complete stream. It looks at the container only; whether the audio decodes is for open() to
// find out.
std::string oggStreamFault(const std::vector<unsigned char>& bytes) {
  if (bytes.empty()) return "the file is empty";
  std::size_t at = 0;
  std::uint32_t serial = 0;
  std::uint32_t sequence = 0;
  bool ended = false;
  while (at < bytes.size()) {
    const std::string where = "the page at byte " + std::to_string(at);
    if (ended) return "bytes follow the stream's last page, at byte " + std::to_string(at);
    const unsigned char* page = bytes.data() + at;
    const std::size_t left = bytes.size() - at;
    // With fewer than four bytes left only those are compared, so a tail of "Og" is reported as
    // cut short and other bytes as no page. Byte 4 is the format's version, which must be 0.
    if (std::memcmp(page, "OggS", std::min<std::size_t>(left, 4)) != 0 || (left > 4 && page[4] != 0))
      return at == 0 ? "not an Ogg file" : where + " is not an Ogg page (the file is damaged)";
    if (left < PAGE_HEADER_BYTES) return where + " is cut short";
    const std::size_t segments = page[26];
    if (left < PAGE_HEADER_BYTES + segments) return where + " is cut short";
    // A page is its 27-byte header, a table of segment lengths and the segments. Two segments of
    // 255 and 10 bytes make 27 + 2 + 265 = 294. Each part is checked against `left` before it is
    // read, so a cut file is never read past its end.
    std::size_t size = PAGE_HEADER_BYTES + segments;
    for (std::size_t s = 0; s < segments; ++s) size += page[PAGE_HEADER_BYTES + s];
    if (left < size) return where + " is cut short";
    // Comes before the flags, serial and sequence are used, so that damage in them is reported as
    // damage and not as a foreign or missing page.
    if (pageCrc(page, size) != readU32(page + 22)) return where + " fails its checksum (the file is damaged)";
    const unsigned char flags = page[5];
    // Flag 0x02 begins a stream: the first page must have it and no later page may. The first
    // page's serial is the one the others must repeat.
    if (at == 0) {
      if (!(flags & 0x02)) return "the first page does not begin a stream";
      serial = readU32(page + 14);
    } else if (readU32(page + 14) != serial || (flags & 0x02)) {
      return where + " belongs to another stream (one stream a file)";
    }
    // Pages count up from 0, so a gap, a repeat or a swap shows here even when each page is intact
    // by itself.
    if (readU32(page + 18) != sequence) return where + " is out of order (pages are missing)";
    ++sequence;
    // Flag 0x04 marks the last page. The next turn of the loop refuses anything after it, and a
    // file cut exactly between two pages is caught by the check below the loop.
    ended = (flags & 0x04) != 0;
    at += size;
  }
  if (!ended) return "the stream has no last page (the file is cut short)";
  return {};
}

std::shared_ptr<const VorbisStream> VorbisStream::open(const std::filesystem::path& path, std::string& error) {
  const std::string name = path.string();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = name + ": cannot be opened";
    return nullptr;
  }
  std::vector<unsigned char> bytes;
  std::error_code ec;
  // Asked before reading, so that an oversized file is not loaded just to be refused.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > MAX_FILE_BYTES) {
    error = name + (ec ? ": cannot read its size" : ": too large for a music loop");
    return nullptr;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = name + ": cannot be read";
    return nullptr;
  }
  if (std::string fault = oggStreamFault(bytes); !fault.empty()) {
    error = name + ": " + fault;
    return nullptr;
  }

  // The bytes move into the stream before the decoder opens on them: stb_vorbis keeps a pointer
  // into the memory it is given and copies nothing, so m_bytes must stay unchanged while the
  // decoder lives.
  auto stream = std::make_shared<VorbisStream>(Passkey{}, std::move(bytes));
  int code = 0;
  stream->m_decoder.reset(stb_vorbis_open_memory(stream->m_bytes.data(), static_cast<int>(stream->m_bytes.size()), &code, nullptr));
  stb_vorbis* decoder = stream->m_decoder.get();
  if (decoder == nullptr) {
    error = name + ": not a Vorbis stream stb_vorbis can decode (error " + std::to_string(code) + ")";
    return nullptr;
  }
  const stb_vorbis_info info = stb_vorbis_get_info(decoder);
  if (info.channels != 1 && info.channels != 2) {
    error = name + ": a music loop has 1 or 2 channels, not " + std::to_string(info.channels);
    return nullptr;
  }
  // The same range synthesizeClip() clamps its rate to.
  if (info.sample_rate < 8000 || info.sample_rate > 192000) {
    error = name + ": a rate of " + std::to_string(info.sample_rate) + " Hz is outside 8000 to 192000";
    return nullptr;
  }
  stream->m_sampleRate = static_cast<int>(info.sample_rate);
  stream->m_channels = info.channels;

  // Decoded once through: every frame must decode, and the count must be the one the last
  // page names. The peak the mixer's limiter asks for is measured on the way.
  const std::size_t expected = stb_vorbis_stream_length_in_samples(decoder);
  // Zero also stands for a length stb_vorbis could not find. The upper limit bounds the time the
  // full decode below can take.
  if (expected == 0 || expected > MAX_FRAMES) {
    error = name + ": a length of " + std::to_string(expected) + " frames is not a music loop's";
    return nullptr;
  }
  std::vector<float> block(static_cast<std::size_t>(DECODE_FRAMES) * static_cast<std::size_t>(info.channels));
  std::size_t decoded = 0;
  float peak = 0.0f;
  bool finite = true;
  for (;;) {
    // The size passed is in floats but the result is in frames: a stereo block asks with 8192 and
    // gets at most 4096.
    const int got = stb_vorbis_get_samples_float_interleaved(decoder, info.channels, block.data(),
                                                             static_cast<int>(block.size()));
    if (got <= 0) break;
    decoded += static_cast<std::size_t>(got);
    // Already too long, so the comparison below fails; there is no need to decode the rest.
    if (decoded > expected) break;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got) * static_cast<std::size_t>(info.channels); ++i) {
      // Tracked apart from the peak because fmax() passes over a NaN, which would otherwise go
      // unnoticed.
      finite = finite && std::isfinite(block[i]);
      peak = std::fmax(peak, std::fabs(block[i]));
    }
  }
  if (decoded != expected || !finite || stb_vorbis_get_error(decoder) != 0) {
    error = name + ": the Vorbis stream does not decode to its " + std::to_string(expected) + " frames (the file is damaged)";
    return nullptr;
  }
  stream->m_frames = expected;
  stream->m_peak = peak;
  // The check left the decoder at the end. Its place and m_position must agree, or the first
  // read() would skip a seek it needs.
  stb_vorbis_seek_start(decoder);
  stream->m_position = 0;
  return stream;
}

void VorbisStream::CloseDecoder::operator()(stb_vorbis* decoder) const { stb_vorbis_close(decoder); }

// Fills all `count` frames of `out` whatever happens: frames past the end, or that fail to decode,
// are silence. Running past the end still returns true; false means a failed seek or a decode that
// stopped early.
bool VorbisStream::read(std::size_t first, std::size_t count, float* out) const {
  const std::size_t width = static_cast<std::size_t>(m_channels);
  // With 1000 frames, a read of 200 from 900 has 100 inside and 100 of silence. Testing `first`
  // beforehand keeps the subtraction from wrapping below zero.
  const std::size_t inside = first < m_frames ? std::min(count, m_frames - first) : 0;
  std::fill(out + inside * width, out + count * width, 0.0f);
  if (inside == 0) return true;
  // The decoder and m_position change together, so one lock covers the seek, the decode and the
  // update.
  const std::lock_guard lock(m_mutex);
  stb_vorbis* decoder = m_decoder.get();
  // Reading on from the last position needs no seek. Readers at different places in one stream
  // still get the right frames, but pay for a seek each time they alternate.
  if (first != m_position) {
    const bool sought = first == 0 ? stb_vorbis_seek_start(decoder) != 0
                                   : stb_vorbis_seek(decoder, static_cast<unsigned>(first)) != 0;
    if (!sought) {
      std::fill(out, out + inside * width, 0.0f);
      // No frame inside the clip has this number, so the next read cannot take the decoder's
      // unknown place for its own.
      m_position = std::numeric_limits<std::size_t>::max();  // seek again next time
      return false;
    }
    m_position = first;
  }
  std::size_t done = 0;
  while (done < inside) {
    // A quarter of the int range leaves room for the multiplication by one or two channels in the
    // call below.
    const std::size_t want = std::min<std::size_t>(inside - done, static_cast<std::size_t>(std::numeric_limits<int>::max() / 4));
    const int got = stb_vorbis_get_samples_float_interleaved(decoder, m_channels, out + done * width,
                                                             static_cast<int>(want * width));
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  // Moves on by what was really decoded, even after a short read, so that it keeps matching the
  // decoder.
  m_position += done;
  if (done < inside) std::fill(out + done * width, out + inside * width, 0.0f);
  return done == inside;
}

}  // namespace engine::detail
