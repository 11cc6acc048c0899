// putt-solve: finds an input timeline that plays one hole from the tee into the cup, by
// playing the hole headless exactly as the game does (same session, same scripted input,
// fixed frame time) and searching stroke by stroke over aim turns and power.
//
//   putt-solve --scene 2 --out content/input/hole_01.txt
//
// Each stroke waits for the aiming view to settle, turns the aim (pointer_move), holds the
// button for a chosen time and lets go. Candidates are ranked by the distance the ball still has
// to travel to the cup: along the hole's route ("Route/Point N" objects, when the hole has them)
// or straight. A small beam keeps the best few unfinished plays at each stroke.
//
// With --coarse it plays as a person would: a few round turns and holds, and each putt on a
// whole or half second some time after the ball came to rest, so the timeline reads like one a
// player made by hand.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/content_location.h"
#include "engine/app/game_session.h"
#include "engine/components/input_system.h"
#include "engine/components/physics_components.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "engine/store/store.h"
#include "game/ball/ball_script.h"
#include "game/ball/game_script.h"
#include "game/game_layers.h"
#include "game/online/network_manager.h"
#include "game/presentation/aim_camera.h"

namespace {

constexpr float FRAME = 0.0166667f;
constexpr double SETTLE = 1.45;  // seconds from ready to the press: lets the ball turn to its aim

struct Outcome {
  double remaining = 1e9;   // distance still to go, along the route, around walls
  bool won = false;
  bool fell = false;
  bool ready = false;       // the ball came to rest and can be aimed again
  double readyTime = 0.0;   // when it could be aimed again
  glm::vec3 ball{0.0f};
  int strokes = 0;
};

struct Play {
  std::string timeline;
  double readyTime = 0.0;
  glm::vec3 ball{0.0f};
  double remaining = 1e9;
  int strokes = 0;
  bool won = false;
};

class Solver {
 public:
  Solver(std::filesystem::path content, int scene) : m_content(std::move(content)), m_scene(scene) {}

