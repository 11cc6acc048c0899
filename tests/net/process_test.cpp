// Tests with real processes: a killed client is noticed as a leave, and the putt-rooms binary
// listens, reports its status on SIGUSR1, reopens its log on SIGHUP and shuts down cleanly on
// SIGTERM and every other signal that would end it.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <civetweb.h>
#include <gmock/gmock.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>

#include "net_test_support.h"

extern char** environ;

using nettest::NetTest;
using nettest::TestClient;

namespace {

// A child process whose stdout (and stderr) is read through a pipe, without blocking.
class Child {
 public:
  // Takes argv by value because posix_spawn wants mutable char pointers: they point into these
  // strings, which live until the call is over. args[0] must be a path, as posix_spawn does not
  // search PATH.
  explicit Child(std::vector<std::string> argv) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both output streams go into the one pipe, so a test finds a message in output() whichever
    // stream it was written to.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ), 0) << argv[0];
    posix_spawn_file_actions_destroy(&actions);
    // The parent only reads. Kept open here, the write end would leak and the pipe could never
    // report its end after the child exits.
    close(fds[1]);
    m_fd = fds[0];
    // With nothing waiting, read() now returns -1 instead of blocking. That ends the loop in
    // output(), so pump conditions can call it without holding up the clients.
    fcntl(m_fd, F_SETFL, O_NONBLOCK);
  }
  ~Child() {
    // Once wait() has reaped the child, its pid may belong to another process, so it must not be
    // signalled again. A child that outlived its test is killed and reaped here.
    if (m_pid > 0 && !m_reaped) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_fd >= 0) close(m_fd);
  }
  // Returns all the text so far, not just the new part. A later call may reallocate the string,
  // and an smatch holds iterators into it, so copy the groups out before calling this again.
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
      // WNOHANG gives 0 while the child still runs, hence the polling. After a timeout the child
      // stays unreaped and the destructor deals with it. No client is serviced during the wait.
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
  // The peer only asks to join "r", so Ann has to have made the room before it starts. She is
  // player 1, which makes the peer player 2.
  Child peer({std::string(PUTT_BINARY_DIR) + "/tests/net/net_test_peer", address(), "r"});
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("playerEntered 2"); }, 5.0)) << peer.output();
  peer.signal(SIGKILL);
  const auto killedAt = std::chrono::steady_clock::now();
  // The test server drops a silent peer after 1 s (allow for ENet's resend schedule), keeps
  // its seat for 1 s more in case it comes back, then lets it go (checked once a second).
  ASSERT_TRUE(pumpUntil([&] {
    // Looked up afresh on each pass, since the player may be gone from the room. The default 0.0
    // makes a missing "away" property read as not away.
    const net::Player* peerPlayer = a->player(2);
    return peerPlayer && net::get<double>(peerPlayer->properties, "away", 0.0) > 0.0;
  }, 5.0)) << "first seen away";
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("playerLeft 2"); }, 7.0));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - killedAt).count();
  // The delays above add up to about 3 s; the rest of the limit is room for ENet's resends. The
  // pump before waits longer than needed, so a leave that is a little late fails here with its
  // time known.
  EXPECT_LT(seconds, 6.0);
  EXPECT_EQ(a->room()->players.size(), 1u);
}

TEST_F(NetTest, TheServerBinaryReportsStatusAndShutsDownCleanly) {
  // Port 0 again, so the port in use has to be read from the "listening on" line before a client
  // can connect.
  Child server({std::string(PUTT_BINARY_DIR) + "/apps/putt-rooms/putt-rooms", "--listen", "127.0.0.1:0",
                "--max-room-players", "2"});
  std::smatch match;
  const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
  ASSERT_TRUE(pumpUntil([&] { return std::regex_search(server.output(), match, listening); }, 5.0)) << server.output();
  // Copied out now, as the match points into the child's output, which grows with the next
  // output() call.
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
  // Ann's room is the only one on this server, so a random join has to end there. That is what
  // makes the status below exactly one room with two players.
  b->joinRandomRoom();
  ASSERT_TRUE(pumpUntil([&] { return b->inRoom(); }));

  server.signal(SIGUSR1);
  ASSERT_TRUE(pumpUntil([&] { return server.output().find("rooms 1 players 2") != std::string::npos; }, 3.0))
      << server.output();
  server.signal(SIGTERM);
  // The clients must be serviced while the server goes down, or they would not receive its
  // farewell. Child::wait() services nobody, so it comes after this.
  ASSERT_TRUE(pumpUntil([&] {
    return a.recorder.has("disconnected server shutdown") && b.recorder.has("disconnected server shutdown");
  }));
  EXPECT_EQ(server.wait(5.0), 0);
  // What the child wrote before exiting stays in the pipe, so it can still be read after the exit.
  EXPECT_NE(server.output().find("stopped"), std::string::npos);
}

