// Key navigation over a panel's buttons: wrapping, the highlight colours, the shared 0.1 s
// select lock (on real time, once per frame), panels away from their rest place, removal, and a
// button list replaced by a shorter one.
#include "game/frontend/button_toggle.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "tests/game/frontend/menu_fixture.h"

namespace game::test {
namespace {

using engine::NamedButton;

struct NavPanel {
  engine::GameObject* object = nullptr;
  ButtonToggle* toggle = nullptr;
  std::vector<engine::Button*> buttons;
  std::vector<int> clicks;
};

// A panel with `count` buttons that count their clicks, and its ButtonToggle.
std::unique_ptr<NavPanel> navPanel(MenuScene& menu, const std::string& name, int count) {
  auto panel = std::make_unique<NavPanel>();
  panel->object = &menu.panel(name);
  panel->clicks.assign(static_cast<std::size_t>(count), 0);
  panel->toggle = &panel->object->addComponent<ButtonToggle>();
  for (int i = 0; i < count; ++i) {
    engine::Button& button = menu.button(name + " " + std::to_string(i), *panel->object);
    button.onClick.addListener([p = panel.get(), i] { ++p->clicks[static_cast<std::size_t>(i)]; });
    panel->buttons.push_back(&button);
    panel->toggle->buttons.emplace_back(&button);
  }
  return panel;
}

TEST(ButtonToggle, PrevFromTheFirstButtonWrapsToTheLastAndNextWrapsBack) {
  MenuScene menu;
  auto panel = navPanel(menu, "Panel", 4);
  menu.run(1);
  EXPECT_EQ(panel->toggle->selectedButton.get(), panel->buttons[0]);
  EXPECT_EQ(panel->buttons[0]->color, panel->toggle->selectedColor);

  menu.press(NamedButton::Prev);
  EXPECT_EQ(panel->toggle->m_selectedIndex, 3);
  EXPECT_EQ(panel->toggle->selectedButton.get(), panel->buttons[3]);
  EXPECT_EQ(panel->buttons[3]->color, panel->toggle->selectedColor);
  EXPECT_EQ(panel->buttons[0]->color, panel->toggle->unselectedColor);

  menu.press(NamedButton::Next);
  EXPECT_EQ(panel->toggle->m_selectedIndex, 0);
  EXPECT_EQ(panel->toggle->selectedButton.get(), panel->buttons[0]);
  EXPECT_EQ(panel->buttons[3]->color, panel->toggle->unselectedColor);

  menu.press(NamedButton::Next);
  menu.press(NamedButton::Select);
  EXPECT_EQ(panel->clicks, (std::vector<int>{0, 1, 0, 0})) << "select clicks the highlighted button";
}

TEST(ButtonToggle, SelectPressesWithinTheLockAreIgnored) {
  const struct {
    float gapSeconds;
    float timeScale;
    int expectedClicks;
  } cases[] = {
      {0.05f, 1.0f, 1},
      {0.2f, 1.0f, 2},
      {0.2f, 0.0f, 2},  // a paused hole: the lock runs on real time
      {0.05f, 0.0f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("gap " + std::to_string(c.gapSeconds) + " s, time scale " + std::to_string(c.timeScale));
    MenuScene menu;
    auto panel = navPanel(menu, "Panel", 2);
    menu.run(1);
    menu.runtime.time().setTimeScale(c.timeScale);
    engine::LogCapture log;
    menu.press(NamedButton::Select);
    const int frames = static_cast<int>(std::lround(c.gapSeconds / 0.01f)) - 1;
    menu.run(frames);
    menu.press(NamedButton::Select);
    EXPECT_EQ(panel->clicks[0], c.expectedClicks);
    EXPECT_EQ(log.count("ButtonToggle:PRESS"), c.expectedClicks);
    int refused = 0;
    for (const std::string& line : log.lines()) refused += line.rfind("m_buttonPress", 0) == 0 ? 1 : 0;
    EXPECT_EQ(refused, 2 - c.expectedClicks);
  }
}

TEST(ButtonToggle, TheLockIsSharedByEveryPanelAndCountsDownOncePerFrame) {
  MenuScene menu;
  auto first = navPanel(menu, "First", 1);
  auto second = navPanel(menu, "Second", 1);
  menu.run(1);
  // Both panels are at rest, so both see the press: the first one takes it, the second one is
  // locked out by it.
  menu.press(NamedButton::Select);
  EXPECT_EQ(first->clicks[0] + second->clicks[0], 1);
  // 0.07 s later: still inside the 0.1 s lock, although two panels count it down.
  menu.run(6);
  menu.press(NamedButton::Select);
  EXPECT_EQ(first->clicks[0] + second->clicks[0], 1);
  menu.run(3);
  menu.press(NamedButton::Select);
  EXPECT_EQ(first->clicks[0] + second->clicks[0], 2);
}

TEST(ButtonToggle, APanelAwayFromItsRestPlaceIgnoresTheKeys) {
  MenuScene menu;
  auto panel = navPanel(menu, "Panel", 3);
  auto& animator = panel->object->addComponent<engine::Animator>();
  menu.run(1);
  animator.setBool("SlideOut", false);  // leaves the screen
  menu.run(2);
  ASSERT_TRUE(animator.isSliding());
  menu.press(NamedButton::Next);
  menu.press(NamedButton::Select);
  EXPECT_EQ(panel->toggle->m_selectedIndex, 0) << "sliding";
  menu.run(60);
  ASSERT_FALSE(animator.isSliding());
  menu.press(NamedButton::Next);
  menu.press(NamedButton::Select);
  EXPECT_EQ(panel->toggle->m_selectedIndex, 0) << "out of view";
  EXPECT_EQ(panel->clicks, (std::vector<int>{0, 0, 0}));

  animator.setBool("SlideOut", true);
  menu.run(60);
  menu.press(NamedButton::Next);
  menu.press(NamedButton::Select);
  EXPECT_EQ(panel->toggle->m_selectedIndex, 1) << "back at rest";
  EXPECT_EQ(panel->clicks, (std::vector<int>{0, 1, 0}));
}

TEST(ButtonToggle, OffRemovesItselfAndAPanelWithoutARectangleIgnoresTheKeys) {
  MenuScene menu;
  auto off = navPanel(menu, "Off", 2);
  off->toggle->useButtonToggle = false;
  engine::GameObject& bare = menu.scene().createObject("Bare");
  auto& bareToggle = bare.addComponent<ButtonToggle>();
  engine::Button& bareButton = menu.button("Bare 0", bare);
  int bareClicks = 0;
  bareButton.onClick.addListener([&] { ++bareClicks; });
  bareToggle.buttons.emplace_back(&bareButton);
  menu.run(2);
  EXPECT_EQ(off->object->getComponent<ButtonToggle>(), nullptr);
  menu.press(NamedButton::Select);
  EXPECT_EQ(off->clicks, (std::vector<int>{0, 0}));
  EXPECT_EQ(bareClicks, 0);
  EXPECT_EQ(bareToggle.selectedButton.get(), &bareButton) << "set-up still highlights button 0";
}

TEST(ButtonToggle, AShorterButtonListKeepsTheIndexUntilTheKeysBringItBack) {
  MenuScene menu;
  auto panel = navPanel(menu, "Panel", 4);
  menu.run(1);
  menu.press(NamedButton::Prev);  // index 3
  // The page changes to two buttons; the index is not corrected.
  panel->toggle->buttons = {engine::Ref<engine::Button>(panel->buttons[0]),
                            engine::Ref<engine::Button>(panel->buttons[1])};
  menu.press(NamedButton::Prev);  // index 2: out of range, highlight stays on button 3
  EXPECT_EQ(panel->toggle->m_selectedIndex, 2);
  EXPECT_EQ(panel->toggle->selectedButton.get(), panel->buttons[3]);
  menu.press(NamedButton::Next);  // 3 is past the end: wraps to 0
  EXPECT_EQ(panel->toggle->m_selectedIndex, 0);
  EXPECT_EQ(panel->toggle->selectedButton.get(), panel->buttons[0]);

  // A button that is gone is never highlighted.
  menu.scene().destroy(panel->buttons[1]->gameObject());
  menu.run(1);
  menu.press(NamedButton::Next);
  EXPECT_EQ(panel->toggle->m_selectedIndex, 1);
  EXPECT_EQ(panel->toggle->selectedButton.get(), panel->buttons[0]);
  menu.press(NamedButton::Select);
  EXPECT_EQ(panel->clicks[0], 1);
}

}  // namespace
}  // namespace game::test