  // Plays `timeline` and watches until the ball rests after the last event (or wins).
  Outcome play(const std::string& timeline, double lastEventTime) {
    engine::AppOptions options;
    options.contentDir = m_content;
    options.headless = true;
    std::string error;
    auto session = engine::GameSession::create(options, error);
    Outcome outcome;
    if (!session) return outcome;
    session->store().setString("Mode", "SinglePlayer");
    session->store().setInt("SelectedLevel", m_scene);
    engine::InputScript script;
    if (!engine::InputScript::parse(timeline, "candidate", script, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return outcome;
    }
    session->setScript(std::move(script));
    engine::LogCapture log;
    session->start(m_scene);
    engine::Runtime& runtime = session->runtime();
    const double limit = lastEventTime + 30.0;
    bool wasAiming = false;
    while (runtime.time().unscaledTime() < limit) {
      runtime.frame(FRAME);
      auto* manager = runtime.scene().findObjectOfType<game::NetworkManager>();
      game::BallScript* ball = manager ? manager->placedBall() : nullptr;
      if (!ball) continue;
      if (ball->hasWon()) {
        outcome.won = true;
        break;
      }
      const auto* camera = runtime.scene().findObjectOfType<game::AimCamera>();
      const bool aiming = ball->mode() == game::BallMode::AIM && camera && camera->flyInDone();
      const double now = runtime.time().unscaledTime();
      if (aiming && !wasAiming && now > lastEventTime + 0.05) {
        outcome.ready = true;
        outcome.readyTime = now;
        outcome.ball = ball->getPos();
        outcome.remaining = remaining(outcome.ball);
        break;
      }
      wasAiming = aiming;
    }
    outcome.fell = log.count("EnterWater") > m_fallsSeen;
    outcome.strokes = log.count("Adding Force");
    return outcome;
  }

  void learnHole() {
    engine::AppOptions options;
    options.contentDir = m_content;
    options.headless = true;
    std::string error;
    auto session = engine::GameSession::create(options, error);
    session->start(m_scene);
    engine::Scene& scene = session->runtime().scene();
    if (engine::GameObject* cup = scene.findWithTag("Hole")) m_cup = cup->transform().position();
    for (int i = 0;; ++i) {
      engine::GameObject* point = scene.findByPath("Course/Route/Point " + std::to_string(i));
      if (!point) break;
      m_route.push_back(point->transform().position());
    }
    m_route.push_back(m_cup);
    if (auto* controller = scene.findObjectOfType<game::GameScript>()) m_limit = controller->maxNomStrokes;
  }

  // Distance still to go: to the nearest point of the route the ball can see (no wall between,
  // checked with a ray in the live world), then along the route.
  double remaining(glm::vec3 ball) const {
    double best = 1e9;
    const std::uint32_t walls = engine::layerBit(game::layers::WALL) | engine::layerBit(game::layers::PAPER_MACHE) |
                                 engine::layerBit(game::layers::TRIANGLE);
    for (std::size_t i = 0; i < m_route.size(); ++i) {
      const glm::vec3 target(m_route[i].x, ball.y, m_route[i].z);
      const float distance = glm::distance(ball, target);
      if (distance > 1e-3f && engine::Physics::raycast(ball, target - ball, distance, walls)) continue;
      double along = static_cast<double>(glm::distance(glm::vec2(ball.x, ball.z), glm::vec2(m_route[i].x, m_route[i].z)));
      for (std::size_t j = i; j + 1 < m_route.size(); ++j)
        along += static_cast<double>(glm::distance(glm::vec2(m_route[j].x, m_route[j].z), glm::vec2(m_route[j + 1].x, m_route[j + 1].z)));
      best = std::min(best, along);
    }
    return best;
  }

  int limit() const { return m_limit; }
  void setFallsSeen(int falls) { m_fallsSeen = falls; }

 private:
  std::filesystem::path m_content;
  int m_scene;
  glm::vec3 m_cup{0.0f};
  std::vector<glm::vec3> m_route;
  int m_limit = 6;
  int m_fallsSeen = 0;
};

std::string line(double time, const std::string& event) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.2f %s\n", time, event.c_str());
  return buffer;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Finds an input timeline that plays a hole into the cup"};
  int scene = 2;
  std::string out;
  std::string content;
  int beamWidth = 2;
  std::string opening;  // extra stroke lines to play first (e.g. a deliberate fall), as "dx:hold;..."
  bool coarse = false;
  int strokeCap = 0;
  cli.add_option("--scene", scene, "The hole's scene index")->required();
  cli.add_option("--out", out, "Where to write the timeline")->required();
  cli.add_option("--content-dir", content, "The content folder");
  cli.add_option("--beam", beamWidth, "Unfinished plays kept per stroke");
  cli.add_option("--opening", opening, "Strokes to play first, as DX:HOLD;DX:HOLD");
  cli.add_flag("--coarse", coarse, "Round turns, holds and times, like a player's own putts");
  cli.add_option("--max-strokes", strokeCap, "Search no further than this many strokes (the par, say)");
  CLI11_PARSE(cli, argc, argv);
  std::string error;
  const auto found = engine::findContentDir(
      content.empty() ? std::nullopt : std::optional<std::filesystem::path>(content), error);
  if (!found) {
    std::fprintf(stderr, "putt-solve: %s\n", error.c_str());
    return 1;
  }
  engine::Log::setConsoleEnabled(false);

  Solver solver(*found, scene);
  solver.learnHole();
  int maxStrokes = std::max(1, solver.limit() - 1);
  if (strokeCap > 0) maxStrokes = std::min(maxStrokes, strokeCap);

  // The start: press the intro panel's button, then wait for the first aim.
  Play start;
  start.timeline = line(0.5, "click \"Start\"");
  Outcome first = solver.play(start.timeline, 0.5);
  if (!first.ready) {
    std::fprintf(stderr, "the hole never became ready to aim\n");
    return 1;
  }
  start.readyTime = first.readyTime;
  start.ball = first.ball;
  start.remaining = first.remaining;

