// Handing a web address to the system: its browser (or whatever handler it registers for the
// address) opens it, started directly by the platform layer, never through a shell. Which
// addresses may be opened at all is the caller's decision.
#pragma once

#include <string>

namespace engine {

// Asks the system to open `url`; false, with `error` set, when it could not.
bool openWithSystem(const std::string& url, std::string& error);

}  // namespace engine