// The address a putt-rooms started on a free port says it listens on; empty when it says none.
std::string listenAddress(Child& server) {
  std::smatch match;
  const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // A loop of its own, because a free function has no fixture to pump. It services no client while
  // it waits.
  while (std::chrono::steady_clock::now() < until) {
    if (std::regex_search(server.output(), match, listening)) return "127.0.0.1:" + match[1].str();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return {};
}

TEST_F(NetTest, EverySignalThatWouldEndTheServerShutsItDownTellingThePlayers) {
  // The default action of each of these ends a process, so exit status 0 below shows that the
  // server handled the signal; dying of it would give -1. Every round has a server and a client of
  // its own, so an earlier farewell cannot satisfy a later check.
  for (const int sig : {SIGINT, SIGQUIT, SIGUSR2, SIGXCPU}) {
    Child server({std::string(PUTT_BINARY_DIR) + "/apps/putt-rooms/putt-rooms", "--listen", "127.0.0.1:0"});
    const std::string where = listenAddress(server);
    ASSERT_FALSE(where.empty()) << server.output();
    TestClient& a = newClient();
    a->connect(where, "v1.0");
    ASSERT_TRUE(pumpUntil([&] { return a->isConnected(); }));
    server.signal(sig);
    EXPECT_TRUE(pumpUntil([&] { return a.recorder.has("disconnected server shutdown"); }, 2.0)) << sigabbrev_np(sig);
    EXPECT_EQ(server.wait(5.0), 0) << sigabbrev_np(sig) << ": " << server.output();
    // sigabbrev_np() leaves out the prefix: for SIGINT it gives "INT", so the line looked for is
    // "SIGINT: shutting down".
    EXPECT_THAT(server.output(), ::testing::HasSubstr(std::string("SIG") + sigabbrev_np(sig) + ": shutting down"));
  }
}

TEST_F(NetTest, SighupReopensTheLogFileAfterARotationAndTheServerGoesOn) {
  const std::string dir = ::testing::TempDir();
  // The pid keeps runs side by side apart, and removing both files first keeps leftovers of an
  // earlier run out of the checks.
  const std::string log = dir + "/putt-rooms-hup-" + std::to_string(getpid()) + ".log";
  std::remove(log.c_str());
  std::remove((log + ".1").c_str());
  Child server({std::string(PUTT_BINARY_DIR) + "/apps/putt-rooms/putt-rooms", "--listen", "127.0.0.1:0", "--log", log});
  const std::string where = listenAddress(server);
  ASSERT_FALSE(where.empty()) << server.output();
  // A rename does not touch the server's open descriptor: it goes on writing to the same file
  // under its new name until SIGHUP makes it open the old path again.
  ASSERT_EQ(std::rename(log.c_str(), (log + ".1").c_str()), 0);
  server.signal(SIGHUP);
  ASSERT_TRUE(pumpUntil([&] { return server.output().find("log file reopened") != std::string::npos; }, 3.0))
      << server.output();
  TestClient& a = newClient();
  a->connect(where, "v1.0");
  ASSERT_TRUE(pumpUntil([&] { return a->isConnected(); })) << "still serving";
  server.signal(SIGTERM);
  // The files are read only after the exit, when the server can write no more to them.
  EXPECT_EQ(server.wait(5.0), 0) << server.output();

  // A missing file reads as an empty string, so the checks below fail with a message instead of
  // throwing.
  auto read = [](const std::string& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )";
  EXPECT_TRUE(std::regex_search(read(log + ".1"), std::regex("(^|\n)" + stamp + "putt-rooms: listening on")))
      << read(log + ".1");
  // Here the reopening must be the very first line, which shows that the new file started empty.
  // The check of the rotated file also accepts a line start further down, as other lines may come
  // before the listening one.
  EXPECT_TRUE(std::regex_search(read(log), std::regex("^" + stamp + "putt-rooms: SIGHUP: log file reopened\n")))
      << read(log);
  EXPECT_THAT(read(log), ::testing::HasSubstr("SIGTERM: shutting down"));
  std::remove(log.c_str());
  std::remove((log + ".1").c_str());
}

// Each case must end by itself with status 2 and name its reason. The name ending in .invalid is
// reserved never to resolve, so that case does not depend on the network.
TEST(NetProcess, TheServerBinaryRefusesABadListenAddressSayingWhy) {
  const struct {
    const char* listen;
    const char* reason;
  } cases[] = {{"nowhere", "HOST:PORT"},
               {"127.0.0.1:70000", "port from 0 to 65535"},
               {"[::1]:5055", "IPv4 only"},
               {"::1:5055", "IPv4 only"},
               {"no-such-host.invalid:5055", "cannot find an IPv4 address for the host \"no-such-host.invalid\""}};
  for (const auto& c : cases) {
    Child server({std::string(PUTT_BINARY_DIR) + "/apps/putt-rooms/putt-rooms", "--listen", c.listen});
    EXPECT_EQ(server.wait(5.0), 2) << c.listen;
    EXPECT_THAT(server.output(), ::testing::HasSubstr(c.reason)) << c.listen;
  }
  // Options the parser refuses are usage errors as well.
  for (const char* bad : {"--no-such-option", "--workers=0"}) {
    Child server({std::string(PUTT_BINARY_DIR) + "/apps/putt-rooms/putt-rooms", bad});
    EXPECT_EQ(server.wait(5.0), 2) << bad;
    // The first nine characters are "--no-such" and "--workers": the message has to name the
    // option, but need not repeat its value or its full spelling.
    EXPECT_THAT(server.output(), ::testing::HasSubstr(std::string(bad).substr(0, 9))) << bad;
  }
}

TEST_F(NetTest, TheServerBinaryListensOnAHostName) {
  Child server({std::string(PUTT_BINARY_DIR) + "/apps/putt-rooms/putt-rooms", "--listen", "localhost:0"});
  const std::string where = listenAddress(server);
  ASSERT_FALSE(where.empty()) << server.output();
  TestClient& a = newClient();
  a->connect(where, "v1.0");
  EXPECT_TRUE(pumpUntil([&] { return a->isConnected(); }));
  server.signal(SIGTERM);
  EXPECT_EQ(server.wait(5.0), 0) << server.output();
}

// GET http://127.0.0.1:PORT/PATH with civetweb's client; the status and the body.
std::pair<int, std::string> httpGet(int port, const std::string& path) {
  struct Library {
    Library() { mg_init_library(0); }
    ~Library() { mg_exit_library(); }
  };
  // A function's static is built once, on the first call, and destroyed at program exit, so all
  // requests share one initialisation of civetweb.
  static Library library;
  char error[256] = {};
  const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  // The request goes through "%s" because this argument is a printf format; a percent sign in the
  // path would otherwise be taken as a conversion.
  mg_connection* connection = mg_download("127.0.0.1", port, 0, error, sizeof error, "%s", request.c_str());
  // Status 0 is no HTTP status, so it marks a failed request, and the error text takes the body's
  // place in the test's message.
  if (connection == nullptr) return {0, error};
  const int status = mg_get_response_info(connection)->status_code;
  std::string body;
  char buffer[4096];
  for (int got; (got = mg_read(connection, buffer, sizeof buffer)) > 0;) body.append(buffer, static_cast<std::size_t>(got));
  mg_close_connection(connection);
  return {status, body};
}

TEST_F(NetTest, TheServerBinaryServesItsFiguresForPrometheus) {
  Child server({std::string(PUTT_BINARY_DIR) + "/apps/putt-rooms/putt-rooms", "--listen", "127.0.0.1:0",
                "--metrics", "127.0.0.1:0"});
  std::smatch listen, metrics;
  const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
  const std::regex serving("metrics on http://127\\.0\\.0\\.1:([0-9]+)/metrics");
  ASSERT_TRUE(pumpUntil([&] {
    // One output() call serves both searches, since a second could move the text that the first
    // match points into. Both groups are copied out right after the pump.
    const std::string& out = server.output();
    return std::regex_search(out, listen, listening) && std::regex_search(out, metrics, serving);
  }, 5.0)) << server.output();
  const std::string where = "127.0.0.1:" + listen[1].str();
  const int metricsPort = std::stoi(metrics[1].str());

  TestClient& a = newClient();
  a->setNickname("Ann");
  a->connect(where, "v1.0");
  ASSERT_TRUE(pumpUntil([&] { return a->isConnected(); }));
  a->createRoom("Ann", {2, true, true});
  ASSERT_TRUE(pumpUntil([&] { return a->inRoom(); }));
  TestClient& b = newClient();
  b->connect(where, "v1.0");
  ASSERT_TRUE(pumpUntil([&] { return b->isConnected(); }));
  b->joinRandomRoom();
  // Waiting for Ann's event as well lets the join run its full course before the scrape, so the
  // received and timed counts can be compared.
  ASSERT_TRUE(pumpUntil([&] { return b->inRoom() && a.recorder.has("playerEntered 2"); }));

  auto [status, body] = httpGet(metricsPort, "/metrics");
  ASSERT_EQ(status, 200) << body;
  // The newline in front ties the name to the start of a line, and the one behind keeps a value of
  // 1 from matching 10.
  EXPECT_THAT(body, ::testing::HasSubstr("\nputt_rooms_rooms 1\n"));
  EXPECT_THAT(body, ::testing::HasSubstr("\nputt_rooms_players 2\n"));
  EXPECT_THAT(body, ::testing::HasSubstr("# TYPE putt_rooms_relay_latency_seconds histogram\n"));
  // The process's own series, as every exporter names them, and the build's version.
  std::smatch resident, started;
  ASSERT_TRUE(std::regex_search(body, resident, std::regex("\nprocess_resident_memory_bytes ([0-9.e+]+)\n"))) << body;
  // The value has to be in bytes: a process of 5 MB reported in kilobytes would give about 5000
  // and fail.
  EXPECT_GT(std::stod(resident[1].str()), 1e6);
  ASSERT_TRUE(std::regex_search(body, started, std::regex("\nprocess_start_time_seconds ([0-9.e+]+)\n"))) << body;
  // The start time must be in seconds of the Unix epoch; a time since boot would be far outside
  // the 60 s allowed.
  EXPECT_NEAR(std::stod(started[1].str()), static_cast<double>(std::time(nullptr)), 60.0);
  for (const char* name : {"process_cpu_seconds_total", "process_open_fds", "process_max_fds", "process_virtual_memory_bytes"})
    EXPECT_THAT(body, ::testing::HasSubstr(std::string("\n") + name + " ")) << name;
  EXPECT_TRUE(std::regex_search(body, std::regex("\nputt_rooms_build_info\\{version=\"[0-9]+\\.[0-9]+\\.[0-9]+\"\\} 1\n")))
      << body;
  // Every message the two players sent so far was relayed and timed.
  std::smatch in, timed;
  ASSERT_TRUE(std::regex_search(body, in, std::regex("\nputt_rooms_messages_received_total ([0-9]+)\n")));
  ASSERT_TRUE(std::regex_search(body, timed, std::regex("\nputt_rooms_relay_latency_seconds_count ([0-9]+)\n")));
  // Four is the least there can be: each of the two clients greets the server and asks for a room.
  EXPECT_GE(std::stoi(in[1].str()), 4);
  EXPECT_EQ(timed[1].str(), in[1].str());

  // The second player leaves: the next scrape says so. Nothing but /metrics is served.
  b->disconnect();
  // Once Ann has been told, the server has let the player go, so the next scrape can be held to
  // the new count.
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("playerLeft 2"); }));
  EXPECT_THAT(httpGet(metricsPort, "/metrics").second, ::testing::HasSubstr("\nputt_rooms_players 1\n"));
  EXPECT_EQ(httpGet(metricsPort, "/").first, 404);
  EXPECT_EQ(httpGet(metricsPort, "/metrics/../etc/passwd").first, 404);

  server.signal(SIGTERM);
  EXPECT_EQ(server.wait(5.0), 0) << server.output();
}

