// The ball shop and its ball locks; see shop.h.
#include "game/frontend/shop.h"

#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/log/log.h"
#include "engine/ui/ui.h"
#include "game/core/keys.h"
#include "game/frontend/options_menu.h"
#include "game/core/saved_data.h"

namespace game {
namespace {

// Asks the scene's main menu to show the current points. The main menu is called by its
// registered name and method so that the shop does not depend on the menu's header.
void refreshMenuScore(engine::Scene& scene) {
  // Nothing here is an error: if the type, its method or a component of it can't be found, the
  // points label stays as it was. The first main menu found is the only one refreshed, because the
  // loop returns after it.
  const engine::ComponentType* menuType = engine::ComponentRegistry::instance().find("MainMenu");
  if (!menuType) return;
  const auto* updateScore = menuType->findMethod("updateScore");
  if (!updateScore) return;
  for (engine::Component* component : scene.findObjectsOfType<engine::Component>()) {
    if (component->typeName() != "MainMenu") continue;
    (*updateScore)(*component);
    return;
  }
}

}  // namespace

// For example "Ball 2" gives "Offline/Ball 2"; the name isn't checked against BALLS.
std::string offlineBallTemplate(std::string_view ballName) {
  return "Offline/" + std::string(ballName);
}

std::string networkBallTemplate(std::string_view ballName) { return std::string(ballName); }

// --- Shop ---

void Shop::awake() { SavedData::unlockBall(keys::FIRST_BALL); }

// The event is shared and not tied to one shop, so this must stay paired with the unsubscribe in
// onDisable.
void Shop::onEnable() { OptionsMenu::onDataDeleted.subscribe(*this, &Shop::onDataDeleted); }

void Shop::onDisable() { OptionsMenu::onDataDeleted.unsubscribe(*this, &Shop::onDataDeleted); }

// Saved again before the first frame: a reset of the store by another component's creation step
// (the main menu's ClearPlayerPrefs) may have removed it after this shop's creation.
void Shop::start() {
  if (!SavedData::isBallUnlocked(keys::FIRST_BALL)) SavedData::unlockBall(keys::FIRST_BALL);
  showSelection();
}

// A refused pick also ends in showSelection, which puts the toggles back to the ball still saved
// as selected.
void Shop::SelectBall(const std::string& ball) {
  if (!SavedData::isBallUnlocked(ball)) {
    engine::Log::info("Shop: " + ball + " is locked");
  } else {
    SavedData::setSelectedPlayer(ball);
  }
  showSelection();
}

void Shop::showSelection() {
  const std::string selected = SavedData::selectedPlayer();
  // The false keeps the toggle's listeners quiet. A ball's toggle calls SelectBall, which ends
  // here again, so notifying would feed back into this loop.
  for (BallLock* lock : scene().findObjectsOfType<BallLock>(true))
    if (auto* toggle = lock->getComponent<engine::Toggle>()) toggle->setIsOn(lock->ballName() == selected, false);
}

// The first ball is saved before the loop so that its lock takes the unlocked branch. The
// selection is shown last because showLocked switches toggles off.
void Shop::onDataDeleted() {
  SavedData::unlockBall(keys::FIRST_BALL);
  for (BallLock* lock : scene().findObjectsOfType<BallLock>(true)) {
    if (SavedData::isBallUnlocked(lock->ballName()))
      lock->UnlockBall();
    else
      lock->showLocked();
  }
  showSelection();
}

// --- BallLock ---

const std::string& BallLock::ballName() const { return gameObject().name(); }

void BallLock::start() {
  // A negative price is only reported here; Buy does the refusing. Charging -50 to 100 points
  // would otherwise leave 150.
  if (price < 0) engine::Log::error("BallLock " + ballName() + ": negative price " + std::to_string(price) + ", not for sale");
  if (SavedData::isBallUnlocked(ballName())) {
    UnlockBall();
  } else if (engine::GameObject* label = text.get()) {
    if (engine::Text* priceText = engine::labelOf(*label)) priceText->text = std::to_string(price);
  }
}

void BallLock::Buy() {
  if (price < 0 || SavedData::isBallUnlocked(ballName())) return;
  const int points = SavedData::totalScore();
  // An exact match is enough: 150 points buy a ball at 150 and leave 0.
  if (points < price) return;
  // Both values are saved before UnlockBall, which has the menu show the points again. With 600
  // points and a price of 500, the label then reads the saved 100.
  SavedData::unlockBall(ballName());
  SavedData::setTotalScore(points - price);
  UnlockBall();
}

// Changes only what is shown and saves nothing. Ownership must be saved first, since SelectBall
// asks SavedData and not the toggle.
void BallLock::UnlockBall() {
  if (engine::GameObject* icon = lockIcon.get()) icon->setActive(false);
  if (auto* toggle = getComponent<engine::Toggle>()) toggle->interactable = true;
  if (engine::GameObject* label = text.get()) label->setActive(false);
  refreshMenuScore(scene());
}

void BallLock::showLocked() {
  if (engine::GameObject* icon = lockIcon.get()) icon->setActive(true);
  if (auto* toggle = getComponent<engine::Toggle>()) {
    toggle->interactable = false;
    toggle->setIsOn(false, false);
  }
  if (engine::GameObject* label = text.get()) {
    label->setActive(true);
    // The price is written again because start skips it for a ball that was already owned, so the
    // label may never have held it.
    if (engine::Text* priceText = engine::labelOf(*label)) priceText->text = std::to_string(price);
  }
  refreshMenuScore(scene());
}

PUTT_COMPONENT(Shop) { type.method("showSelection", &Shop::showSelection); }
PUTT_UI_METHOD(Shop, SelectBall);

PUTT_COMPONENT(BallLock) {
  type.field("lockIcon", &BallLock::lockIcon).field("text", &BallLock::text).field("price", &BallLock::price);
  type.method("Buy", &BallLock::Buy).method("UnlockBall", &BallLock::UnlockBall);
}

}  // namespace game
