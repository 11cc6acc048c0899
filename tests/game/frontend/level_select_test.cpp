// The paged level grid (pages, numbering, locks, placement, page commands, key navigation's
// button list), its buttons, the hole unlocker and the last-scene guard.
#include "game/frontend/level_select.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "game/frontend/button_toggle.h"
#include "game/core/qelt_constants.h"
#include "game/core/saved_data.h"
#include "tests/game/frontend/front_end_scene.h"

namespace game::test {
namespace {

// The grid makes one copy of this per level. Button and LevelButton sit on the root, where
// clickable() and the tests look for them, while the Text sits on a child, which label() searches
// for. Moving a component between the two levels breaks those lookups.
constexpr const char* BUTTON_TEMPLATE = R"({
  "name": "Level Button",
  "components": [ { "type": "UIRect" }, { "type": "Button" }, { "type": "LevelButton" } ],
  "children": [ { "name": "Label", "components": [ { "type": "UIRect" }, { "type": "Text" } ] } ]
})";

// A grid with its key navigation, which already moves over two page arrows of the scene.
struct Grid {
  // The template has to be on disk before the grid is created, because the pages are built during
  // creation: the tests read m_nomPages and the cells without running a frame.
  explicit Grid(FrontEndScene& s, const std::function<void(LevelSelect&)>& configure = {}) {
    s.writeContent("resources/Menu/Level Button.json", BUTTON_TEMPLATE);
    engine::GameObject& panel = s.panel("Levels");
    prev = &s.button("Prev", panel);
    next = &s.button("Next", panel);
    grid = &s.dormantWith<LevelSelect>(
        "Grid",
        [&](LevelSelect& g, engine::GameObject& object) {
          // The two arrows must be in the navigation's list before the grid wakes, since the grid
          // puts its cells in front of what it finds there. The raw pointer is taken before the
          // move because the object owns the component afterwards.
          auto navigation = std::make_unique<ButtonToggle>();
          navigation->buttons = {prev, next};
          toggle = navigation.get();
          object.attach(std::move(navigation), nullptr);
          // The path is relative to the resources folder and has no extension, so it names the
          // file written above.
          g.levelButton.path = "Menu/Level Button";
          // Runs after the defaults and before the grid wakes, so a test can override a field such
          // as useLockedButtons in time for the page building.
          if (configure) configure(g);
        },
        &panel.transform());
  }
  engine::GameObject& page(int p) const { return *grid->m_pages.at(static_cast<std::size_t>(p)).get(); }
  std::vector<engine::GameObject*> cells(int p) const {
    std::vector<engine::GameObject*> out;
    // Child order is the level order within the page, and the tests index cells by it: cells(0)[2]
    // is level 3.
    for (engine::Transform* child : page(p).transform().children()) out.push_back(&child->gameObject());
    return out;
  }
  static std::string label(engine::GameObject& cell) { return cell.getComponentInChildren<engine::Text>(true)->text; }
  static bool clickable(engine::GameObject& cell) { return cell.getComponent<engine::Button>()->interactable; }

  engine::Button* prev;
  engine::Button* next;
  ButtonToggle* toggle = nullptr;
  LevelSelect* grid;
};

TEST(LevelGrid, TheMainMenuGridHoldsTwentyThreeLevelsOnThreePages) {
  FrontEndScene s(25, 1);
  Grid g(s);
  // Levels are the scenes after the current one: 25 scenes with scene 1 open leave 2 to 24, which
  // is 23 levels. At nine to a page that gives 9, 9 and 5.
  ASSERT_EQ(g.grid->m_nomPages, 3);
  const std::size_t sizes[] = {9, 9, 5};
  int n = 1;
  // The numbering runs on across pages, so n is not reset here: page 1 starts at level 10 and page
  // 2 at level 19.
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    const auto cells = g.cells(p);
    ASSERT_EQ(cells.size(), sizes[p]);
    EXPECT_EQ(g.page(p).activeSelf(), p == 0);
    for (engine::GameObject* cell : cells) {
      EXPECT_EQ(Grid::label(*cell), std::to_string(n));
      EXPECT_EQ(cell->getComponent<LevelButton>()->levelIndex, n + 1) << "level n loads scene n + 1";
      ++n;
    }
  }
  // n has been stepped once past the last level, so 24 means that 23 cells were visited.
  EXPECT_EQ(n, 24);
}

