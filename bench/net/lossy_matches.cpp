// Three-hole online matches over a bad link, with the real binaries: a putt-rooms, and two
// headless putt clients each behind a UDP relay that drops 10 % of the datagrams and delays
// the others by 80 ms give or take 20 ms, each way (all their traffic: the server's stream port
// is off, so ball states cross the relays too). Ann putts every hole, Bob never does (the
// scripts of tests/e2e). A match finishes when both clients end by themselves with both boards
// agreeing on all three holes. Prints a line per match and the count at the end.
//
//   build/release/bench/net/net_lossy_matches [matches] [loss] [delay ms] [jitter ms]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/online_processes.h"
#include "tests/e2e/run_binary.h"

namespace {

using namespace putt::test;

std::vector<std::string> agreedHoles(const std::filesystem::path& log) {
  std::vector<std::string> holes;
  for (int hole = 1; hole <= 3; ++hole)
    for (const std::string& line : readLines(log))
      if (line.rfind("Agreed hole " + std::to_string(hole) + ": ", 0) == 0) holes.push_back(line);
  return holes;
}

}  // namespace

int main(int argc, char** argv) {
  const int matches = argc > 1 ? std::stoi(argv[1]) : 20;
  const double loss = argc > 2 ? std::stod(argv[2]) : 0.10;
  const int delayMs = argc > 3 ? std::stoi(argv[3]) : 80;
  const int jitterMs = argc > 4 ? std::stoi(argv[4]) : 20;
  std::printf("%d three-hole matches, each client behind a relay: %.0f %% loss, %d +- %d ms each way\n", matches,
              loss * 100.0, delayMs, jitterMs);
  int finished = 0;
  for (int match = 1; match <= matches; ++match) {
    const auto started = std::chrono::steady_clock::now();
    const std::filesystem::path dir = freshDir("lossy-match");
    // Ball states over ENet, so that they cross the relays too (the stream port is another port).
    RoomServerProcess server(dir, {"--stream-port", "-1"});
    LossyRelay annLink(server.port(), loss, delayMs, 100u + static_cast<unsigned>(match), jitterMs);
    LossyRelay bobLink(server.port(), loss, delayMs, 200u + static_cast<unsigned>(match), jitterMs);
    seedPlayer(dir / "ann", "Ann", "avatars_2");
    seedPlayer(dir / "bob", "Bob", "avatars_4");
    std::ofstream(dir / "ann.txt") << annScript(3, false);
    std::ofstream(dir / "bob.txt") << BOB_SCRIPT;
    auto args = [&](const std::string& who, const std::string& address) {
      return std::vector<std::string>{"--headless", "--fixed-dt", "0.0166667", "--pace", "4", "--seconds", "900",
                                      "--input", (dir / (who + ".txt")).string(), "--log", (dir / (who + ".log")).string(),
                                      "--data-dir", (dir / who).string(), "--server", address};
    };
    Child ann(puttBinary(), args("ann", annLink.address()), dir / "ann.out");
    const bool annIn = waitForLine(dir / "ann.log", "Joined room", 60.0);
    Child bob(puttBinary(), args("bob", bobLink.address()), dir / "bob.out");
    const bool annDone = annIn && ann.wait(600.0);
    const bool bobDone = bob.wait(120.0);
    const auto annBoard = agreedHoles(dir / "ann.log");
    const auto bobBoard = agreedHoles(dir / "bob.log");
    const bool ok = annDone && bobDone && ann.exitCode() == 0 && bob.exitCode() == 0 && annBoard.size() == 3 &&
                    annBoard == bobBoard;
    finished += ok ? 1 : 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const int waits = countLines(readLines(dir / "ann.log"), "Waiting for Bob to reconnect") +
                      countLines(readLines(dir / "bob.log"), "Waiting for Ann to reconnect");
    std::printf("match %2d: %s in %.0f s; datagrams dropped %ld + %ld of %ld + %ld; reconnect waits %d%s%s\n", match,
                ok ? "finished" : "FAILED", seconds, annLink.dropped(), bobLink.dropped(), annLink.forwarded(),
                bobLink.forwarded(), waits, ok ? "" : "; kept in ", ok ? "" : dir.c_str());
    std::fflush(stdout);
    if (ok) std::filesystem::remove_all(dir);
  }
  std::printf("%d of %d matches finished with both boards agreeing\n", finished, matches);
  return finished == matches ? 0 : 1;
}
