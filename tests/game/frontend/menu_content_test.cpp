// What the shipped main menu scene offers: the level list's 23 holes and their clicks, the avatar
// pictures, and the shop's balls with their templates and prices.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/components/render_system.h"
#include "engine/core/runtime.h"
#include "engine/store/store.h"
#include "engine/ui/ui.h"
#include "game/frontend/level_list.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/shop.h"

namespace game::test {
namespace {

// Boots the shipped content and reads the menu scene's components directly, with no renderer,
// input or UI system added. The constructor's order matters: the store service comes first, then
// the build list, then scene 1 by its index in that list, then one frame of 0.02 seconds, so the
// tests look at a scene that has already run. They compare it with the BALLS table, the texture
// generators and the ball templates, so a change on one side alone fails here.
struct ShippedMenu {
  ShippedMenu() : runtime(PUTT_CONTENT_DIR) {
    runtime.setService(std::make_shared<engine::Store>());
    runtime.loadBuildList();
    runtime.loadSceneNow(1);
    runtime.frame(0.02f);
  }
  engine::Runtime runtime;
};

TEST(ShippedMenu, TheLevelListHasTwentyThreeHolesEachLoadingItsScene) {
  ShippedMenu menu;
  auto* list = menu.runtime.scene().findObjectOfType<LevelManager>(true);
  ASSERT_NE(list, nullptr);
  const auto& children = list->transform().children();
  ASSERT_EQ(children.size(), 23u);
  for (std::size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE(i);
    engine::GameObject& child = children[i]->gameObject();
    EXPECT_EQ(child.name(), "Hole " + std::to_string(i + 1));
    auto* button = child.getComponent<engine::Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(engine::labelOf(child)->text, std::to_string(i + 1));
    ASSERT_EQ(button->onClick.calls.size(), 1u);
    const engine::UiCall& call = button->onClick.calls[0];
    EXPECT_EQ(call.method, "LevelSelect");
    // Scenes 0 and 1 are the consent and main menu scenes, so hole 1 (i = 0) loads scene 2 and
    // hole 23 (i = 22) loads scene 24. An argument of another type makes std::get throw, which
    // also fails the test.
    EXPECT_EQ(std::get<int>(call.argument), static_cast<int>(i) + 2);
    EXPECT_EQ(button->interactable, i == 0) << "a fresh player has hole 1 only";
  }
}

TEST(ShippedMenu, EveryAvatarHasAPictureDrawnByTheGame) {
  ShippedMenu menu;
  auto* main = menu.runtime.scene().findObjectOfType<MainMenu>(true);
  ASSERT_NE(main, nullptr);
  ASSERT_GE(main->avatars.size(), 4u);
  for (const std::string& picture : main->avatars) {
    EXPECT_NE(engine::TextureGenerators::find(picture), nullptr) << picture;
  }
}

TEST(ShippedMenu, TheShopSellsEveryBallWithItsTemplatesAtRisingPrices) {
  ShippedMenu menu;
  const auto locks = menu.runtime.scene().findObjectsOfType<BallLock>(true);
  // This stops the test on a mismatch because the loop below uses one index for both lists, which
  // must also be in the same order.
  ASSERT_EQ(locks.size(), BALLS.size());
  // Starts below zero so that a first price of 0 passes the strict comparison. After that an equal
  // price fails just as a lower one does.
  int previous = -1;
  for (std::size_t i = 0; i < locks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(locks[i]->ballName(), BALLS[i].name);
    EXPECT_NE(menu.runtime.resources().templateNode(offlineBallTemplate(locks[i]->ballName())), nullptr);
    EXPECT_GT(locks[i]->price, previous);
    previous = locks[i]->price;
  }
  EXPECT_EQ(locks[0]->price, 0) << "the first ball is everybody's";
  // The first hole played well (in 3 strokes) earns 500 / 3 points: enough for the second ball.
  EXPECT_LE(locks[1]->price, 500 / 3);
}

}  // namespace
}  // namespace game::test
