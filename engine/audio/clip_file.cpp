// ClipFile: positioned reads of raw float frames from a file kept open; see detail/clip_file.h.
#include "engine/audio/detail/clip_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine::detail {

// Opens a file of float frames once, checks its size against the promised frame count, and then
// serves positioned reads until the last shared owner lets go. open() hands the descriptor to the
// object after the checks have passed, and the destructor closes it. read() keeps no position
// between calls, so it needs no lock.
std::shared_ptr<const ClipFile> ClipFile::open(const std::filesystem::path& path, std::size_t offset, int channels,
                                               std::size_t frames, std::string& error) {
  if (channels != 1 && channels != 2) {
    error = path.string() + ": a clip has 1 or 2 channels, not " + std::to_string(channels);
    return nullptr;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path.string() + ": cannot open: " + std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  // For 48000 stereo frames behind a 24-byte header this is 24 + 48000 * 2 * 4 = 384024 bytes.
  const std::size_t expected = offset + frames * static_cast<std::size_t>(channels) * sizeof(float);
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) != expected) {
    error = path.string() + ": the file does not hold " + std::to_string(frames) + " frames after its header";
    ::close(fd);
    return nullptr;
  }
  return std::shared_ptr<const ClipFile>(new ClipFile(fd, offset, channels, frames));
}

ClipFile::~ClipFile() {
  if (m_fd >= 0) ::close(m_fd);
}

bool ClipFile::read(std::size_t first, std::size_t count, float* out) const {
  const std::size_t frameBytes = static_cast<std::size_t>(m_channels) * sizeof(float);
  auto* bytes = reinterpret_cast<char*>(out);
  const std::size_t wanted = count * frameBytes;
  std::size_t done = 0;
  while (done < wanted) {
    const auto at = static_cast<off_t>(m_offset + first * frameBytes + done);
    const ssize_t got = ::pread(m_fd, bytes + done, wanted - done, at);
    // A signal can interrupt the read before a byte arrives; the same range is then asked for
    // again.
    if (got < 0 && errno == EINTR) continue;
    // 0 is the end of the file, a negative value an error; a short read just goes round again.
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  if (done < wanted) std::memset(bytes + done, 0, wanted - done);
  return done == wanted;
}

}  // namespace engine::detail
