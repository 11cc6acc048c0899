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

  // The holds (seconds, from `from` to `to` by `step`) whose putt straight from the tee, with no
  // turn of the aim, ends in the cup.
  std::vector<double> aimlessAces(double from = 0.3, double to = 1.2, double step = 0.05);
  HoleFigures fairPlayer(const SweepOptions& options);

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
  std::vector<std::pair<float, float>> m_route;  // (x, z) from the tee towards the cup, the cup last
};

}  // namespace course
