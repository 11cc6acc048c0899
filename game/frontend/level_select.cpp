// The paged level grid, its buttons, the hole unlocker and the last-scene guard; see
// level_select.h.
#include "game/frontend/level_select.h"

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "engine/ui/ui.h"
#include "game/frontend/button_toggle.h"
#include "game/core/qelt_constants.h"

namespace game {

// [LevelSelect] -------------------------------------------------------------------------------

void LevelSelect::awake() {
  const engine::Runtime& runtime = scene().runtime();
  const int here = runtime.currentSceneIndex();
  const int size = pageSize();
  m_nomPages = 0;
  // A page size of zero would never bring the loop below to an end, so such a grid gets no pages.
  if (size > 0) {
    // Rounds the page count up: with 12 scenes, the grid in scene 1 and 9 buttons a page, the
    // remainder goes 10, 1, -8, which makes 2 pages.
    for (int left = runtime.sceneCount() - here - 1; left > 0; left -= size) ++m_nomPages;
  }
  m_pages.clear();
  for (int p = 0; p < m_nomPages; ++p) {
    engine::GameObject* page = spawnButtons(p * size);
    if (page && p > 0) page->setActive(false);
    m_pages.emplace_back(page);
  }
  m_buttonToggle = engine::Ref<ButtonToggle>(getComponent<ButtonToggle>());
  // The scene's own buttons are copied once, before changePage first replaces the toggle's list.
  // Taking them later would pick up page buttons as well, and they would pile up with each page
  // change.
  if (ButtonToggle* toggle = m_buttonToggle.get()) m_orgButtons = toggle->buttons;
  // showPage uses this value as an index into m_pages without checking it, so a value outside the
  // pages made is set back to 0 here.
  if (levelIndex < 0 || levelIndex >= m_nomPages) levelIndex = 0;
  if (!m_pages.empty()) changePage(m_pages[0].get());
}

engine::GameObject* LevelSelect::spawnButtons(int indexoffset) {
  engine::Runtime& runtime = scene().runtime();
  const int here = runtime.currentSceneIndex();
  // With 12 scenes and the grid in scene 1 this is 11, so the numbers run from 1 to 10 and level
  // 10 loads scene 11, the last one.
  const int levels = runtime.sceneCount() - here;  // level numbers below this exist
  // Level numbers start at 1: offset 0 begins with level 1, offset 9 with level 10.
  int n = indexoffset + 1;
  // The lower limit of 1 keeps the division valid when a page holds no buttons.
  engine::GameObject& page = scene().createObject("Page " + std::to_string(indexoffset / std::max(1, pageSize())),
                                                  &transform());
  page.transform().setLocalPosition(glm::vec3(0.0f));
  page.transform().setLocalScale(glm::vec3(1.0f));
  float y = startPos.y;
  for (int row = 0; row < nomPerRow; ++row) {
    float x = startPos.x;
    for (int cell = 0; cell < nomPerCol; ++cell, ++n) {
      // The last page may be only partly filled. With 10 levels and 9 buttons a page, the second
      // page makes button 10 and passes over 11 to 18.
      if (n >= levels) continue;
      engine::GameObject* button = runtime.instantiate(levelButton, glm::vec3(0.0f), {1, 0, 0, 0}, &page.transform());
      if (!button) continue;
      // A saved maximum of 3 leaves levels 1 to 3 clickable and locks 4 and up. A locked button is
      // still created, numbered and placed.
      if (useLockedButtons && Qelt::Constants::getMaxLevel() < n) {
        if (auto* face = button->getComponentInChildren<engine::Button>(true)) face->interactable = false;
      }
      // Turns the level number, which is relative to the grid's scene, into the build list index
      // that LevelButton::onClick loads.
      if (auto* level = button->getComponentInChildren<LevelButton>(true)) level->levelIndex = n + here;
      if (auto* label = button->getComponentInChildren<engine::Text>(true)) label->text = std::to_string(n);
      x += offset.x;
      button->transform().setLocalPosition({x, y, startPos.z});
      button->transform().setLocalScale(glm::vec3(1.0f));
    }
    y += offset.y;
  }
  return &page;
}

void LevelSelect::changePage(engine::GameObject* page) {
  ButtonToggle* toggle = m_buttonToggle.get();
  // Without a ButtonToggle beside the grid there is no navigation to update; paging still works,
  // since showPage switches the pages itself.
  if (!toggle || !page) return;
  std::vector<engine::Ref<engine::Selectable>> list;
  for (engine::Transform* child : page->transform().children()) {
    engine::GameObject& object = child->gameObject();
    // Inactive objects give no buttons, so a page has to be switched on before it is passed here;
    // for a hidden page the list would hold only the scene's own buttons.
    if (!object.activeInHierarchy()) continue;
    for (engine::Button* button : object.getComponentsInChildren<engine::Button>()) list.emplace_back(button);
  }
  list.insert(list.end(), m_orgButtons.begin(), m_orgButtons.end());
  toggle->buttons = std::move(list);
}

void LevelSelect::showPage(int page) {
  if (m_pages.empty()) return;
  // The old page must be hidden before levelIndex is overwritten, because that field is the only
  // record of which page is showing. The caller keeps `page` within the range of m_pages.
  if (engine::GameObject* shown = m_pages[static_cast<std::size_t>(levelIndex)].get()) shown->setActive(false);
  levelIndex = page;
  if (engine::GameObject* next = m_pages[static_cast<std::size_t>(levelIndex)].get()) {
    // Activation comes before changePage, which skips buttons that are not active in the
    // hierarchy.
    next->setActive(true);
    changePage(next);
  }
}

void LevelSelect::onCommand(const std::string& str) {
  const int pages = static_cast<int>(m_pages.size());
  if (pages > 0 && str == "LevelSelectNext") {
    // With 3 pages, next from page 2 gives 0, and previous from page 0 gives 2. With a single page
    // both commands show page 0 again.
    showPage(levelIndex + 1 >= pages ? 0 : levelIndex + 1);
  } else if (pages > 0 && str == "LevelSelectPrev") {
    showPage(levelIndex - 1 < 0 ? pages - 1 : levelIndex - 1);
  }
  engine::Log::info("levelIndex " + std::to_string(levelIndex));
}

// [LevelButton] -------------------------------------------------------------------------------

void LevelButton::onClick() {
  engine::Runtime& runtime = scene().runtime();
  // Checked at click time, since levelIndex is also a registered field and need not come from the
  // grid.
  if (levelIndex < 0 || levelIndex >= runtime.sceneCount()) {
    engine::Log::info("LevelButton: no scene " + std::to_string(levelIndex));
    return;
  }
  runtime.loadScene(levelIndex);
}

// [LevelUnlocker] -----------------------------------------------------------------------------

void LevelUnlocker::start() {
  const int here = scene().runtime().currentSceneIndex();
  engine::Text* text = levelText.get();
  if (text) text->text = "Unlock level: " + std::to_string(here);
  // In scene 3 a saved maximum of 4 removes the object at once, while a maximum of 3 keeps it
  // until unlock() is called.
  if (here < Qelt::Constants::getMaxLevel()) {
    if (text) text->color = OPEN_COLOR;
    scene().destroy(gameObject());
  }
}

void LevelUnlocker::unlock() {
  const int next = scene().runtime().currentSceneIndex() + 1;
  Qelt::Constants::setMaxLevel(next);
  engine::Log::info("unlock" + std::to_string(next));
  scene().destroy(gameObject());
}

// [DisableIfNoNextLevel] ----------------------------------------------------------------------

void DisableIfNoNextLevel::start() {
  engine::Runtime& runtime = scene().runtime();
  // In a list of 12 scenes this removes the object in scene 11 and keeps it in scene 10.
  if (runtime.currentSceneIndex() + 1 >= runtime.sceneCount()) scene().destroy(gameObject());
}

PUTT_COMPONENT(LevelSelect) {
  type.field("levelButton", &LevelSelect::levelButton);
  type.field("startPos", &LevelSelect::startPos);
  type.field("offset", &LevelSelect::offset);
  type.field("nomPerRow", &LevelSelect::nomPerRow);
  type.field("nomPerCol", &LevelSelect::nomPerCol);
  type.field("levelIndex", &LevelSelect::levelIndex);
  type.field("useLockedButtons", &LevelSelect::useLockedButtons);
}
PUTT_UI_METHOD(LevelSelect, onCommand);

PUTT_COMPONENT(LevelButton) {
  type.field("levelIndex", &LevelButton::levelIndex);
  type.method("onClick", &LevelButton::onClick);
}

PUTT_COMPONENT(LevelUnlocker) {
  type.field("levelText", &LevelUnlocker::levelText);
  type.method("unlock", &LevelUnlocker::unlock);
}

PUTT_COMPONENT(DisableIfNoNextLevel) {}

}  // namespace game
