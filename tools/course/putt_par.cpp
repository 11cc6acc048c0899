// putt-par: how the course plays, hole by hole, for setting par and checking the holes.
//
//   putt-par [--holes A-B] [--trials N] [--seed S] [--aimless-only]
//
// For each hole (hole k is scene k + 1): the holds from 0.30 to 1.20 s whose putt straight from
// the tee goes in without aiming, then the strokes a fair player takes over N trials (see
// hole_sweep.h), their median, how many aces, beside the par on the hole's intro card.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "engine/app/content_location.h"
#include "engine/log/log.h"
#include "hole_sweep.h"

namespace {

// The par the hole's scene file gives on its intro card ("Par 3    Stroke limit: 7").
int parOf(const std::filesystem::path& content, int hole) {
  char name[32];
  std::snprintf(name, sizeof name, "scenes/hole_%02d.json", hole);
  std::ifstream in(content / name);
  std::stringstream text;
  text << in.rdbuf();
  std::smatch match;
  const std::string body = text.str();
  return std::regex_search(body, match, std::regex("\"Par ([0-9]+) ")) ? std::stoi(match[1]) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Measures how each hole plays: aces without aiming, and a fair player's strokes"};
  std::string holes = "1-23";
  std::string content;
  course::SweepOptions options;
  bool aimlessOnly = false;
  cli.add_option("--holes", holes, "Holes to play, as A-B or one number");
  cli.add_option("--content-dir", content, "The content folder");
  cli.add_option("--trials", options.trials, "A fair player's rounds per hole");
  cli.add_option("--seed", options.seed, "Seed of the hand's errors");
  cli.add_flag("--aimless-only", aimlessOnly, "Only the putts straight from the tee");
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
  std::printf("hole  par  aces-without-aiming          fair-player: median  aces  strokes\n");
  for (int hole = first; hole <= last; ++hole) {
    course::HoleSweep sweep(*found, hole + 1);
    std::string aces;
    for (double hold : sweep.aimlessAces()) aces += (aces.empty() ? "" : " ") + std::to_string(hold).substr(0, 4);
    std::printf("%4d  %3d  %-28s", hole, parOf(*found, hole), aces.empty() ? "none" : aces.c_str());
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