TEST(NetProcess, TheServerBinaryRefusesABadMetricsAddress) {
  for (const char* bad : {"nowhere", "[::1]:9100", "no-such-host.invalid:9100"}) {
    // The listen address is good in every case, so only the metrics address can be what stops the
    // server.
    Child server({std::string(PUTT_BINARY_DIR) + "/apps/putt-rooms/putt-rooms", "--listen", "127.0.0.1:0", "--metrics", bad});
    EXPECT_NE(server.wait(5.0), 0) << bad;
    EXPECT_NE(server.output().find("--metrics"), std::string::npos) << server.output();
  }
}

namespace {

// Returns a blocking socket that the caller must close, or -1. Close-on-exec keeps it out of any
// child spawned later.
int connectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<std::uint16_t>(port));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// GET PATH over a plain socket, giving up after `seconds`: the status (0 when no answer came
// in time) and the whole answer.
std::pair<int, std::string> getWithin(int port, const std::string& path, double seconds) {
  const int fd = connectTo(port);
  if (fd < 0) return {0, "cannot connect"};
  const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
  (void)send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  char buffer[4096];
  for (;;) {
    // Worked out anew each round, so the limit covers the whole answer: a server sending one byte
    // at a time cannot stretch it.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    // The remaining time is tested first because a negative timeout would make poll() wait without
    // end. The cast drops fractions, so less than 1 ms left counts as over.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      close(fd);
      return {0, "no answer within the time: " + answer};
    }
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    // The answer's length is not parsed: it ends when the server closes the connection. An error
    // ends it too, and what has arrived by then is still examined.
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  std::smatch status;
  if (!std::regex_search(answer, status, std::regex("^HTTP/1\\.[01] ([0-9]{3})"))) return {0, answer};
  return {std::stoi(status[1].str()), answer};
}

}  // namespace

