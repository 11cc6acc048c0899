// Prints a match player's input timeline, as the online tests play a match: every hole's
// replay from the match tee, then short putts up to the stroke limit (online_processes.h).
//   putt-match-script HOLES [--leave] [--stay]
// HOLES: how many holes of the course; --leave: after them, out through the pause menu and
// the main menu's Exit (with --stay, from the winner panel over the last hole instead).
// Without --leave the player stays in the scene after the last hole, until sent home.
#include <charconv>
#include <iostream>
#include <string_view>

#include "online_processes.h"

int main(int argc, char** argv) {
  int holes = 0;
  bool leave = false;
  bool stay = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--leave") {
      leave = true;
    } else if (arg == "--stay") {
      stay = true;
    } else if (const auto [end, error] = std::from_chars(arg.data(), arg.data() + arg.size(), holes);
               error != std::errc{} || end != arg.data() + arg.size()) {
      holes = -1;
      break;
    }
  }
  if (holes < 1 || holes > 23) {
    std::cerr << "usage: putt-match-script HOLES [--leave] [--stay]   (HOLES: 1 to 23)\n";
    return 2;
  }
  std::cout << putt::test::matchHoles(holes, stay);
  if (leave) std::cout << putt::test::matchLeave(holes, stay);
  return 0;
}
