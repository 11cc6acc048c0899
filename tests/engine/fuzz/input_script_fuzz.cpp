// Fuzz target: the text of an input timeline. Any input must parse or give an error naming a
// line; a crash, a hang, a leak or undefined behaviour is a finding. What parses is checked
// against a build list too.
#include <cstdint>
#include <string>

#include "engine/input/input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::InputScript script;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (engine::InputScript::parse(text, "fuzz.txt", script, error)) {
    if (!script.checkScenes(25, error) && error.rfind("fuzz.txt:", 0) != 0) __builtin_trap();
  } else if (error.rfind("fuzz.txt:", 0) != 0) {
    __builtin_trap();  // every error names the file and line
  }
  return 0;
}
