// Every panel of every shipped scene (the consent question, the main menu with its question,
// every hole's intro, pause and score panels), each brought to rest in view: every control on
// it that a player can use is reached by NextButton from the panel's first focus, and again by
// PrevButton, so no control needs a pointer. The menu and every hole also offer Space for a
// screenshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/components/physics_system.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui.h"
#include "game/frontend/button_toggle.h"
#include "game/core/saved_data.h"
#include "game/presentation/screen_tools.h"
#include "tests/game/frontend/menu_fixture.h"

namespace game::test {
namespace {

std::string pathOf(const engine::GameObject& object) {
  std::string path = object.name();
  for (const engine::Transform* at = object.transform().parent(); at; at = at->parent())
    path = at->gameObject().name() + "/" + path;
  return path;
}

void showAtRest(engine::GameObject& panel) {
  for (engine::Transform* at = &panel.transform(); at; at = at->parent()) at->gameObject().setActive(true);
  if (auto* animator = panel.getComponent<engine::Animator>()) {
    animator->setBool("SlideOut", true);
    animator->finishSlide();
  }
}

// The controls a player can use on `panel`: live, interactable, and not inside another panel
// with its own navigation (a question over the panel answers to its own keys).
void usableControls(engine::GameObject& object, const engine::GameObject& panel, std::vector<engine::Selectable*>& out) {
  if (!object.activeInHierarchy()) return;
  if (&object != &panel && object.getComponent<ButtonToggle>()) return;
  for (engine::Selectable* control : object.getComponents<engine::Selectable>())
    if (control->interactable && control->isActiveAndEnabled()) out.push_back(control);
  for (engine::Transform* child : object.transform().children()) usableControls(child->gameObject(), panel, out);
}

class PanelNavigation : public ::testing::TestWithParam<int> {};

TEST_P(PanelNavigation, EveryUsableControlIsReachedByNextAndByPrevFromThePanelsFirstFocus) {
  const int sceneIndex = GetParam();
  MenuScene menu(PUTT_CONTENT_DIR);
  menu.runtime.addSystem(std::make_unique<engine::PhysicsSystem>());
  engine::UISystem::install(menu.runtime);
  menu.runtime.loadBuildList();
  menu.input->setScreenSize(800, 480);
  SavedData::setPlayerName("Ann");  // the main panel comes up, not the nickname question
  menu.runtime.loadSceneNow(sceneIndex);
  menu.run(2);

  std::vector<ButtonToggle*> navigations = menu.scene().findObjectsOfType<ButtonToggle>(true);
  ASSERT_FALSE(navigations.empty());
  for (ButtonToggle* nav : navigations) showAtRest(nav->gameObject());
  // The score panel's next control comes with the end of the hole.
  if (engine::GameObject* next = menu.scene().findByPath("Match/Canvas/Score Panel/Card/Next")) next->setActive(true);
  menu.run(3);

  std::map<ButtonToggle*, std::set<engine::Selectable*>> reached;
  for (ButtonToggle* nav : navigations) {
    ASSERT_TRUE(nav->atRest()) << pathOf(nav->gameObject()) << " does not take the keys at rest in view";
    reached[nav].insert(nav->selectedButton.get());
  }
  for (engine::NamedButton direction : {engine::NamedButton::Next, engine::NamedButton::Prev}) {
    for (int i = 0; i < 40; ++i) {
      menu.press(direction);
      for (ButtonToggle* nav : navigations) reached[nav].insert(nav->selectedButton.get());
    }
  }
  int checked = 0;
  for (ButtonToggle* nav : navigations) {
    std::vector<engine::Selectable*> controls;
    usableControls(nav->gameObject(), nav->gameObject(), controls);
    EXPECT_FALSE(controls.empty()) << pathOf(nav->gameObject());
    for (engine::Selectable* control : controls) {
      EXPECT_TRUE(reached[nav].count(control)) << pathOf(control->gameObject()) << " cannot be reached by keys";
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
  if (sceneIndex >= 1) {
    EXPECT_NE(menu.scene().findObjectOfType<TakeScreenshot>(), nullptr) << "Space takes a screenshot here";
  }
}

std::vector<int> shippedScenes() {
  std::vector<int> scenes;
  for (int i = 0; i <= 24; ++i) scenes.push_back(i);
  return scenes;
}

INSTANTIATE_TEST_SUITE_P(Shipped, PanelNavigation, ::testing::ValuesIn(shippedScenes()), [](const auto& scene) {
  return scene.param == 0 ? std::string("Consent") : scene.param == 1 ? std::string("MainMenu") : "Hole" + std::to_string(scene.param - 1);
});

}  // namespace
}  // namespace game::test
