// Headless plays of one hole; see hole_sweep.h.
#include "hole_sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "engine/app/game_session.h"
#include "engine/components/input_system.h"
#include "engine/components/physics_components.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "engine/store/store.h"
#include "engine/ui/widgets.h"
#include "game/ball/ball_script.h"
#include "game/ball/game_script.h"
#include "game/game_layers.h"
#include "game/online/network_manager.h"
#include "game/presentation/aim_camera.h"

namespace course {
namespace {

// Each play advances by this same step, so a ready time measured in one play still holds when
// another play replays the same events.
constexpr float FRAME = 0.0166667f;
constexpr double SETTLE = 1.45;  // seconds from ready to the press: the ball turns to its aim
// Ordered from no turn outwards. fairPlayer replaces its choice only on a strictly better score,
// so a tie goes to the smaller turn. With the 8 holds below, these 25 turns make 200 plays for
// each stroke.
const std::vector<int> TURNS = {0,   -5,  5,   -10, 10,  -15, 15,  -20, 20,  -25, 25,  -30, 30,  -40,
                                40,  -50, 50,  -60, 60,  -75, 75,  -90, 90,  -110, 110};
const std::vector<double> HOLDS = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};

// Times are rounded to hundredths, so holds that differ by less may replay as the same putt. An
// event must fit the buffer, or its newline is cut off.
std::string line(double time, const std::string& event) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.2f %s\n", time, event.c_str());
  return buffer;
}

// Returns null when the session can't be made, and drops the error text, so callers test the
// pointer. The mode and level are stored before the caller starts the scene.
std::unique_ptr<engine::GameSession> session(const std::filesystem::path& content, int scene) {
  engine::AppOptions options;
  options.contentDir = content;
  options.headless = true;
  std::string error;
  auto made = engine::GameSession::create(options, error);
  if (!made) return made;
  made->store().setString("Mode", "SinglePlayer");
  made->store().setInt("SelectedLevel", scene);
  return made;
}

}  // namespace

// Sorts a copy, so the strokes stay in trial order. An even count gives the upper of the two
// middle values: 2, 3, 4, 5 gives 4.
int HoleFigures::median() const {
  if (strokes.empty()) return 0;
  std::vector<int> sorted = strokes;
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 2];
}

int HoleFigures::holesInOne() const { return static_cast<int>(std::count(strokes.begin(), strokes.end(), 1)); }

HoleSweep::HoleSweep(std::filesystem::path content, int scene) : m_content(std::move(content)), m_scene(scene) {
  learnHole();
}

// Starts the scene once without running a frame and reads the route, limit and par from its
// objects. If no session can be made, the route stays empty and the limit and par keep their
// defaults.
void HoleSweep::learnHole() {
  auto game = session(m_content, m_scene);
  if (!game) return;
  game->start(m_scene);
  engine::Scene& scene = game->runtime().scene();
  // Points are numbered from 0, and the first missing number ends the route, so a gap would cut it
  // short.
  for (int i = 0;; ++i) {
    engine::GameObject* point = scene.findByPath("Course/Route/Point " + std::to_string(i));
    if (!point) break;
    m_route.emplace_back(point->transform().position().x, point->transform().position().z);
  }
  // Added after the points because aceMap takes the last entry as the cup and play measures the
  // way left to it.
  if (engine::GameObject* cup = scene.findWithTag("Hole"))
    m_route.emplace_back(cup->transform().position().x, cup->transform().position().z);
  if (auto* controller = scene.findObjectOfType<game::GameScript>()) m_limit = controller->maxNomStrokes;
  // For "Par 3    Stroke limit: 7", atoi starts after the four characters of "Par " and stops at
  // the next space, giving 3.
  for (const engine::Text* text : scene.findObjectsOfType<engine::Text>(true))
    if (text->text.rfind("Par ", 0) == 0) m_par = std::atoi(text->text.c_str() + 4);
}

