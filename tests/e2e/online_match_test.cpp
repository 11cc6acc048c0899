// Online matches with the real binaries: a `putt-rooms` on a free port and two headless `putt`
// clients that meet in the lobby (input by label) and play holes with the holes' own replays.
// Ann (the first in the lobby, the room's master client, spawn slot 0) putts each hole with
// its replay, then with short putts up to the stroke limit in case the replay misses from the
// match tee; Bob never putts, so his holes end when the waiting count runs out. Every hole
// therefore ends the same way on both clients, and the tests compare what each side saw.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "online_processes.h"
#include "run_binary.h"

namespace putt::test {
namespace {

// Both clients keep one pace (--pace: game seconds per second of the clock). Three-hole
// matches, one over a delaying link, keep close to play; the whole course runs faster. A
// client must keep the pace through its scene loads too: one that loads a hole slower than
// the other plays its first seconds falls behind it in game time, and at twelve times the
// clock a sanitized build on a loaded machine fell a whole hole behind (its board missed that
// hole's results). Sanitized builds run the whole course at half the pace.
const char* const PACE = "4";
#if defined(__SANITIZE_ADDRESS__)
const char* const WHOLE_COURSE_PACE = "6";
#else
const char* const WHOLE_COURSE_PACE = "12";
#endif


struct Match {
  explicit Match(const std::string& stem) : dir(freshDir(stem)), server(dir) {
    seedPlayer(dir / "ann", "Ann", "avatars_2");
    seedPlayer(dir / "bob", "Bob", "avatars_4");
  }

  std::vector<std::string> clientArgs(const std::string& who, const std::string& serverAddress) {
    // Both clients keep one pace, a few times the clock's, so that a hole's timings (the
    // waiting count of each, the master's next-hole load) come in the order they do in play.
    // A bounded run: a client left behind by a test that was stopped ends by itself.
    return {"--headless", "--fixed-dt", "0.0166667", "--pace", pace, "--seconds", std::to_string(gameSeconds), "--input",
            (dir / (who + ".txt")).string(), "--log", (dir / (who + ".log")).string(),
            "--data-dir", (dir / who).string(), "--server", serverAddress};
  }

  // Starts Ann, waits until she holds the room, then starts Bob.
  void start(const std::string& annScript, const std::string& bobScript, const std::string& bobServer = "") {
    std::ofstream(dir / "ann.txt") << annScript;
    std::ofstream(dir / "bob.txt") << bobScript;
    ann = std::make_unique<Child>(puttBinary(), clientArgs("ann", server.address()), dir / "ann.out");
    ASSERT_TRUE(waitForLine(dir / "ann.log", "Joined room", 60.0)) << readText(dir / "ann.out");
    bob = std::make_unique<Child>(puttBinary(), clientArgs("bob", bobServer.empty() ? server.address() : bobServer),
                                  dir / "bob.out");
  }

  std::vector<std::string> log(const std::string& who) { return readLines(dir / (who + ".log")); }
  static std::vector<std::string> matching(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }

  ~Match() {
    ann.reset();
    bob.reset();
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir);
  }

