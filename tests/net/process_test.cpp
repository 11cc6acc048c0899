// Tests with real processes: a killed client is noticed as a leave, and the putt-rooms binary
// listens, reports its status on SIGUSR1 and shuts down cleanly on SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "net_test_support.h"

extern char** environ;

using nettest::NetTest;
using nettest::TestClient;

namespace {

// A child process whose stdout (and stderr) is read through a pipe, without blocking.
class Child {
 public:
  explicit Child(std::vector<std::string> argv) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ), 0) << argv[0];
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    m_fd = fds[0];
    fcntl(m_fd, F_SETFL, O_NONBLOCK);
  }
  ~Child() {
    if (m_pid > 0 && !m_reaped) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_fd >= 0) close(m_fd);
  }
  const std::string& output() {
    char buffer[4096];
    ssize_t n;
    while ((n = read(m_fd, buffer, sizeof buffer)) > 0) m_output.append(buffer, static_cast<std::size_t>(n));
    return m_output;
  }
  void signal(int sig) { kill(m_pid, sig); }
  // Waits for the exit; returns the exit status, or -1 on a signal or after `seconds`.
  int wait(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }

 private:
  pid_t m_pid = -1;
  int m_fd = -1;
  bool m_reaped = false;
  std::string m_output;
};

}  // namespace

TEST_F(NetTest, AKilledClientIsNoticedAsALeave) {
  TestClient& a = inRoom("Ann", "r");
  Child peer({std::string(PUTT_BINARY_DIR) + "/tests/net/net_test_peer", address(), "r"});
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("playerEntered 2"); }, 5.0)) << peer.output();
  peer.signal(SIGKILL);
  const auto killedAt = std::chrono::steady_clock::now();
  // The test server drops a silent peer after 1 s; allow for ENet's resend schedule.
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("playerLeft 2"); }, 5.0));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - killedAt).count();
  EXPECT_LT(seconds, 4.0);
  EXPECT_EQ(a->room()->players.size(), 1u);
}

TEST_F(NetTest, TheServerBinaryReportsStatusAndShutsDownCleanly) {
  Child server({std::string(PUTT_BINARY_DIR) + "/apps/putt-rooms/putt-rooms", "--listen", "127.0.0.1:0",
                "--max-room-players", "2"});
  std::smatch match;
  const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
  ASSERT_TRUE(pumpUntil([&] { return std::regex_search(server.output(), match, listening); }, 5.0)) << server.output();
  const std::string port = match[1];
  const std::string where = "127.0.0.1:" + port;

  TestClient& a = newClient();
  a->setNickname("Ann");
  a->connect(where, "v1.0");
  ASSERT_TRUE(pumpUntil([&] { return a->isConnected(); }));
  a->createRoom("Ann", {0, true, true});
  ASSERT_TRUE(pumpUntil([&] { return a->inRoom(); }));
  EXPECT_EQ(a->room()->maxPlayers, 2) << "limit 0 takes the server's --max-room-players";
  TestClient& b = newClient();
  b->connect(where, "v1.0");
  ASSERT_TRUE(pumpUntil([&] { return b->isConnected(); }));
  b->joinRandomRoom();
  ASSERT_TRUE(pumpUntil([&] { return b->inRoom(); }));

  server.signal(SIGUSR1);
  ASSERT_TRUE(pumpUntil([&] { return server.output().find("rooms 1 players 2") != std::string::npos; }, 3.0))
      << server.output();
  server.signal(SIGTERM);
  ASSERT_TRUE(pumpUntil([&] {
    return a.recorder.has("disconnected server shutdown") && b.recorder.has("disconnected server shutdown");
  }));
  EXPECT_EQ(server.wait(5.0), 0);
  EXPECT_NE(server.output().find("stopped"), std::string::npos);
}

TEST(NetProcess, TheServerBinaryRefusesABadListenAddress) {
  Child server({std::string(PUTT_BINARY_DIR) + "/apps/putt-rooms/putt-rooms", "--listen", "nowhere"});
  EXPECT_EQ(server.wait(5.0), 2);
  EXPECT_NE(server.output().find("HOST:PORT"), std::string::npos);
}
