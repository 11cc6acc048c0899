// Cached content documents; see resources.h.
#include "engine/core/resources.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/content_json.h"
#include "engine/core/field_codecs.h"

namespace engine {

std::shared_ptr<const nlohmann::json> readJsonFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ContentError(file.string() + ": cannot open the file");
  std::stringstream text;
  text << in.rdbuf();
  return parseContentJson(text.str(), file.string());
}

bool Resources::isSafeRelativePath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
      path.find('\0') != std::string::npos)
    return false;
  for (const auto& part : std::filesystem::path(path))
    if (part == "..") return false;
  return true;
}

std::shared_ptr<const nlohmann::json> Resources::document(const std::string& relativePath) {
  if (auto it = m_documents.find(relativePath); it != m_documents.end()) return it->second;
  if (!isSafeRelativePath(relativePath))
    throw ContentError(relativePath + ": not a path inside the content folder");
  auto parsed = readJsonFile(m_contentDir / relativePath);
  m_documents.emplace(relativePath, parsed);
  return parsed;
}

std::filesystem::path Resources::resourceFile(const std::string& resourcePath,
                                              const std::string& extension) const {
  if (!isSafeRelativePath(resourcePath)) return {};
  return m_contentDir / "resources" / (resourcePath + extension);
}

bool Resources::hasTemplate(const std::string& resourcePath) const {
  const auto file = resourceFile(resourcePath, ".json");
  std::error_code error;
  return !file.empty() && std::filesystem::is_regular_file(file, error);
}

std::shared_ptr<const nlohmann::json> Resources::templateNode(const std::string& resourcePath) {
  if (!hasTemplate(resourcePath)) return nullptr;
  return document("resources/" + resourcePath + ".json");
}

}  // namespace engine
