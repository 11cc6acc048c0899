// The privacy-policy link; see poli.h.
#include "game/frontend/poli.h"

#include "engine/core/registry.h"
#include "game/frontend/platform_url.h"

namespace game {

void poli::PolUrl() { openUrl(url); }

PUTT_COMPONENT(poli) {
  type.field("url", &poli::url);
  type.method("PolUrl", &poli::PolUrl);
}

}  // namespace game
