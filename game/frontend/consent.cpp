// The consent question and the pass-through to the main menu; see consent.h.
#include "game/frontend/consent.h"

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "engine/ui/ui.h"
#include "game/frontend/ads_seam.h"
#include "game/core/saved_data.h"

namespace game {

void GDPRConsent::start() {
  if (resetAll) SavedData::deleteAll();
  consentStep();
}

void GDPRConsent::SetGdprConsentValue(int val) {
  if (m_forwarded) return;  // a second answer in the same frame changes nothing
  SavedData::setGdprConsent(val);
  SavedData::setGdpr(keys::GDPR_ANSWERED);
  consentStep();
}

void GDPRConsent::consentStep() {
  if (!SavedData::consentAnswered()) {
    if (engine::GameObject* panel = gdprMenu.get()) panel->setActive(true);
    return;
  }
  engine::Runtime& runtime = scene().runtime();
  // Every return to the menu passes through here; the manager made the first time lives on.
  if (!adsManager.path.empty() && !advertising::findAdsManager()) {
    if (engine::GameObject* copy = runtime.instantiate(adsManager, {}, {1, 0, 0, 0})) {
      scene().keepAcrossLoads(*copy);
    }
  }
  m_forwarded = true;
  runtime.loadScene(runtime.currentSceneIndex() + 1);
}

PUTT_COMPONENT(GDPRConsent) {
  type.field("adsManager", &GDPRConsent::adsManager);
  type.field("gdprMenu", &GDPRConsent::gdprMenu);
  type.field("resetAll", &GDPRConsent::resetAll);
}
PUTT_UI_METHOD(GDPRConsent, SetGdprConsentValue);

}  // namespace game
