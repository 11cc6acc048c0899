// Plays a hole of the shipped course headless, exactly as the game does (the same session, the
// same scripted input, a fixed frame time), to measure how it plays: whether a putt straight
// from the tee goes in without aiming, and how many strokes a fair player takes.
//
// A fair player, stroke by stroke: of a few round turns and holds (as a person would choose
// them) they pick the one that leaves the ball nearest the cup along the hole's route, and then
// play it with a hand's error: the turn off by a few pixels, the hold off by some per cent.
// Trials differ only in the errors, drawn from a seeded generator, so a sweep repeats exactly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace course {

struct SweepOptions {
  int trials = 21;
  std::uint32_t seed = 1;
  float turnError = 4.0f;   // pixels, standard deviation of the turn
  float holdError = 0.08f;  // fraction of the hold, standard deviation
};

struct HoleFigures {
  int scene = 0;
  int limit = 0;                 // the hole's stroke limit
  std::vector<int> strokes;      // per trial; a trial that never holed out counts the limit
  int median() const;
  int holesInOne() const;
};

class HoleSweep {
 public:
  HoleSweep(std::filesystem::path content, int scene);

  // The hole's par, as its intro card gives it ("Par 3    Stroke limit: 7"); 0 when it has none.
  int par() const { return m_par; }

  // The holds (seconds, from `from` to `to` by `step`) whose putt straight from the tee, with no
  // turn of the aim, ends in the cup.
  std::vector<double> aimlessAces(double from = 0.3, double to = 1.2, double step = 0.05);
  HoleFigures fairPlayer(const SweepOptions& options);

  // Every putt of a grid from the tee, one stroke: turns from -`maxTurn` to `maxTurn` pixels by
  // `turnStep`, holds from `minHold` to `maxHold` seconds by `holdStep`. The ones that go in are
  // the hole's aces; their share of the grid says how hard the ace is.
  struct Putt {
    int turn = 0;
    double hold = 0.0;
  };
  struct AceSearch {
    int tried = 0;
    std::vector<Putt> aces;
    double share() const { return tried > 0 ? static_cast<double>(aces.size()) / tried : 0.0; }
  };
  AceSearch aceSearch(int maxTurn, int turnStep, double minHold, double maxHold, double holdStep);

  // Where a cup would make an ace, for moving one: every putt of the same kind of grid is played
  // once and its way over the ground followed; each point of a square of `span` metres round
  // the cup, `step` apart, counts the putts whose centre passed within the opening (`radius`)
  // slowly enough to drop (under `speed` x sqrt(1 - off^2), as the cup judges it). The count
  // leaves out that the cup's own opening changes the roll; aceSearch on the moved cup decides.
  struct AceSpot {
    float x = 0.0f, z = 0.0f;
    int putts = 0;
  };
  std::vector<AceSpot> aceMap(int maxTurn, int turnStep, double minHold, double maxHold, double holdStep,
                              float span, float step, float radius, float speed, int& tried);

  struct Outcome {
    bool won = false;
    bool ready = false;   // the ball rests and may be aimed again
    int falls = 0;        // falls into water or out of bounds over the whole timeline
    double readyTime = 0.0;
    double remaining = 1e9;
    float x = 0.0f, y = 0.0f, z = 0.0f;  // where the ball rests
    int strokes = 0;
  };
  // Plays `timeline` until the ball may be aimed again after `lastEvent`, or is in the cup.
  Outcome play(const std::string& timeline, double lastEvent);
  // The timeline of one more stroke after `timeline`, whose ball was ready at `readyTime`.
  static std::string stroke(const std::string& timeline, double readyTime, int turn, double hold, double& last);

 private:
  void learnHole();
  std::filesystem::path m_content;
  int m_scene;
  int m_limit = 6;
  int m_par = 0;
  std::vector<std::pair<float, float>> m_route;  // (x, z) from the tee towards the cup, the cup last
};

}  // namespace course
