// poli: the privacy-policy link. PolUrl(), bound to a button, opens the scene-set address
// `url` in the system's browser through the platform's URL opener (platform_url.h); an empty
// or unusable address is logged and nothing opens.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace game {

class poli : public engine::Component {
 public:
  std::string url;

  void PolUrl();
};

}  // namespace game
