// Content on disk: the content folder, JSON documents read once and cached, templates by
// resource path ("Offline/Ball 1" is content/resources/Offline/Ball 1.json).
//
// Resource paths are checked before they touch the file system: relative, no "..", no
// backslashes, so content can never name a file outside the content folder.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class Resources {
 public:
  explicit Resources(std::filesystem::path contentDir) : m_contentDir(std::move(contentDir)) {}

  const std::filesystem::path& contentDir() const { return m_contentDir; }

  // Reads and caches a JSON document by path relative to the content folder. Throws
  // ContentError naming the file when it is missing, unreadable or not valid JSON.
  std::shared_ptr<const nlohmann::json> document(const std::string& relativePath);
  // The root object of a template; null (nothing thrown) when no such file exists.
  // Throws ContentError when the file exists but is bad.
  std::shared_ptr<const nlohmann::json> templateNode(const std::string& resourcePath);
  bool hasTemplate(const std::string& resourcePath) const;
  // content/resources/<resourcePath><extension>, or empty when the path is unsafe.
  std::filesystem::path resourceFile(const std::string& resourcePath,
                                     const std::string& extension) const;

  static bool isSafeRelativePath(const std::string& path);

 private:
  std::filesystem::path m_contentDir;
  std::map<std::string, std::shared_ptr<const nlohmann::json>> m_documents;
};

// Parses a JSON file; throws ContentError "<file>: ..." when it cannot. The file is read every
// time, but a file whose bytes are those of the last parse of the same path gives that parse's
// document again (shared by every runtime in the process), so a tool that loads hole after
// hole, or the same hole many times, parses each scene once.
std::shared_ptr<const nlohmann::json> readJsonFile(const std::filesystem::path& file);

}  // namespace engine
