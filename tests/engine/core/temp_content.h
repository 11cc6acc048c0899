// A content folder made in a test: write files into it, point a Runtime at it.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace engine::test {

// Creates a randomly named folder under the system's temporary directory and deletes it, with all
// its contents, on destruction.
class TempContent {
 public:
  TempContent() {
    std::random_device seed;
    m_root = std::filesystem::temp_directory_path() /
             ("putt-content-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(m_root);
  }
  ~TempContent() {
    // The error_code overload keeps a failed delete from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  // A copy's destructor would delete the folder while the other object still used it.
  TempContent(const TempContent&) = delete;
  TempContent& operator=(const TempContent&) = delete;

  const std::filesystem::path& root() const { return m_root; }
  std::filesystem::path write(const std::string& relativePath, const std::string& text) const {
    const auto file = m_root / relativePath;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
    return file;
  }

 private:
  std::filesystem::path m_root;
};

}  // namespace engine::test