TEST(LevelGrid, CellsArePlacedAfterXIsSteppedAndRowsGoDown) {
  FrontEndScene s(25, 1);
  Grid g(s);
  const auto cells = g.cells(0);
  // Columns and rows are both 80 apart, starting from x 0 and y 130. Cell 8 is in the third column
  // of the third row: x = 2 * 80 = 160, y = 130 + 2 * 80 = 290.
  const glm::vec3 expected[] = {{0, 130, 0}, {80, 130, 0}, {160, 130, 0}, {0, 210, 0}, {160, 290, 0}};
  const std::size_t at[] = {0, 1, 2, 3, 8};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cells[at[i]]->transform().localPosition(), expected[i]);
  }
}

TEST(LevelGrid, LevelsAboveTheHighestUnlockedAreNotClickable) {
  const struct {
    int maxLevel;  // 0: absent
    bool locks;
    int clickable;
  } cases[] = {{0, true, 1}, {1, true, 1}, {9, true, 9}, {40, true, 23}, {1, false, 23}};
  for (const auto& c : cases) {
    SCOPED_TRACE("MAX_LEVEL " + std::to_string(c.maxLevel) + (c.locks ? " locked" : " unlocked"));
    FrontEndScene s(25, 1);
    if (c.maxLevel > 0) Qelt::Constants::setMaxLevel(c.maxLevel);
    Grid g(s, [&](LevelSelect& grid) { grid.useLockedButtons = c.locks; });
    int n = 0;
    int clickable = 0;
    for (int p = 0; p < 3; ++p) {
      for (engine::GameObject* cell : g.cells(p)) {
        ++n;
        // The usable levels have to be an unbroken run from level 1, so the position is compared
        // as well as the total below.
        EXPECT_EQ(Grid::clickable(*cell), n <= c.clickable) << "level " << n;
        clickable += Grid::clickable(*cell) ? 1 : 0;
      }
    }
    EXPECT_EQ(clickable, c.clickable);
  }
}

TEST(LevelGrid, PageCommandsWrapAtBothEndsAndLogThePage) {
  FrontEndScene s(25, 1);
  Grid g(s);
  engine::LogCapture log;
  const struct {
    const char* command;
    int page;
  } steps[] = {{"LevelSelectPrev", 2}, {"LevelSelectNext", 0}, {"LevelSelectNext", 1},
               {"levelselectnext", 1}, {"LevelSelectNext", 2}, {"LevelSelectNext", 0}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    g.grid->onCommand(step.command);
    EXPECT_EQ(g.grid->levelIndex, step.page);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(g.page(p).activeSelf(), p == step.page) << "page " << p;
    EXPECT_EQ(log.lines().back(), "levelIndex " + std::to_string(step.page));
  }
}

TEST(LevelGrid, NavigationMovesOverTheShownPageThenItsOwnButtons) {
  FrontEndScene s(25, 1);
  Grid g(s);
  auto expectList = [&](int page) {
    const auto cells = g.cells(page);
    // A page change must replace the previous page's cells instead of adding to them: 9 + 2 = 11
    // entries on page 0 and 5 + 2 = 7 on page 2. A failed ASSERT leaves only this lambda, which is
    // enough to protect the indexing below.
    ASSERT_EQ(g.toggle->buttons.size(), cells.size() + 2);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      EXPECT_EQ(g.toggle->buttons[i].get(), cells[i]->getComponent<engine::Button>());
    }
    EXPECT_EQ(g.toggle->buttons[cells.size()].get(), g.prev);
    EXPECT_EQ(g.toggle->buttons[cells.size() + 1].get(), g.next);
  };
  expectList(0);
  g.grid->onCommand("LevelSelectPrev");
  expectList(2);
  // Index 4 is the last cell of page 2 and a middle cell of page 0, so it is in range on both
  // sides of the page change.
  g.toggle->m_selectedIndex = 4;
  g.grid->onCommand("LevelSelectNext");
  expectList(0);
  EXPECT_EQ(g.toggle->m_selectedIndex, 4) << "the highlight index is kept across pages";
}