  auto stroke = [&](const Play& from, int dx, double hold) {
    std::string timeline = from.timeline;
    // A player takes a moment over the putt: the turn and the press each come on a half second.
    auto halfSecondAfter = [](double time) { return std::ceil(time * 2.0) / 2.0; };
    const double turn = coarse ? halfSecondAfter(from.readyTime + 0.2) : from.readyTime + 0.05;
    if (dx != 0) timeline += line(turn, "pointer_move " + std::to_string(dx) + " 0");
    const double press = coarse ? halfSecondAfter(turn + SETTLE) : from.readyTime + SETTLE;
    timeline += line(press, "pointer_down left");
    timeline += line(press + hold, "pointer_up   left");
    return std::make_pair(timeline, press + hold);
  };

  std::vector<Play> beam{start};
  // Deliberate opening strokes (a shot into the water, say), played as given.
  std::stringstream openings(opening);
  int openingFalls = 0;
  for (std::string item; std::getline(openings, item, ';');) {
    const auto colon = item.find(':');
    if (colon == std::string::npos) continue;
    auto [timeline, last] = stroke(beam.front(), std::stoi(item.substr(0, colon)), std::stod(item.substr(colon + 1)));
    Outcome result = solver.play(timeline, last);
    if (!result.ready) {
      std::fprintf(stderr, "the opening stroke %s did not come back to aim\n", item.c_str());
      return 1;
    }
    // A fall the opening meant is no fall of the search's own: later strokes count only new ones.
    if (result.fell) solver.setFallsSeen(++openingFalls);
    beam = {Play{timeline, result.readyTime, result.ball, result.remaining, beam.front().strokes + 1, false}};
    std::fprintf(stderr, "opening %s: fell=%d at %.2f %.2f\n", item.c_str(), result.fell,
                 static_cast<double>(result.ball.x), static_cast<double>(result.ball.z));
  }

  const std::vector<int> turns = coarse ? std::vector<int>{0, -5, 5, -10, 10, -15, 15, -20, 20, -30, 30, -45, 45, -60, 60, -90, 90}
                                        : std::vector<int>{0, -5, 5, -10, 10, -20, 20, -35, 35, -50, 50, -70, 70, -90, 90};
  const std::vector<double> holds = coarse ? std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8}
                                           : std::vector<double>{0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.4, 0.5, 0.6, 0.7, 0.84};
  for (int strokeNumber = beam.front().strokes + 1; strokeNumber <= maxStrokes; ++strokeNumber) {
    std::vector<Play> next;
    for (const Play& from : beam) {
      for (int dx : turns) {
        for (double hold : holds) {
          auto [timeline, last] = stroke(from, dx, hold);
          Outcome result = solver.play(timeline, last);
          if (result.won) {
            std::ofstream file(out);
            file << "# Plays this hole from the tee into the cup in " << strokeNumber << (strokeNumber == 1 ? " stroke" : " strokes")
                 << (coarse ? ", with round turns and holds as a player's own putts.\n" : ".\n");
            file << "# Found by putt-solve" << (coarse ? " --coarse" : "") << "; replay with putt --scene " << scene
                 << " --fixed-dt 0.0166667 --input " << out << "\n";
            file << timeline;
            std::fprintf(stderr, "scene %d: in the cup in %d strokes\n", scene, strokeNumber);
            return 0;
          }
          if (!result.ready || result.fell) continue;
          next.push_back({timeline, result.readyTime, result.ball, result.remaining, strokeNumber, false});
        }
      }
    }
    if (next.empty()) break;
    std::sort(next.begin(), next.end(), [](const Play& a, const Play& b) { return a.remaining < b.remaining; });
    next.resize(std::min<std::size_t>(next.size(), static_cast<std::size_t>(beamWidth)));
    beam = next;
    std::fprintf(stderr, "scene %d stroke %d: best %.2f to go at %.2f %.2f\n", scene, strokeNumber,
                 beam.front().remaining, static_cast<double>(beam.front().ball.x),
                 static_cast<double>(beam.front().ball.z));
  }
  std::fprintf(stderr, "scene %d: no way into the cup within %d strokes\n", scene, maxStrokes);
  return 1;
}