  std::filesystem::path dir;
  int gameSeconds = 900;  // of each client; a three-hole match takes about 200
  std::string pace = PACE;
  RoomServerProcess server;
  std::unique_ptr<Child> ann;
  std::unique_ptr<Child> bob;
};

// Bob plays no stroke; after the last hole he stays on the winner panel after Ann has left it
// (her leave is a line there, not a way home), then leaves it himself.
const char* BOB_WHOLE_COURSE_SCRIPT =
    "0.50 click \"Play online\"\nafter_scene 24\n165.0 click \"Main Menu\"\nafter_scene 1\n1.00 click \"Exit\"\n";

void expectSameHoles(Match& match, int holes) {
  // Each client logs a hole's results when it leaves the hole (the scene after the last hole
  // played is left through the pause menu, and logged too).
  auto firstHoles = [holes](std::vector<std::string> lines) {
    if (lines.size() > static_cast<std::size_t>(holes)) lines.resize(static_cast<std::size_t>(holes));
    return lines;
  };
  const auto annResults = firstHoles(Match::matching(match.log("ann"), "Hole "));
  const auto bobResults = firstHoles(Match::matching(match.log("bob"), "Hole "));
  ASSERT_EQ(annResults.size(), static_cast<std::size_t>(holes)) << readText(match.dir / "ann.log");
  EXPECT_EQ(annResults, bobResults) << "both score boards hold the same results";
  for (int hole = 1; hole <= holes; ++hole) {
    const std::string& line = annResults[static_cast<std::size_t>(hole - 1)];
    SCOPED_TRACE(line);
    EXPECT_EQ(line.rfind("Hole " + std::to_string(hole) + " results: Ann: ", 0), 0u);
    EXPECT_NE(line.find("; Bob: Time Over"), std::string::npos);
    EXPECT_EQ(line.find("Ann: Still Playing"), std::string::npos);
  }
}

TEST(OnlineMatch, TwoClientsMeetInTheLobbyAndPlayThreeHolesWithTheSameResults) {
  Match match("match3");
  ASSERT_TRUE(match.server.ready());
  match.start(annScript(3, false), BOB_SCRIPT);
  ASSERT_FALSE(HasFatalFailure());  // no second client to watch
  ASSERT_TRUE(match.ann->wait(450.0)) << "Ann still playing";
  ASSERT_TRUE(match.bob->wait(60.0)) << "Bob still playing";
  EXPECT_EQ(match.ann->exitCode(), 0) << readText(match.dir / "ann.out");
  EXPECT_EQ(match.bob->exitCode(), 0) << readText(match.dir / "bob.out");

  expectSameHoles(match, 3);
  const auto ann = savedData(match.dir / "ann");
  const auto bob = savedData(match.dir / "bob");
  EXPECT_EQ(ann.at("Mode"), "MultiPlayer");
  for (int scene = 2; scene <= 4; ++scene) {
    const std::string key = "Hole " + std::to_string(scene);
    ASSERT_EQ(ann.count(key), 1u) << key;
    EXPECT_EQ(ann.at(key).find("Time Over"), std::string::npos) << "Ann holed out or reached the limit";
    ASSERT_EQ(bob.count(key), 1u) << key;
    EXPECT_NE(bob.at(key).find("\nTime Over"), std::string::npos) << bob.at(key);
  }
  const auto bobLog = match.log("bob");
  EXPECT_EQ(countLines(bobLog, "Player disconnected, Returning home"), 1) << "Ann's leave sent Bob home";
  EXPECT_EQ(countLines(match.log("ann"), "IDs Assign"), 1);
}

// The whole course: 23 holes of about 36 s of game time each, then the winner panel, at 12
// times the clock's pace (about a minute and a half of wall time; three in a sanitized build).
TEST(OnlineMatch, TheWholeCourseEndsWithTheSameWinnerOnBothSides) {
  Match match("match23");
  match.gameSeconds = 1500;
  match.pace = WHOLE_COURSE_PACE;
  ASSERT_TRUE(match.server.ready());
  match.start(annScript(23, true), BOB_WHOLE_COURSE_SCRIPT);
  ASSERT_FALSE(HasFatalFailure());  // no second client to watch
  ASSERT_TRUE(match.ann->wait(480.0)) << "Ann still playing";
  ASSERT_TRUE(match.bob->wait(60.0)) << "Bob still playing";
  EXPECT_EQ(match.ann->exitCode(), 0);
  EXPECT_EQ(match.bob->exitCode(), 0);
  expectSameHoles(match, 23);
  const auto annWinner = Match::matching(match.log("ann"), "Winner: ");
  const auto bobWinner = Match::matching(match.log("bob"), "Winner: ");
  ASSERT_EQ(annWinner.size(), 1u);
  EXPECT_EQ(annWinner, bobWinner);
  EXPECT_EQ(annWinner[0].rfind("Winner: Ann WINS / / Ann Score = ", 0), 0u) << annWinner[0];
  EXPECT_NE(annWinner[0].find(" / Bob Score = 0"), std::string::npos) << annWinner[0];
  const auto bobLog = match.log("bob");
  EXPECT_EQ(countLines(bobLog, "Ann left the match"), 1) << "a line under Bob's result";
  EXPECT_EQ(countLines(bobLog, "Player disconnected, Returning home"), 0) << "no way home over the result";
}

TEST(OnlineMatch, AClientKilledMidHoleSendsTheOtherHomeWithAMessage) {
  Match match("matchkill");
  ASSERT_TRUE(match.server.ready());
  // Nobody putts: the first hole only ends by the leave.
  match.start("0.50 click \"Play online\"\nafter_scene 1\n1.00 click \"Exit\"\n",
              "0.50 click \"Play online\"\n");
  ASSERT_FALSE(HasFatalFailure());  // no second client to watch
  ASSERT_TRUE(waitForLine(match.dir / "bob.log", "IDs Assign", 40.0)) << readText(match.dir / "bob.log");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  match.bob->kill(SIGKILL);
  ASSERT_TRUE(match.bob->wait(5.0));
  // The server notices the silence after its drop timeout; then Ann has 5 s of game time.
  ASSERT_TRUE(match.ann->wait(90.0)) << "Ann did not get back to the menu";
  EXPECT_EQ(match.ann->exitCode(), 0) << "Ann quit from the main menu";
  const auto annLog = match.log("ann");
  EXPECT_EQ(countLines(annLog, "Player disconnected, Returning home"), 1) << readText(match.dir / "ann.log");
}

TEST(OnlineMatch, ThreeHolesOverALossyDelayedLinkEndAlikeOnBothClients) {
  Match match("matchlossy");
  ASSERT_TRUE(match.server.ready());
  LossyRelay relay(match.server.port(), 0.10, 50, 7);
  ASSERT_TRUE(relay.ready());
  match.start(annScript(3, false), BOB_SCRIPT, relay.address());
  ASSERT_FALSE(HasFatalFailure());  // no second client to watch
  ASSERT_TRUE(match.ann->wait(450.0)) << "Ann still playing";
  ASSERT_TRUE(match.bob->wait(60.0)) << "Bob still playing";
  EXPECT_EQ(match.ann->exitCode(), 0);
  EXPECT_EQ(match.bob->exitCode(), 0);
  expectSameHoles(match, 3);
  EXPECT_GT(relay.dropped(), 0) << "the link did lose datagrams";
}

// Bob on the game's WebSocket transport (what a browser speaks), Ann on ENet and the stream
// port: one lobby, one room, one board.
TEST(OnlineMatch, APlayerOnWebSocketAndOneOnEnetFinishAHoleAlike) {
  Match match("matchws");
  ASSERT_TRUE(match.server.ready());
  match.start(annScript(1, false), BOB_SCRIPT, match.server.webSocketAddress());
  ASSERT_FALSE(HasFatalFailure());  // no second client to watch
  ASSERT_TRUE(match.ann->wait(300.0)) << "Ann still playing";
  ASSERT_TRUE(match.bob->wait(60.0)) << "Bob still playing";
  EXPECT_EQ(match.ann->exitCode(), 0) << readText(match.dir / "ann.out");
  EXPECT_EQ(match.bob->exitCode(), 0) << readText(match.dir / "bob.out");
  expectSameHoles(match, 1);
  EXPECT_EQ(countLines(match.log("bob"), "Player disconnected, Returning home"), 1) << "Ann's leave reached Bob";
}

// A test process that is killed takes its servers and clients with it.
// Bob's link is cut for 10 s of the clock in the second hole (at this pace the match moves on
// by more than a hole meanwhile): Ann sees him away and plays on, Bob's client wins the link
// back by itself and follows the room, and both boards end with the same results.
TEST(OnlineMatch, ALinkCutForTenSecondsMidHoleComesBackAndBothBoardsAgree) {
  Match match("matchcut");
  ASSERT_TRUE(match.server.ready());
  LossyRelay relay(match.server.port(), 0.0, 5, 3);
  ASSERT_TRUE(relay.ready());
  match.start(annScript(3, false), BOB_SCRIPT, relay.address());
  ASSERT_FALSE(HasFatalFailure());  // no second client to watch
  ASSERT_TRUE(waitForLine(match.dir / "bob.log", "Hole 1 results", 120.0)) << readText(match.dir / "bob.log");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  relay.setCut(true);
  std::this_thread::sleep_for(std::chrono::seconds(10));
  relay.setCut(false);
  ASSERT_TRUE(match.ann->wait(450.0)) << "Ann still playing";
  ASSERT_TRUE(match.bob->wait(60.0)) << "Bob still playing";
  EXPECT_EQ(match.ann->exitCode(), 0);
  EXPECT_EQ(match.bob->exitCode(), 0);
  const auto annLog = match.log("ann");
  const auto bobLog = match.log("bob");
  EXPECT_GE(countLines(annLog, "Waiting for Bob to reconnect"), 1) << "in each hole the wait spans";
  EXPECT_EQ(countLines(bobLog, "Connection lost, reconnecting"), 1) << readText(match.dir / "bob.log");
  EXPECT_EQ(countLines(bobLog, "Reconnected"), 1);
  auto agreed = [](const std::vector<std::string>& lines) {
    std::vector<std::string> holes;
    for (int hole = 1; hole <= 3; ++hole)
      for (const std::string& line : lines)
        if (line.rfind("Agreed hole " + std::to_string(hole) + ": ", 0) == 0) holes.push_back(line);
    return holes;
  };
  const auto annBoard = agreed(annLog);
  ASSERT_EQ(annBoard.size(), 3u) << readText(match.dir / "ann.log");
  EXPECT_EQ(annBoard, agreed(bobLog)) << "both boards hold the same results";
  for (const std::string& line : annBoard) EXPECT_NE(line.find("; Bob: Time Over"), std::string::npos) << line;
}

TEST(OnlineProcesses, AChildDiesWithTheTestProcessThatStartedIt) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t tester = fork();
  ASSERT_GE(tester, 0);
  if (tester == 0) {
    Child sleeper("/bin/sleep", {"60"}, "/dev/null");
    const pid_t pid = sleeper.pid();
    if (write(pipeEnds[1], &pid, sizeof pid) != static_cast<ssize_t>(sizeof pid)) _exit(1);
    pause();
    _exit(0);
  }
  close(pipeEnds[1]);
  pid_t sleeper = 0;
  ASSERT_EQ(read(pipeEnds[0], &sleeper, sizeof sleeper), static_cast<ssize_t>(sizeof sleeper));
  close(pipeEnds[0]);
  ASSERT_GT(sleeper, 0);
  EXPECT_EQ(::kill(sleeper, 0), 0) << "running while its parent lives";
  ::kill(tester, SIGKILL);
  waitpid(tester, nullptr, 0);
  // Dead: no such process, or a zombie left for whoever adopted it to reap.
  auto dead = [sleeper] {
    std::ifstream stat("/proc/" + std::to_string(sleeper) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
  };
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = dead();
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "the child outlived its test process";
}

}  // namespace
}  // namespace putt::test
