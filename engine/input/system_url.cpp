// The system's address opener; see system_url.h.
#include "engine/input/system_url.h"

#include <SDL.h>

namespace engine {

bool openWithSystem(const std::string& url, std::string& error) {
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  error = SDL_GetError();
  return false;
}

}  // namespace engine
