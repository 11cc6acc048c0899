// ClipFile: an open file of raw interleaved float frames that a streamed AudioClip reads from
// (internal to engine/audio).
//
// The descriptor stays open for the clip's life, so a build that replaces the file (it writes
// a new one and renames it into place) does not change what a playing clip reads. Reads are
// positioned (pread), so the mixer's thread and the game's may read at once.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace engine::detail {

class ClipFile {
 public:
  // Opens `path`, whose frames (`frames` × `channels` floats, native byte order) begin at byte
  // `offset`; the file must hold exactly that many. Null with the reason in `error` otherwise.
  static std::shared_ptr<const ClipFile> open(const std::filesystem::path& path, std::size_t offset, int channels,
                                              std::size_t frames, std::string& error);
  ~ClipFile();
  ClipFile(const ClipFile&) = delete;
  ClipFile& operator=(const ClipFile&) = delete;

  int channels() const { return m_channels; }
  std::size_t frames() const { return m_frames; }

  // Reads frames [first, first + count) into `out`, which must lie inside the file; what cannot
  // be read is silence. Returns false when something could not be read.
  bool read(std::size_t first, std::size_t count, float* out) const;

 private:
  ClipFile(int fd, std::size_t offset, int channels, std::size_t frames)
      : m_fd(fd), m_offset(offset), m_channels(channels), m_frames(frames) {}

  int m_fd = -1;
  std::size_t m_offset = 0;
  int m_channels = 1;
  std::size_t m_frames = 0;
};

}  // namespace engine::detail
