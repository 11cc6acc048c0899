// putt-par: how the course plays, hole by hole, for setting par and checking the holes.
//
//   putt-par [--holes A-B] [--trials N] [--seed S] [--aimless-only]
//   putt-par --aces [--holes A-B] [--max-turn PX --turn-step PX --min-hold S --max-hold S --hold-step S]
//   putt-par --ace-map [--holes A-B]
//
// For each hole (hole k is scene k + 1): the holds from 0.30 to 1.20 s whose putt straight from
// the tee goes in without aiming, then the strokes a fair player takes over N trials (see
// hole_sweep.h), their median, how many aces, beside the par on the hole's intro card.
// With --aces, instead: every putt a player can make from the tee, to the pointer's pixel and
// the hundredth of a second (by default turns of -120 to 120 pixels by 1, holds of 0.10 to
// 1.20 s by 0.01), and the share of them that goes in in one. With --ace-map: the spots round
// the cup where the most one-stroke putts would drop, for moving a cup to make an ace possible
// (see HoleSweep::aceMap; --aces on the moved cup decides).
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/app/content_location.h"
#include "engine/log/log.h"
#include "hole_sweep.h"

int main(int argc, char** argv) {
  CLI::App cli{"Measures how each hole plays: aces without aiming, and a fair player's strokes"};
  std::string holes = "1-23";
  std::string content;
  course::SweepOptions options;
  bool aimlessOnly = false;
  bool searchAces = false;
  bool aceMap = false;
  int maxTurn = 120;
  int turnStep = 1;
  double minHold = 0.10;
  double maxHold = 1.20;
  double holdStep = 0.01;
  cli.add_option("--holes", holes, "Holes to play, as A-B or one number");
  cli.add_option("--content-dir", content, "The content folder");
  cli.add_option("--trials", options.trials, "A fair player's rounds per hole");
  cli.add_option("--seed", options.seed, "Seed of the hand's errors");
  cli.add_flag("--aimless-only", aimlessOnly, "Only the putts straight from the tee");
  cli.add_flag("--ace-map", aceMap, "Where round the cup a one-stroke putt would drop, for moving the cup");
  cli.add_flag("--aces", searchAces, "Search a grid of putts from the tee for the ones that go in in one");
  cli.add_option("--max-turn", maxTurn, "--aces: turns from -this to this many pixels");
  cli.add_option("--turn-step", turnStep, "--aces: pixels between turns")->check(CLI::PositiveNumber);
  cli.add_option("--min-hold", minHold, "--aces: the shortest hold, seconds");
  cli.add_option("--max-hold", maxHold, "--aces: the longest hold, seconds");
  cli.add_option("--hold-step", holdStep, "--aces: seconds between holds")->check(CLI::PositiveNumber);
  CLI11_PARSE(cli, argc, argv);
  int first = 1;
  int last = 23;
  if (std::sscanf(holes.c_str(), "%d-%d", &first, &last) == 1) last = first;
  std::string error;
  const auto found = engine::findContentDir(
      content.empty() ? std::nullopt : std::optional<std::filesystem::path>(content), error);
  if (!found) {
    std::fprintf(stderr, "putt-par: %s\n", error.c_str());
    return 1;
  }
  engine::Log::setConsoleEnabled(false);
  if (aceMap) {
    for (int hole = first; hole <= last; ++hole) {
      course::HoleSweep sweep(*found, hole + 1);
      int tried = 0;
      auto spots = sweep.aceMap(120, 2, 0.10, 1.20, 0.02, 1.5f, 0.1f, 0.25f, 1.3f, tried);
      std::sort(spots.begin(), spots.end(), [](const auto& a, const auto& b) { return a.putts > b.putts; });
      std::printf("hole %d: %d putts; the cup's spots where most would drop:\n", hole, tried);
      for (std::size_t n = 0; n < spots.size() && n < 25 && spots[n].putts > 0; ++n)
        std::printf("  %6.2f %6.2f  %5d  %5.2f %%\n", static_cast<double>(spots[n].x), static_cast<double>(spots[n].z),
                    spots[n].putts, 100.0 * spots[n].putts / std::max(1, tried));
      std::fflush(stdout);
    }
    return 0;
  }
  if (searchAces) {
    std::printf("hole  par  aces    of  putts  share   aces (turn px/hold s)\n");
    for (int hole = first; hole <= last; ++hole) {
      course::HoleSweep sweep(*found, hole + 1);
      const course::HoleSweep::AceSearch search = sweep.aceSearch(maxTurn, turnStep, minHold, maxHold, holdStep);
      std::string list;
      for (const auto& putt : search.aces) list += " " + std::to_string(putt.turn) + "/" + std::to_string(putt.hold).substr(0, 4);
      std::printf("%4d  %3d  %4zu  %6d  %5.2f %%%s\n", hole, sweep.par(), search.aces.size(), search.tried,
                  100.0 * search.share(), list.c_str());
      std::fflush(stdout);
    }
    return 0;
  }
  std::printf("hole  par  aces-without-aiming          fair-player: median  aces  strokes\n");
  for (int hole = first; hole <= last; ++hole) {
    course::HoleSweep sweep(*found, hole + 1);
    std::string aces;
    for (double hold : sweep.aimlessAces()) aces += (aces.empty() ? "" : " ") + std::to_string(hold).substr(0, 4);
    std::printf("%4d  %3d  %-28s", hole, sweep.par(), aces.empty() ? "none" : aces.c_str());
    if (!aimlessOnly) {
      const course::HoleFigures figures = sweep.fairPlayer(options);
      std::string list;
      for (int strokes : figures.strokes) list += std::to_string(strokes) + " ";
      std::printf(" %6d  %4d  %s", figures.median(), figures.holesInOne(), list.c_str());
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}
