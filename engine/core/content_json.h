// Parsing the text of a content file into JSON, with the checks a hostile or broken file needs:
// a number too large for a double and nesting deeper than any content goes are content errors
// like any other, naming the file, the object and the field where they were found.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine {

// Arrays and objects nested deeper than this are refused; real content nests under 20.
inline constexpr std::size_t MAX_CONTENT_JSON_DEPTH = 256;

// Parses `text`; throws ContentError "<fileName>: ..." naming where the problem is.
std::shared_ptr<const nlohmann::json> parseContentJson(std::string_view text,
                                                       const std::string& fileName);

}  // namespace engine
