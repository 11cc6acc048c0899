// GDPRConsent: the consent scene's question about personalised advertising, asked once.
//
// Before its first frame the component checks whether the question has been answered ("GDPR"
// is 3). If so it passes straight through: it copies the advertising placement manager into the
// game (once: a manager that already lives across scene loads is kept and no second copy is
// made) and loads the next scene, the main menu. Otherwise it shows its panel, whose two answer
// buttons call SetGdprConsentValue with the value they stand for; the answer is saved as
// "GDPRConsent", "GDPR" becomes 3 and the same pass-through runs. With `resetAll` on, every
// saved key is deleted first (a development switch; off in the shipped scene).
//
// Scene set-up: a GDPRConsent anywhere in scene 0; `gdprMenu` the consent panel (inactive in the
// file, so nothing flashes by on later starts); `adsManager` the placement manager's template
// (empty: the game runs without advertising).
#pragma once

#include "engine/core/component.h"
#include "engine/core/field_codecs.h"

namespace game {

class GDPRConsent : public engine::Component {
 public:
  engine::TemplateRef adsManager;
  engine::Ref<engine::GameObject> gdprMenu;
  bool resetAll = false;

  void start() override;
  // An answer button: `val` is saved as the consent answer.
  void SetGdprConsentValue(int val);

 private:
  // Passes through when the question is answered, else shows the panel.
  void consentStep();
  bool m_forwarded = false;
};

}  // namespace game
