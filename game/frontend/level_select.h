// The paged level grid and the small level components of the hole scenes.
//
// LevelSelect: a grid of numbered level buttons copied from the `levelButton` template, on pages
// of nomPerRow rows by nomPerCol buttons (children of the LevelSelect's object), one page shown
// at a time. The levels are the scenes after the grid's own scene: level n loads scene n + a,
// a being the grid's scene index, and counting uses the build list's scene count. With
// useLockedButtons, levels above "MAX_LEVEL" (default 1) are not clickable.
//   Placement: the first cell's x is startPos.x + offset.x (x is stepped before each button is
//   placed), rows start at startPos.y and step by offset.y; the page's local space is the
//   LevelSelect's, so with the defaults a row sits at x = 0, 80, 160 and rows at y = 130, 210, 290.
//   Key navigation: the ButtonToggle on the same object moves over the shown page's buttons
//   followed by its own buttons from the scene (the page arrows, say); its highlight index is
//   kept across page changes.
//   Commands: "LevelSelectNext" / "LevelSelectPrev" show the next / previous page, wrapping at
//   both ends. Every command, known or not, logs "levelIndex <page>".
//
// LevelButton: the grid's button; its click (onClick) loads scene `levelIndex`.
//
// LevelUnlocker (hole scenes): before its first frame `levelText` reads "Unlock level: <scene
// index>"; when that index is below "MAX_LEVEL" the text turns blue and the unlocker removes its
// object (the level is open already). unlock() raises "MAX_LEVEL" to the scene index + 1 (only
// ever upwards), logs "unlock<index + 1>" and removes the unlocker's object.
//
// DisableIfNoNextLevel (hole scenes): removes its object before the first frame when there is
// no scene after the current one (a next-hole button on the last hole).
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/field_codecs.h"

namespace engine {
class Button;
class Selectable;
class Text;
}  // namespace engine

namespace game {

class ButtonToggle;

class LevelSelect : public engine::Component {
 public:
  engine::TemplateRef levelButton;
  glm::vec3 startPos{-80.0f, 130.0f, 0.0f};
  glm::vec3 offset{80.0f, 80.0f, 0.0f};
  int nomPerRow = 3;  // rows on a page
  int nomPerCol = 3;  // buttons in a row
  int levelIndex = 0; // the page shown
  bool useLockedButtons = true;

  int m_nomPages = 0;
  std::vector<engine::Ref<engine::GameObject>> m_pages;
  engine::Ref<ButtonToggle> m_buttonToggle;
  std::vector<engine::Ref<engine::Selectable>> m_orgButtons;

  // Builds the pages (on creation: the levels are known from the build list by then).
  void awake() override;
  void onCommand(const std::string& str);
  // Makes one page holding the levels from indexoffset + 1 on; returns it.
  engine::GameObject* spawnButtons(int indexoffset);
  // The navigation moves over `page`'s active buttons, then the navigation's own buttons.
  void changePage(engine::GameObject* page);

  int pageSize() const { return nomPerRow * nomPerCol; }

 private:
  void showPage(int page);
};

class LevelButton : public engine::Component {
 public:
  int levelIndex = 0;  // the scene index the button loads

  void onClick();
};

class LevelUnlocker : public engine::Component {
 public:
  static constexpr engine::Color OPEN_COLOR{0.0f, 0.0f, 1.0f, 1.0f};

  engine::Ref<engine::Text> levelText;

  void start() override;
  void unlock();
};

class DisableIfNoNextLevel : public engine::Component {
 public:
  void start() override;
};

}  // namespace game