// With the ball ready at 3.00 and a hold of 0.30, a turn moves the pointer at 3.05, the press
// comes at 4.45 and the release at 4.75, which is also returned in `last`.
std::string HoleSweep::stroke(const std::string& timeline, double readyTime, int turn, double hold, double& last) {
  std::string out = timeline;
  if (turn != 0) out += line(readyTime + 0.05, "pointer_move " + std::to_string(turn) + " 0");
  const double press = readyTime + SETTLE;
  out += line(press, "pointer_down left");
  out += line(press + hold, "pointer_up   left");
  last = press + hold;
  return out;
}

// Replays the whole timeline from the tee in a fresh session, so no state carries over from
// earlier plays. If the session or script fails, the outcome is neither won nor ready, with 1e9
// remaining.
HoleSweep::Outcome HoleSweep::play(const std::string& timeline, double lastEvent) {
  Outcome outcome;
  auto game = session(m_content, m_scene);
  if (!game) return outcome;
  engine::InputScript script;
  std::string error;
  if (!engine::InputScript::parse(timeline, "sweep", script, error)) return outcome;
  game->setScript(std::move(script));
  // Created before the start so that the counts below cover the whole play.
  engine::LogCapture log;
  game->start(m_scene);
  engine::Runtime& runtime = game->runtime();
  bool wasAiming = false;
  // A ball that neither drops nor comes back to aim within 30 seconds ends the play with both
  // flags false.
  while (runtime.time().unscaledTime() < lastEvent + 30.0) {
    runtime.frame(FRAME);
    auto* manager = runtime.scene().findObjectOfType<game::NetworkManager>();
    game::BallScript* ball = manager ? manager->placedBall() : nullptr;
    if (!ball) continue;
    if (ball->hasWon()) {
      outcome.won = log.count("Cup: the ball dropped in") > 0;
      break;
    }
    const auto* camera = runtime.scene().findObjectOfType<game::AimCamera>();
    const bool aiming = ball->mode() == game::BallMode::AIM && camera && camera->flyInDone();
    const double now = runtime.time().unscaledTime();
    // Only the change into aiming counts, and only after the last event. Otherwise the aim before
    // an earlier stroke, or the one this stroke was played from, would end the play too soon.
    if (aiming && !wasAiming && now > lastEvent + 0.05) {
      outcome.ready = true;
      outcome.readyTime = now;
      // Distance still to go: to the nearest route point the ball can see, then along the route.
      const glm::vec3 at = ball->getPos();
      outcome.x = at.x;
      outcome.y = at.y;
      outcome.z = at.z;
      const std::uint32_t walls = engine::layerBit(game::layers::WALL) |
                                  engine::layerBit(game::layers::PAPER_MACHE) | engine::layerBit(game::layers::TRIANGLE);
      // Takes the shortest total over the points in sight. From (0, 0) with route (3, 0), (3, 4),
      // the way by the first point is 3 + 4 = 7; if the cup is in sight too, the direct 5 wins.
      // With no point in sight, remaining stays 1e9.
      for (std::size_t i = 0; i < m_route.size(); ++i) {
        const glm::vec3 target(m_route[i].first, at.y, m_route[i].second);
        const float distance = glm::distance(at, target);
        // A ball practically on the point skips the ray, whose direction would be close to zero
        // length.
        if (distance > 1e-3f && engine::Physics::raycast(at, target - at, distance, walls)) continue;
        double along = static_cast<double>(std::hypot(at.x - m_route[i].first, at.z - m_route[i].second));
        for (std::size_t j = i; j + 1 < m_route.size(); ++j)
          along += static_cast<double>(
              std::hypot(m_route[j].first - m_route[j + 1].first, m_route[j].second - m_route[j + 1].second));
        outcome.remaining = std::min(outcome.remaining, along);
      }
      break;
    }
    wasAiming = aiming;
  }
  // Totals for the whole timeline, earlier strokes included, so a caller must compare with the
  // previous total to see a new fall.
  outcome.falls = log.count("EnterWater");
  outcome.strokes = log.count("Adding Force");
  return outcome;
}

