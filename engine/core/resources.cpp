// Cached content documents; see resources.h.
#include "engine/core/resources.h"

#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/content_json.h"
#include "engine/core/field_codecs.h"

namespace engine {

namespace {

// The last parse of each file, known by the size and hash of the bytes it was parsed from.
struct LastParse {
  std::size_t size = 0;
  std::size_t hash = 0;
  std::shared_ptr<const nlohmann::json> document;
};

// Guards g_parses, which every Resources in the process shares. It is held for lookup and store
// only, never while parsing.
std::mutex g_parsesMutex;
std::map<std::string, LastParse, std::less<>> g_parses;

}  // namespace

// Reads and hashes the whole file before consulting the cache, so an edited file is noticed. The
// key is the path as spelt: two spellings of one file are parsed separately.
std::shared_ptr<const nlohmann::json> readJsonFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ContentError(file.string() + ": cannot open the file");
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = std::move(buffer).str();
  const std::size_t hash = std::hash<std::string>{}(text);
  const std::string key = file.string();
  {
    const std::lock_guard lock(g_parsesMutex);
    if (auto it = g_parses.find(key); it != g_parses.end() && it->second.size == text.size() && it->second.hash == hash)
      return it->second.document;
  }
  // Parsed without the lock, so two threads may parse the same file at once; the later store wins
  // and both documents remain usable.
  auto document = parseContentJson(text, key);  // throws for a bad file, which is not kept
  const std::lock_guard lock(g_parsesMutex);
  // Replaces an older parse of this path; callers still holding that document keep it alive
  // through their shared_ptr.
  g_parses[key] = LastParse{text.size(), hash, document};
  return document;
}

bool Resources::isSafeRelativePath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
      path.find('\0') != std::string::npos)
    return false;
  // Compares whole path parts, so "a/../b.json" is refused while "a..b.json" passes.
  for (const auto& part : std::filesystem::path(path))
    if (part == "..") return false;
  return true;
}

// The first successful read is kept for the lifetime of this Resources, so later edits on disk are
// not seen here. Looking in the cache before checking the path is fine, since only checked paths
// are ever stored.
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
  // The error_code overload turns a file system failure into false instead of an exception.
  return !file.empty() && std::filesystem::is_regular_file(file, error);
}

// Existence is tested on disk at each call, so a template whose file has been removed gives null
// even if its document is cached.
std::shared_ptr<const nlohmann::json> Resources::templateNode(const std::string& resourcePath) {
  if (!hasTemplate(resourcePath)) return nullptr;
  return document("resources/" + resourcePath + ".json");
}

}  // namespace engine
