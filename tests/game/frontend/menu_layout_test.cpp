// The shipped consent and main menu scenes laid out at a phone's 800 x 480, at the 4:3 of
// 800 x 600 and 1024 x 768, and at 1920 x 1080: every panel, brought to rest in view, keeps its
// widgets on screen and its controls apart from each other and from the points card that stays
// over every panel; and a panel slid out of view shows nothing, at every shape and after the
// window is resized from one to another.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/components/input_system.h"
#include "engine/core/runtime.h"
#include "engine/store/store.h"
#include "engine/ui/ui.h"

namespace game::test {
namespace {

const glm::vec2 SCREENS[] = {{800.0f, 480.0f}, {800.0f, 600.0f}, {1024.0f, 768.0f}, {1920.0f, 1080.0f}};

struct Placed {
  std::string path;
  engine::PixelRect rect;
};

std::string pathOf(const engine::GameObject& object) {
  std::string path = object.name();
  for (const engine::Transform* at = object.transform().parent(); at; at = at->parent()) {
    path = at->gameObject().name() + "/" + path;
  }
  return path;
}

bool overlap(const engine::PixelRect& a, const engine::PixelRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Controls (buttons, toggles, fields) and all widgets under `root` that are active.
void collect(engine::GameObject& root, glm::vec2 screen, std::vector<Placed>& controls, std::vector<Placed>& widgets) {
  if (!root.activeInHierarchy()) return;
  if (root.getComponent<engine::Widget>()) {
    const Placed placed{pathOf(root), engine::screenRectOf(root, screen)};
    widgets.push_back(placed);
    if (root.getComponent<engine::Selectable>()) controls.push_back(placed);
  }
  for (engine::Transform* child : root.transform().children()) collect(child->gameObject(), screen, controls, widgets);
}

class MenuLayout : public ::testing::TestWithParam<int> {};

TEST_P(MenuLayout, EveryPanelFitsTheScreenAndItsControlsDoNotOverlap) {
  engine::Runtime runtime(PUTT_CONTENT_DIR);
  runtime.setService(std::make_shared<engine::Store>());
  runtime.loadBuildList();
  runtime.loadSceneNow(GetParam());
  runtime.frame(0.02f);
  engine::GameObject* canvas = runtime.scene().find("Canvas");
  ASSERT_NE(canvas, nullptr);

  int panels = 0;
  for (const glm::vec2 screen : SCREENS) {
    SCOPED_TRACE(std::to_string(int(screen.x)) + " x " + std::to_string(int(screen.y)));
    // What every panel shares: the canvas-level widgets outside the panels (the points card).
    std::vector<Placed> sharedControls;
    std::vector<Placed> shared;
    std::vector<engine::GameObject*> panelObjects;
    for (engine::Transform* child : canvas->transform().children()) {
      engine::GameObject& object = child->gameObject();
      if (object.name() == "Backdrop") continue;
      if (object.getComponent<engine::Animator>() || object.name() == "Consent Panel") {
        panelObjects.push_back(&object);
      } else {
        collect(object, screen, sharedControls, shared);
      }
    }
    for (engine::GameObject* panel : panelObjects) {
      SCOPED_TRACE(panel->name());
      panel->setActive(true);
      if (auto* animator = panel->getComponent<engine::Animator>()) {
        animator->setBool("SlideOut", true);
        animator->finishSlide();
      }
      // A confirmation layer waits inactive in the scene: opened here, so its own checks see it.
      engine::GameObject* dialog = nullptr;
      for (engine::Transform* child : panel->transform().children())
        if (child->gameObject().name() == "Delete Confirm") dialog = &child->gameObject();
      if (dialog) dialog->setActive(true);
      std::vector<Placed> controls;
      std::vector<Placed> widgets;
      collect(*panel, screen, controls, widgets);
      if (dialog) dialog->setActive(false);
      // Confirmation layers cover their panel on purpose: checked on their own.
      std::vector<Placed> own;
      std::vector<Placed> layer;
      for (const Placed& c : controls) (c.path.find("Delete Confirm") == std::string::npos ? own : layer).push_back(c);
      EXPECT_FALSE(own.empty());
      EXPECT_EQ(layer.size(), dialog ? 2u : 0u) << "the confirmation's two answers are checked";
      for (const Placed& w : widgets) {
        EXPECT_GE(w.rect.x, -0.5f) << w.path;
        EXPECT_GE(w.rect.y, -0.5f) << w.path;
        EXPECT_LE(w.rect.x + w.rect.width, screen.x + 0.5f) << w.path;
        EXPECT_LE(w.rect.y + w.rect.height, screen.y + 0.5f) << w.path;
      }
      for (const std::vector<Placed>* group : {&own, &layer}) {
        for (std::size_t i = 0; i < group->size(); ++i) {
          for (std::size_t j = i + 1; j < group->size(); ++j) {
            EXPECT_FALSE(overlap((*group)[i].rect, (*group)[j].rect)) << (*group)[i].path << " and " << (*group)[j].path;
          }
          for (const Placed& s : shared) {
            EXPECT_FALSE(overlap((*group)[i].rect, s.rect)) << (*group)[i].path << " under " << s.path;
          }
        }
      }
      ++panels;
    }
  }
  EXPECT_GE(panels, GetParam() == 0 ? 4 : 32) << "every panel was checked at every size";
}

TEST(MenuLayout, APanelSlidOutOfViewShowsNothingAtAnyShapeNorAfterAResize) {
  engine::Runtime runtime(PUTT_CONTENT_DIR);
  runtime.setService(std::make_shared<engine::Store>());
  engine::Input& input = runtime.addSystem(std::make_unique<engine::InputSystem>()).input();
  engine::UISystem::install(runtime);
  runtime.loadBuildList();
  input.setScreenSize(1280, 720);
  runtime.loadSceneNow(1);
  runtime.frame(0.02f);
  engine::GameObject* canvas = runtime.scene().find("Canvas");
  ASSERT_NE(canvas, nullptr);
  // 16:9, then resized to 4:3 and on through the other shapes, and back.
  const glm::vec2 shapes[] = {{1280.0f, 720.0f}, {800.0f, 600.0f}, {1024.0f, 768.0f}, {1920.0f, 1080.0f},
                              {800.0f, 480.0f},  {800.0f, 600.0f}};
  int hidden = 0;
  for (const glm::vec2 screen : shapes) {
    SCOPED_TRACE(std::to_string(int(screen.x)) + " x " + std::to_string(int(screen.y)));
    input.setScreenSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
    for (int i = 0; i < 3; ++i) runtime.frame(0.02f);
    const engine::PixelRect visible{0.0f, 0.0f, screen.x, screen.y};
    for (engine::Transform* child : canvas->transform().children()) {
      engine::GameObject& panel = child->gameObject();
      auto* animator = panel.getComponent<engine::Animator>();
      if (!animator || animator->getBool("SlideOut")) continue;
      std::vector<Placed> controls;
      std::vector<Placed> widgets;
      collect(panel, screen, controls, widgets);
      for (const Placed& w : widgets) EXPECT_FALSE(overlap(w.rect, visible)) << w.path << " shows at the edge";
      ++hidden;
    }
  }
  EXPECT_GE(hidden, 6 * 7) << "the seven hidden panels at every shape";
}

INSTANTIATE_TEST_SUITE_P(Scenes, MenuLayout, ::testing::Values(0, 1), [](const auto& scene) {
  return scene.param == 0 ? std::string("Consent") : std::string("MainMenu");
});

}  // namespace
}  // namespace game::test