std::vector<double> HoleSweep::aimlessAces(double from, double to, double step) {
  const std::string start = line(0.5, "click \"Start\"");
  const Outcome first = play(start, 0.5);
  std::vector<double> aces;
  if (!first.ready) return aces;
  // The hold is built up by repeated addition, so the small margin keeps rounding from losing the
  // last one.
  for (double hold = from; hold <= to + 1e-9; hold += step) {
    double last = 0.0;
    const std::string timeline = stroke(start, first.readyTime, 0, hold, last);
    if (play(timeline, last).won) aces.push_back(hold);
  }
  return aces;
}

HoleSweep::AceSearch HoleSweep::aceSearch(int maxTurn, int turnStep, double minHold, double maxHold,
                                          double holdStep) {
  AceSearch search;
  const std::string start = line(0.5, "click \"Start\"");
  const Outcome first = play(start, 0.5);
  // A step of zero or less would never reach the end of the grid, so it returns an empty search.
  if (!first.ready || turnStep <= 0 || holdStep <= 0.0) return search;
  for (int turn = -maxTurn; turn <= maxTurn; turn += turnStep) {
    for (int step = 0; minHold + step * holdStep <= maxHold + 1e-9; ++step) {
      const double hold = minHold + step * holdStep;
      double last = 0.0;
      const std::string timeline = stroke(start, first.readyTime, turn, hold, last);
      ++search.tried;
      if (play(timeline, last).won) search.aces.push_back({turn, hold});
    }
  }
  return search;
}

std::vector<HoleSweep::AceSpot> HoleSweep::aceMap(int maxTurn, int turnStep, double minHold, double maxHold,
                                                 double holdStep, float span, float step, float radius, float speed,
                                                 int& tried) {
  tried = 0;
  std::vector<AceSpot> spots;
  if (m_route.empty() || turnStep <= 0 || holdStep <= 0.0 || step <= 0.0f) return spots;
  const auto [cupX, cupZ] = m_route.back();
  // The span is measured each way from the cup: 1.5 by 0.1 gives 15 steps a side, a grid of 31 by
  // 31 spots.
  const int side = static_cast<int>(std::lround(span / step));
  for (int i = -side; i <= side; ++i)
    for (int j = -side; j <= side; ++j) spots.push_back({cupX + static_cast<float>(i) * step, cupZ + static_cast<float>(j) * step, 0});
  const std::string start = line(0.5, "click \"Start\"");
  const Outcome first = play(start, 0.5);
  if (!first.ready) return spots;
  std::vector<char> passed(spots.size());
  for (int turn = -maxTurn; turn <= maxTurn; turn += turnStep) {
    for (int k = 0; minHold + k * holdStep <= maxHold + 1e-9; ++k) {
      double last = 0.0;
      const std::string timeline = stroke(start, first.readyTime, turn, minHold + k * holdStep, last);
      auto game = session(m_content, m_scene);
      engine::InputScript script;
      std::string error;
      if (!game || !engine::InputScript::parse(timeline, "ace map", script, error)) continue;
      game->setScript(std::move(script));
      game->start(m_scene);
      ++tried;
      std::fill(passed.begin(), passed.end(), 0);
      engine::Runtime& runtime = game->runtime();
      while (runtime.time().unscaledTime() < last + 20.0) {
        runtime.frame(FRAME);
        // Until the release the ball is still aiming, and the test for that below would end the
        // putt before it began.
        if (runtime.time().unscaledTime() < last) continue;
        auto* manager = runtime.scene().findObjectOfType<game::NetworkManager>();
        game::BallScript* ball = manager ? manager->placedBall() : nullptr;
        const engine::Rigidbody* body = ball ? ball->gameObject().getComponent<engine::Rigidbody>() : nullptr;
        if (!body || ball->hasWon()) break;
        if (ball->mode() == game::BallMode::AIM) break;  // at rest, or put back after a fall
        const glm::vec3 at = body->position();
        const float rolling = std::hypot(body->velocity().x, body->velocity().z);
        for (std::size_t n = 0; n < spots.size(); ++n) {
          // With a radius of 0.25 and a speed of 1.3, a ball passing 0.15 from the spot has off =
          // 0.6 and may roll at up to 1.3 x 0.8 = 1.04.
          const float off = std::hypot(at.x - spots[n].x, at.z - spots[n].z) / radius;
          if (off < 1.0f && rolling <= speed * std::sqrt(1.0f - off * off)) passed[n] = 1;
        }
      }
      // The flags are added once per putt, so a ball that spends many frames over a spot still
      // counts once.
      for (std::size_t n = 0; n < spots.size(); ++n) spots[n].putts += passed[n];
    }
  }
  return spots;
}

