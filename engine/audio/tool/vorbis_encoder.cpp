// Ogg Vorbis encoding of clips; see vorbis_encoder.h.
#include "engine/audio/tool/vorbis_encoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "engine/audio/prebuilt_clips.h"

namespace engine {
namespace {

// The last block may be shorter: 10000 frames go in as 4096, 4096 and 1808.
constexpr std::size_t BLOCK_FRAMES = 4096;  // frames handed to the encoder at once

// libvorbis's and libogg's state for one stream, released in the order they were made.
class Encoder {
 public:
  Encoder(int channels, int rate, float quality, int serial) {
    vorbis_info_init(&m_info);
    m_ready = vorbis_encode_init_vbr(&m_info, channels, rate, quality) == 0;
    // Set up before the early return because the destructor clears m_comment and m_info in either
    // case. The other three states exist only when m_ready is true.
    vorbis_comment_init(&m_comment);
    if (!m_ready) return;
    vorbis_comment_add_tag(&m_comment, "ENCODER", "putt-prebuild-clips");
    vorbis_analysis_init(&m_dsp, &m_info);
    vorbis_block_init(&m_dsp, &m_block);
    ogg_stream_init(&m_stream, serial);
  }
  ~Encoder() {
    // Undone in the reverse of the constructor's order: the block refers to m_dsp, and m_dsp
    // refers to m_info.
    if (m_ready) {
      ogg_stream_clear(&m_stream);
      vorbis_block_clear(&m_block);
      vorbis_dsp_clear(&m_dsp);
    }
    vorbis_comment_clear(&m_comment);
    vorbis_info_clear(&m_info);
  }
  // The library structs own memory and point at each other, so a copy would free it twice and
  // point into the original.
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  bool ready() const { return m_ready; }

  // Must run once, before the first frames(): a Vorbis stream opens with these three packets in
  // this order, and a decoder can do nothing without them.
  void headers(std::string& out) {
    ogg_packet id, comment, codebooks;
    vorbis_analysis_headerout(&m_dsp, &m_comment, &id, &comment, &codebooks);
    ogg_stream_packetin(&m_stream, &id);
    ogg_stream_packetin(&m_stream, &comment);
    ogg_stream_packetin(&m_stream, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&m_stream, &page) != 0) append(page, out);  // audio starts on a page of its own
  }

  // Encodes frames [first, first + count) of `clip`; a count of zero ends the stream.
  void frames(const AudioClip& clip, std::size_t first, std::size_t count, std::string& out) {
    // readFrames() fills interleaved samples while libvorbis takes one array per channel, so the
    // loop below separates them.
    if (count > 0) {
      std::vector<float> block(count * static_cast<std::size_t>(clip.channels()));
      clip.readFrames(first, count, false, block.data());
      float** buffer = vorbis_analysis_buffer(&m_dsp, static_cast<int>(count));
      for (std::size_t f = 0; f < count; ++f)
        for (int c = 0; c < clip.channels(); ++c)
          buffer[c][f] = block[f * static_cast<std::size_t>(clip.channels()) + static_cast<std::size_t>(c)];
    }
    // Told of zero frames, libvorbis marks its final packet as the end of the stream. libogg turns
    // that into the last-page flag, without which oggStreamFault() refuses the file.
    vorbis_analysis_wrote(&m_dsp, static_cast<int>(count));
    // The encoder looks ahead, so one call may yield no block or several; both loops run until
    // nothing is ready. Pages come out only when full enough, which keeps their overhead small.
    while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
      vorbis_analysis(&m_block, nullptr);
      vorbis_bitrate_addblock(&m_block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&m_dsp, &packet) == 1) {
        ogg_stream_packetin(&m_stream, &packet);
        ogg_page page;
        while (ogg_stream_pageout(&m_stream, &page) != 0) append(page, out);
      }
    }
    // At the end the page still being filled has to be forced out, or the last packets would be
    // lost.
    if (count == 0) {
      ogg_page page;
      while (ogg_stream_flush(&m_stream, &page) != 0) append(page, out);
    }
  }

 private:
  static void append(const ogg_page& page, std::string& out) {
    out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
  }

  vorbis_info m_info{};
  vorbis_comment m_comment{};
  vorbis_dsp_state m_dsp{};
  vorbis_block m_block{};
  ogg_stream_state m_stream{};
  bool m_ready = false;
};

// FNV-1a of the file's name: a serial number that is the same at every build.
int serialFor(const std::filesystem::path& file) {
  std::uint32_t hash = 2166136261u;
  // The cast keeps a name's bytes above 127 from being sign-extended into the hash. The mask below
  // leaves a serial that is never negative.
  for (const char c : file.filename().string()) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return static_cast<int>(hash & 0x7fffffffu);
}

}  // namespace

bool writeVorbisFile(const AudioClip& clip, const std::filesystem::path& file, std::string& error, float quality) {
  if (clip.frameCount() == 0) {
    error = "cannot encode " + clip.name() + ": the clip is empty";
    return false;
  }
  // The serial comes from the final name, not the partial one, so the temporary suffix leaves no
  // trace in the bytes.
  Encoder encoder(clip.channels(), clip.sampleRate(), quality, serialFor(file));
  if (!encoder.ready()) {
    error = "cannot encode " + clip.name() + ": libvorbis has no mode for " + std::to_string(clip.channels()) +
            " channels at " + std::to_string(clip.sampleRate()) + " Hz, quality " + std::to_string(quality);
    return false;
  }
  std::string bytes;
  encoder.headers(bytes);
  for (std::size_t first = 0; first < clip.frameCount(); first += BLOCK_FRAMES)
    encoder.frames(clip, first, std::min(BLOCK_FRAMES, clip.frameCount() - first), bytes);
  // A call of its own ends the stream, since the loop above passes no count of zero.
  encoder.frames(clip, clip.frameCount(), 0, bytes);

  // In the same folder as the target, so that the rename stays within one file system and need not
  // copy.
  const std::filesystem::path partial = file.string() + ".partial";
  {
    // The inner scope closes the file before the rename, which Windows can refuse for an open
    // file. The one check after flush() covers a failed open and a failed write as well.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      error = "cannot write " + partial.string();
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(partial, file, ec);
  if (ec) {
    error = "cannot move " + partial.string() + " to " + file.string() + ": " + ec.message();
    return false;
  }
  return true;
}

bool writePrebuiltClip(const AudioClip& clip, const std::filesystem::path& dir, std::string& error) {
  // The name comes from the same function the header gives for finding copies, so writer and
  // reader agree. writeVorbisFile() creates no folder: `dir` has to exist.
  return writeVorbisFile(clip, prebuiltClipFile(dir, clip.name(), clip.sampleRate()), error);
}

}  // namespace engine