TEST(NetProcess, AScrapeIsAnsweredWhileSlowAndIdleConnectionsHangOn) {
  Child server({std::string(PUTT_BINARY_DIR) + "/apps/putt-rooms/putt-rooms", "--listen", "127.0.0.1:0", "--metrics",
                "127.0.0.1:0"});
  std::smatch metrics;
  const std::regex serving("metrics on http://127\\.0\\.0\\.1:([0-9]+)/metrics");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // A failed search leaves the match empty, which is how the assertion after the loop tells a
  // timeout from success.
  while (!std::regex_search(server.output(), metrics, serving) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(metrics.empty()) << server.output();
  const int port = std::stoi(metrics[1].str());
  // More idle connections than the endpoint keeps, and clients that trickle a request byte by
  // byte and never finish it.
  std::vector<int> hanging;
  for (int i = 0; i < 600; ++i)
    if (const int fd = connectTo(port); fd >= 0) hanging.push_back(fd);
  std::vector<int> slow;
  for (int i = 0; i < 50; ++i)
    if (const int fd = connectTo(port); fd >= 0) slow.push_back(fd);
  // The header has no line end and no blank line follows, so the request stays incomplete however
  // many bytes are added.
  const std::string start = "GET /metrics HTTP/1.0\r\nX-Slow: ";
  // The outer loop runs over the bytes, so all the slow clients advance together and are half done
  // at the same time. MSG_NOSIGNAL matters because the server may have closed some: a plain send
  // could then end the test with SIGPIPE.
  for (std::size_t k = 0; k < start.size(); ++k)
    for (const int fd : slow) (void)send(fd, &start[k], 1, MSG_NOSIGNAL);
  // Each scrape is answered, one after the other, while they all hang on.
  for (int scrape = 0; scrape < 3; ++scrape) {
    // Another byte of the unfinished header value keeps these connections active just before each
    // scrape.
    for (const int fd : slow) (void)send(fd, "x", 1, MSG_NOSIGNAL);
    auto [status, body] = getWithin(port, "/metrics", 5.0);
    EXPECT_EQ(status, 200) << "scrape " << scrape << ": " << body;
    EXPECT_THAT(body, ::testing::HasSubstr("\nputt_rooms_players 0\n"));
  }
  for (const int fd : hanging) close(fd);
  for (const int fd : slow) close(fd);
}