HoleFigures HoleSweep::fairPlayer(const SweepOptions& options) {
  HoleFigures figures;
  figures.scene = m_scene;
  figures.limit = m_limit;
  // The scene is part of the seed, so a hole draws the same errors whether it is swept alone or
  // among others.
  std::mt19937 random(options.seed + static_cast<std::uint32_t>(m_scene) * 7919u);
  std::normal_distribution<double> turnError(0.0, options.turnError);
  std::normal_distribution<double> holdError(0.0, options.holdError);
  const std::string start = line(0.5, "click \"Start\"");
  const Outcome first = play(start, 0.5);
  if (!first.ready) return figures;
  for (int trial = 0; trial < options.trials; ++trial) {
    std::string timeline = start;
    double ready = first.readyTime;
    int falls = 0;
    int strokes = m_limit;
    for (int stroke = 1; stroke <= m_limit; ++stroke) {
      // The putt the player means: the best of the round choices, falls left out.
      int turn = 0;
      double hold = 0.3;
      // Above even the 1e9 of a failed putt, so the first candidate always replaces the starting
      // turn and hold.
      double best = 1e18;
      for (int t : TURNS) {
        for (double h : HOLDS) {
          double last = 0.0;
          // Qualified because the loop's own `stroke` counter hides the method.
          const std::string candidate = HoleSweep::stroke(timeline, ready, t, h, last);
          const Outcome tried = play(candidate, last);
          const bool fell = tried.falls > falls;
          // A putt that drops scores below any distance. One that falls, or never comes back to
          // aim, ranks behind those with a measured distance.
          const double score = tried.won ? -1.0 : (tried.ready && !fell ? tried.remaining : 1e9);
          if (score < best) {
            best = score;
            turn = t;
            hold = h;
          }
        }
      }
      // The putt the hand plays.
      const int played = turn + static_cast<int>(std::lround(turnError(random)));
      // The error scales with the hold: 0.50 with an error of 0.08 becomes 0.54. The floor keeps
      // the release after the press.
      const double held = std::max(0.05, hold * (1.0 + holdError(random)));
      double last = 0.0;
      // The played putt joins the timeline, so the next stroke's candidates all replay it first.
      timeline = HoleSweep::stroke(timeline, ready, played, held, last);
      const Outcome result = play(timeline, last);
      if (std::getenv("PUTT_SWEEP_DEBUG"))
        std::fprintf(stderr, "trial %d stroke %d: meant %d/%.2f (%.2f to go) played %d/%.2f: won %d ready %d fell %d left %.2f at %.2f %.2f %.2f\n",
                     trial, stroke, turn, hold, best, played, held, result.won, result.ready, result.falls, result.remaining,
                     static_cast<double>(result.x), static_cast<double>(result.y), static_cast<double>(result.z));
      if (result.won) {
        strokes = stroke;
        break;
      }
      if (!result.ready) break;  // never came back to aim: counted at the limit
      ready = result.readyTime;
      falls = result.falls;
    }
    figures.strokes.push_back(strokes);
  }
  return figures;
}

}  // namespace course