TEST(LevelGrid, ASceneWithNoLevelsAfterItBuildsNoPagesAndKeepsTheNavigation) {
  // Two scenes with scene 1 open leave 2 - 1 - 1 = 0 levels.
  FrontEndScene s(2, 1);
  Grid g(s);
  EXPECT_EQ(g.grid->m_nomPages, 0);
  EXPECT_TRUE(g.grid->m_pages.empty());
  ASSERT_EQ(g.toggle->buttons.size(), 2u);
  // With no pages there is nothing to wrap around, so a page command has to leave the index at 0.
  g.grid->onCommand("LevelSelectNext");
  EXPECT_EQ(g.grid->levelIndex, 0);
}

TEST(LevelGrid, AButtonLoadsItsScene) {
  FrontEndScene s(25, 1);
  Grid g(s);
  s.run(1);
  // The last cell, level 23, which normally loads scene 24, the highest index of 25 scenes.
  LevelButton* beyond = g.cells(2)[4]->getComponent<LevelButton>();
  beyond->levelIndex = 25;  // past the build list: nothing to load
  beyond->onClick();
  s.run(1);
  EXPECT_EQ(s.runtime.currentSceneIndex(), 1);
  // The click that does load comes last, because it replaces the scene the grid's buttons belong
  // to. Cell 2 is level 3, so scene 4 opens.
  g.cells(0)[2]->getComponent<LevelButton>()->onClick();
  s.run(1);
  EXPECT_EQ(s.runtime.currentSceneIndex(), 4);
}

TEST(LevelUnlocker, AnOpenLevelTurnsItsTextBlueAndRemovesTheUnlocker) {
  FrontEndScene s(25, 5);
  // The saved level 7 is above the current scene, 5, so this level counts as already open.
  Qelt::Constants::setMaxLevel(7);
  engine::Text& text = s.text("Level Text", *s.canvas);
  auto& unlocker = s.dormantWith<LevelUnlocker>("Unlocker", [&](LevelUnlocker& u, engine::GameObject&) { u.levelText = &text; });
  // The unlocker removes its own object, so the test watches it through a Ref, which reads null
  // once the object is gone. The plain reference must not be used after that.
  engine::Ref<engine::GameObject> object(unlocker.gameObject());
  s.run(1);
  EXPECT_EQ(text.text, "Unlock level: 5");
  EXPECT_EQ(text.color, LevelUnlocker::OPEN_COLOR);
  EXPECT_EQ(object.get(), nullptr);
}

TEST(LevelUnlocker, UnlockRaisesTheHighestLevelPastThisSceneOnly) {
  const struct {
    int maxLevel;
    int after;
  } cases[] = {{3, 6}, {5, 6}, {9, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxLevel);
    FrontEndScene s(25, 5);
    Qelt::Constants::setMaxLevel(c.maxLevel);
    engine::Text& text = s.text("Level Text", *s.canvas);
    const engine::Color before = text.color;
    auto& unlocker = s.dormantWith<LevelUnlocker>("Unlocker", [&](LevelUnlocker& u, engine::GameObject&) { u.levelText = &text; });
    engine::Ref<engine::GameObject> object(unlocker.gameObject());
    s.run(1);
    if (c.maxLevel > 5) continue;  // already open: removed before the first frame
    EXPECT_EQ(text.color, before);
    ASSERT_NE(object.get(), nullptr);
    engine::LogCapture log;
    // Unlocking saves the new level at once, while the object's removal shows only after the next
    // frame.
    unlocker.unlock();
    EXPECT_EQ(Qelt::Constants::getMaxLevel(), c.after);
    EXPECT_TRUE(log.contains("unlock6"));
    s.run(1);
    EXPECT_EQ(object.get(), nullptr);
  }
}

TEST(DisableIfNoNextLevel, RemovesItsObjectOnlyInTheLastScene) {
  const struct {
    int sceneCount;
    int scene;
    bool removed;
  } cases[] = {{25, 24, true}, {25, 23, false}, {4, 3, true}, {4, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("scene " + std::to_string(c.scene) + " of " + std::to_string(c.sceneCount));
    FrontEndScene s(c.sceneCount, c.scene);
    auto& guard = s.dormantWith<DisableIfNoNextLevel>("Next Button");
    engine::Ref<engine::GameObject> object(guard.gameObject());
    s.run(1);
    EXPECT_EQ(object.get() == nullptr, c.removed);
  }
}

}  // namespace
}  // namespace game::test
