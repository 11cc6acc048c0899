// The hole's words against par and the round's card; see score_card.h.
#include "game/presentation/score_card.h"

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "game/ball/game_script.h"
#include "game/core/hubs.h"
#include "game/core/round_card.h"
#include "game/core/saved_data.h"
#include "game/core/widgets.h"
#include "game/game_info.h"

namespace game {
namespace {

// The first three colours are picked by the sign of strokes minus par; NOT_PLAYED is partly
// transparent and stays on a stroke cell that no card entry fills.
const engine::Color UNDER_PAR{1.0f, 0.84f, 0.35f, 1.0f};
const engine::Color LEVEL_PAR{1.0f, 1.0f, 1.0f, 1.0f};
const engine::Color OVER_PAR{1.0f, 0.62f, 0.55f, 1.0f};
const engine::Color NOT_PLAYED{0.8f, 0.86f, 0.92f, 0.6f};

// Only exactly 1 takes the singular, so 0 reads "0 strokes".
std::string strokesWord(int strokes) { return std::to_string(strokes) + (strokes == 1 ? " stroke" : " strokes"); }


}  // namespace

engine::Color againstParColour(int difference) {
  return difference < 0 ? UNDER_PAR : difference > 0 ? OVER_PAR : LEVEL_PAR;
}

// [SECTION] HoleCard

void HoleCard::onEnable() { BaseGameManager::onGameOver.subscribe(*this, &HoleCard::onGameOver); }
void HoleCard::onDisable() { BaseGameManager::onGameOver.unsubscribe(*this, &HoleCard::onGameOver); }

// The game script is looked up once and kept; while none is held, onGameOver returns without
// writing anything.
void HoleCard::start() {
  if (engine::GameObject* tagged = scene().findWithTag("Game"))
    m_gameScript = engine::Ref<GameScript>(tagged->getComponent<GameScript>());
}

std::string HoleCard::detailText(const CardEntry& entry) {
  const std::string onPar = " on a par " + std::to_string(entry.par);
  // A hole that ended out of the cup (given up, or out of time) is charged the stroke limit,
  // whatever was played: say what the card counts, not how many putts were made.
  if (!entry.holed) return "Not holed: " + strokesWord(entry.strokes) + " on the card" + onPar;
  return "In the cup in " + strokesWord(entry.strokes) + onPar + ": " + againstParPhrase(entry.againstPar());
}

// The counts come straight from the card, so the hole just ended must be recorded on it before
// this is called.
std::string HoleCard::roundText(const RoundCard& card, bool lastHole) {
  const int holes = static_cast<int>(card.entries().size());
  const std::string played = std::to_string(holes) + (holes == 1 ? " hole, " : " holes, ") +
                             strokesWord(card.strokes()) + ", " + againstParPhrase(card.againstPar());
  if (!lastHole) return "Round so far: " + played;
  std::string text = "Round complete: " + played;
  if (const CardEntry* best = card.bestHole())
    text += "\nBest hole: " + std::to_string(holeNumber(best->sceneIndex)) + " (" + parWord(*best) + ")";
  return text;
}

void HoleCard::onGameOver(bool victory) {
  GameScript* controller = m_gameScript.get();
  // A missing controller returns before m_recorded is set, so such a call does not use up the
  // hole's single recording.
  if (!controller || m_recorded) return;
  m_recorded = true;  // a second game over of the same hole (given up after the cup) changes nothing
  const int sceneIndex = scene().runtime().currentSceneIndex();
  const CardEntry entry{sceneIndex, par, controller->getNomStrokes(), victory};
  widgets::setText(headlineGT.get(), parWord(entry));
  widgets::setText(detailGT.get(), detailText(entry));
  // An online match stops here, before the saved round card is read or written, so it leaves the
  // single-player round as it was.
  if (!SavedData::isSinglePlayer()) {
    widgets::setText(onlineGT.get(), parWord(entry) + "  " + detailText(entry));
    return;
  }
  RoundCard card = RoundCard::saved();
  card.record(entry);
  // Saving has to come before the grids refresh below, because a grid without an entriesSource
  // reads the saved card again.
  card.save();
  const int lastHoleIndex = lastHoleScene(scene().runtime());
  const bool lastHole = sceneIndex == lastHoleIndex;
  std::string round = roundText(card, lastHole);
  if (lastHole) {
    // Read before keepIfBest, which may replace the stored best. The later tests ask whether a
    // value is present, not whether it is nonzero, so an earlier best of 0 still counts as one.
    const std::optional<int> before = RoundCard::bestRound();
    if (card.keepIfBest(SCENE_FIRST_HOLE, lastHoleIndex))
      round += before ? "  New best round!" : "  Your first full round!";
    else if (before)
      round += "  Best round: " + againstParPhrase(*before);
  }
  widgets::setText(roundGT.get(), round);
  for (ScoreCard* grid : scene().findObjectsOfType<ScoreCard>(true)) grid->refresh();
}

// [SECTION] ScoreCard

void ScoreCard::refresh() {
  const std::vector<CardEntry> entries = entriesSource ? entriesSource(pars) : RoundCard::saved().entries();
  // The two cell lists may differ in length: the loop runs to the longer, and each list is checked
  // before it is indexed.
  const std::size_t holes = std::max(parCells.size(), strokeCells.size());
  for (std::size_t i = 0; i < holes; ++i) {
    if (i < parCells.size())
      if (engine::Text* cell = parCells[i].get()) cell->text = i < pars.size() ? std::to_string(pars[i]) : "-";
    if (i >= strokeCells.size()) continue;
    engine::Text* cell = strokeCells[i].get();
    if (!cell) continue;
    // Clearing first removes what an earlier refresh left when the hole has no entry now.
    cell->text = "-";
    cell->color = NOT_PLAYED;
    for (const CardEntry& entry : entries) {
      // Cells count from 0 and holes from 1, so cell 0 takes hole 1. The loop does not stop at a
      // match: if two entries share a hole number, the later one is shown.
      if (holeNumber(entry.sceneIndex) != static_cast<int>(i) + 1) continue;
      // A hole that was not holed gets an x after its strokes, so 8 charged strokes read "8x".
      cell->text = std::to_string(entry.strokes) + (entry.holed ? "" : "x");
      cell->color = againstParColour(entry.againstPar());
    }
  }
  // By now the stroke cells already show dashes, so only the total needs its own text.
  if (entries.empty()) {
    widgets::setText(totalGT.get(), "No holes on the card yet");
    return;
  }
  int strokes = 0;
  int par = 0;
  // Par is summed from the entries, not from pars, so holes without an entry do not count: 2
  // strokes on a par 3 and 5 on a par 4 give 7 against 7, a difference of 0.
  for (const CardEntry& entry : entries) strokes += entry.strokes, par += entry.par;
  widgets::setText(totalGT.get(), "Total " + std::to_string(strokes) + "  (par " + std::to_string(par) + ", " +
                                      againstParShort(strokes - par) + ")");
}

PUTT_COMPONENT(HoleCard) {
  type.field("par", &HoleCard::par)
      .field("headlineGT", &HoleCard::headlineGT)
      .field("detailGT", &HoleCard::detailGT)
      .field("roundGT", &HoleCard::roundGT)
      .field("onlineGT", &HoleCard::onlineGT);
}

// entriesSource is not among these fields, so code has to assign it; otherwise refresh uses the
// saved card.
PUTT_COMPONENT(ScoreCard) {
  type.field("pars", &ScoreCard::pars)
      .field("parCells", &ScoreCard::parCells)
      .field("strokeCells", &ScoreCard::strokeCells)
      .field("totalGT", &ScoreCard::totalGT);
}

}  // namespace game
