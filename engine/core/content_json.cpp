// Content JSON parsing; see content_json.h.
//
// The document is built by nlohmann's DOM builder driven through a SAX handler of our own. The
// handler keeps a frame per open array or object, so that when the parser stops it can say
// which object (by the names seen so far), which component and which field it was in.
#include "engine/core/content_json.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/field_codecs.h"

namespace engine {
namespace {

using nlohmann::json;

class TrackingHandler {
 public:
  explicit TrackingHandler(json& root) : m_builder(root, false) {}

  bool null() { return value(m_builder.null()); }
  bool boolean(bool v) { return value(m_builder.boolean(v)); }
  bool number_integer(json::number_integer_t v) { return value(m_builder.number_integer(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return value(m_builder.number_unsigned(v)); }
  bool number_float(json::number_float_t v, const json::string_t& s) {
    return value(m_builder.number_float(v, s));
  }
  bool string(json::string_t& v) {
    if (!m_frames.empty() && m_frames.back().isObject) {
      Frame& frame = m_frames.back();
      if (frame.key == "name") frame.name = v;
      if (frame.key == "type") frame.type = v;
    }
    return value(m_builder.string(v));
  }
  bool binary(json::binary_t& v) { return value(m_builder.binary(v)); }

  bool start_object(std::size_t size) { return open(true) && m_builder.start_object(size); }
  bool key(json::string_t& k) {
    m_frames.back().key = k;
    return m_builder.key(k);
  }
  bool end_object() { return close() && m_builder.end_object(); }
  bool start_array(std::size_t size) { return open(false) && m_builder.start_array(size); }
  bool end_array() { return close() && m_builder.end_array(); }

  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& error) {
    const bool overflow = error.id == 406;
    m_problem = overflow ? "the number " + token + " is too large (byte " + std::to_string(position) + ")"
                         : std::string("not valid JSON: ") + error.what();
    m_position = position;
    return false;
  }

  // Where the parser is, as "object 'A/B': component 'C': field 'f'" (parts left out when
  // unknown), for the message.
  std::string where() const {
    std::string objectPath, component, field;
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
      const Frame& frame = m_frames[i];
      if (!frame.isObject) continue;
      if (i == 0 && frame.key == "objects") continue;  // a scene document, not an object
      const std::string parentKey = i >= 2 ? m_frames[i - 2].key : std::string();
      const bool isComponent = i >= 1 && !m_frames[i - 1].isObject && parentKey == "components";
      if (isComponent) {
        component = frame.type;
      } else {
        objectPath += (objectPath.empty() ? "" : "/") + (frame.name.empty() ? std::string("GameObject") : frame.name);
        component.clear();
      }
      field = frame.key;
    }
    std::string text;
    if (!objectPath.empty()) text += ": object '" + objectPath + "'";
    if (!component.empty()) text += ": component '" + component + "'";
    if (!field.empty()) text += ": field '" + field + "'";
    return text;
  }

  const std::string& problem() const { return m_problem; }
  std::size_t position() const { return m_position; }

 private:
  struct Frame {
    bool isObject;
    std::string key, name, type;
  };

  bool value(bool ok) { return ok; }

  bool open(bool isObject) {
    if (m_frames.size() >= MAX_CONTENT_JSON_DEPTH) {
      m_problem = "nested deeper than " + std::to_string(MAX_CONTENT_JSON_DEPTH) + " levels";
      m_position = 0;
      return false;
    }
    m_frames.push_back({isObject, {}, {}, {}});
    return true;
  }

  bool close() {
    m_frames.pop_back();
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<json> m_builder;
  std::vector<Frame> m_frames;
  std::string m_problem;
  std::size_t m_position = 0;
};

}  // namespace

std::shared_ptr<const json> parseContentJson(std::string_view text, const std::string& fileName) {
  auto document = std::make_shared<json>();
  TrackingHandler handler(*document);
  const bool ok = json::sax_parse(text.begin(), text.end(), &handler, json::input_format_t::json,
                                  true, false);
  if (!ok) {
    const std::string problem = handler.problem().empty() ? "not valid JSON" : handler.problem();
    throw ContentError(fileName + handler.where() + ": " + problem);
  }
  return document;
}

}  // namespace engine
