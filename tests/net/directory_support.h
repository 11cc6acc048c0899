// Test support for rooms over several processes: a redis-server of the test's own (free port,
// nothing written to disk), putt-rooms processes sharing it, and a look into its contents.
#pragma once

#include <fcntl.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <regex>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace nettest {

// A child process whose stdout and stderr are read through a pipe, without blocking.
class Process {
 public:
  explicit Process(std::vector<std::string> argv) {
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
    const int spawned = posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ);
    EXPECT_EQ(spawned, 0) << "cannot start " << argv[0];
    if (spawned != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    m_fd = fds[0];
    fcntl(m_fd, F_SETFL, O_NONBLOCK);
  }
  ~Process() {
    if (m_pid > 0 && !m_reaped) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_fd >= 0) close(m_fd);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  const std::string& output() {
    char buffer[4096];
    ssize_t n;
    while ((n = read(m_fd, buffer, sizeof buffer)) > 0) m_output.append(buffer, static_cast<std::size_t>(n));
    return m_output;
  }
  void signal(int sig) {
    if (m_pid > 0) kill(m_pid, sig);
  }
  pid_t pid() const { return m_pid; }
  bool alive() {
    if (m_pid <= 0 || m_reaped) return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_reaped = true;
      return false;
    }
    return true;
  }
  // Sends `sig` and waits for the end (killing it after `seconds`).
  void stop(int sig = SIGTERM, double seconds = 5.0) {
    signal(sig);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (alive() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (alive()) signal(SIGKILL);
    if (!m_reaped && m_pid > 0) waitpid(m_pid, nullptr, 0);
    m_reaped = true;
  }

 private:
  pid_t m_pid = -1;
  int m_fd = -1;
  bool m_reaped = false;
  std::string m_output;
};

// A TCP port nobody listens on right now (the OS picks it).
inline std::uint16_t freeTcpPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t length = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
  close(fd);
  return ntohs(addr.sin_port);
}

// A connection to the test's redis-server, for looking at what the processes wrote.
class RedisView {
 public:
  explicit RedisView(std::uint16_t port, const std::string& password = {}) {
    timeval timeout{1, 0};
    m_context = redisConnectWithTimeout("127.0.0.1", port, timeout);
    if (m_context != nullptr) redisSetTimeout(m_context, timeout);
    if (ok() && !password.empty()) command({"AUTH", password});
  }
  // Any command, for tests that write into the directory as someone else would; the reply as
  // text (an integer in decimal, nil as "(nil)", an error as its message).
  std::string command(const std::vector<std::string>& args) {
    if (!ok()) return "(no connection)";
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const auto& a : args) {
      argv.push_back(a.data());
      lengths.push_back(a.size());
    }
    auto* reply = static_cast<redisReply*>(redisCommandArgv(m_context, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    if (reply == nullptr) return "(no reply)";
    std::string text = reply->type == REDIS_REPLY_INTEGER ? std::to_string(reply->integer)
                       : reply->type == REDIS_REPLY_NIL   ? "(nil)"
                       : reply->str != nullptr            ? std::string(reply->str, reply->len)
                                                          : "(array of " + std::to_string(reply->elements) + ")";
    freeReplyObject(reply);
    return text;
  }
  ~RedisView() {
    if (m_context != nullptr) redisFree(m_context);
  }
  RedisView(const RedisView&) = delete;
  RedisView& operator=(const RedisView&) = delete;
  bool ok() const { return m_context != nullptr && m_context->err == 0; }

  // The process id of the redis-server answering (0 when none answers), so that a test knows
  // the server on its port is the one it started.
  long serverPid() {
    if (!ok()) return 0;
    auto* info = static_cast<redisReply*>(redisCommand(m_context, "INFO server"));
    long pid = 0;
    if (info != nullptr && info->type == REDIS_REPLY_STRING) {
      const std::string text(info->str, info->len);
      const auto at = text.find("process_id:");
      if (at != std::string::npos) pid = std::strtol(text.c_str() + at + 11, nullptr, 10);
    }
    if (info != nullptr) freeReplyObject(info);
    return pid;
  }

  // Whether the process at `address` is registered (its registration has not lapsed).
  bool registered(const std::string& address) {
    if (!ok()) return false;
    const std::string key = "{putt}:server:" + address;
    auto* reply = static_cast<redisReply*>(redisCommand(m_context, "EXISTS %b", key.data(), key.size()));
    const bool yes = reply != nullptr && reply->type == REDIS_REPLY_INTEGER && reply->integer == 1;
    if (reply != nullptr) freeReplyObject(reply);
    return yes;
  }

  // Every room in the directory: "<game version>\n<name>" -> the address of its process. A
  // failed read is a test failure, not a shorter list.
  std::map<std::string, std::string> rooms() {
    std::map<std::string, std::string> result;
    if (!ok()) {
      ADD_FAILURE() << "no connection to the test's redis-server: " << (m_context ? m_context->errstr : "none");
      return result;
    }
    auto* keys = static_cast<redisReply*>(redisCommand(m_context, "KEYS {putt}:room:*"));
    if (keys == nullptr || keys->type != REDIS_REPLY_ARRAY) {
      ADD_FAILURE() << "KEYS failed on the test's redis-server: " << m_context->errstr;
      if (keys != nullptr) freeReplyObject(keys);
      return result;
    }
    for (std::size_t k = 0; k < keys->elements; ++k) {
      const std::string key(keys->element[k]->str, keys->element[k]->len);
      auto* addr = static_cast<redisReply*>(redisCommand(m_context, "HGET %b addr", key.data(), key.size()));
      if (addr == nullptr) {
        ADD_FAILURE() << "HGET failed on the test's redis-server: " << m_context->errstr;
        break;
      }
      // A room removed between KEYS and HGET answers nil: it is gone, not an error.
      if (addr->type == REDIS_REPLY_STRING) result[key.substr(std::string("{putt}:room:").size())] = std::string(addr->str, addr->len);
      freeReplyObject(addr);
    }
    freeReplyObject(keys);
    return result;
  }

 private:
  redisContext* m_context = nullptr;
};

// The test's own redis-server: a free port, loopback only, no persistence. Can be stopped and
// started again on the same port (coming back empty, as after a crash of an unpersisted one).
//
// A port found free can be taken by someone else before redis-server binds it (tests run in
// parallel, each with a redis-server of its own), and a client would then reach that other
// test's server: so the server counts as started only when the one answering on the port is
// the process started here. On a first start a taken port is given up for another.
// Certificates for a TLS redis-server, made with the openssl tool in a folder of their own:
// an authority, a server certificate it signed for "localhost" and 127.0.0.1 and a client
// certificate it signed, and a second authority that signed nothing of these (someone else's).
class TestCertificates {
 public:
  TestCertificates() {
    char folder[] = "/tmp/putt-tls-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
      ADD_FAILURE() << "no folder for the certificates";
      return;
    }
    m_folder = folder;
    const std::string d = m_folder;
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes";
    const std::string script =
        "cd " + d + " && openssl req -x509" + key + " -days 2 -subj /CN=putt-test-ca -keyout ca.key -out ca.pem" +
        " && openssl req -x509" + key + " -days 2 -subj /CN=someone-else -keyout other.key -out other.pem" +
        " && openssl req" + key + " -subj /CN=localhost -keyout server.key -out server.csr" +
        " && printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > san.cnf" +
        " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile san.cnf"
        " -out server.pem" +
        " && openssl req" + key + " -subj /CN=putt-rooms -keyout client.key -out client.csr" +
        " && openssl x509 -req -in client.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -out client.pem";
    m_made = std::system(("(" + script + ") > " + d + "/openssl.log 2>&1").c_str()) == 0;
    if (!m_made) ADD_FAILURE() << "openssl could not make the test's certificates in " << d;
  }
  ~TestCertificates() {
    std::error_code ignored;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
  }
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;
  bool made() const { return m_made; }
  std::string file(const std::string& name) const { return m_folder + "/" + name; }

 private:
  std::string m_folder;
  bool m_made = false;
};

class RedisServer {
 public:
  // With `tls`, it also listens for TLS on tlsPort() with the server certificate there, on
  // 127.0.0.1 and 127.0.0.2 (an address its certificate does not name); with
  // `clientCertificates`, a TLS client must show a certificate the test's authority signed.
  explicit RedisServer(std::uint16_t preferredPort = 0, std::string password = {},
                       const TestCertificates* tls = nullptr, bool clientCertificates = false)
      : m_port(preferredPort != 0 ? preferredPort : freeTcpPort()), m_password(std::move(password)), m_tls(tls),
        m_clientCertificates(clientCertificates) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (m_tls != nullptr) m_tlsPort = freeTcpPort();
      if (launch()) return;
      m_process->stop(SIGKILL);
      m_port = freeTcpPort();
    }
    ADD_FAILURE() << "redis-server did not start on a port of its own: " << m_failure;
  }
  ~RedisServer() { stop(); }
  std::uint16_t port() const { return m_port; }
  std::string url() const { return "redis://127.0.0.1:" + std::to_string(m_port); }
  std::uint16_t tlsPort() const { return m_tlsPort; }
  pid_t pid() const { return m_process ? m_process->pid() : -1; }

  // Again on the same port (the processes under test know it): a taken port is a failure.
  void start() {
    if (!launch()) ADD_FAILURE() << "redis-server did not start again: " << m_failure;
  }
  void stop() {
    if (m_process) m_process->stop(SIGTERM);
    m_process.reset();
  }

 private:
  bool launch() {
    std::vector<std::string> argv{"redis-server", "--port", std::to_string(m_port), "--bind", "127.0.0.1", "--save", "",
                                  "--appendonly", "no", "--daemonize", "no", "--loglevel", "warning"};
    if (!m_password.empty()) argv.insert(argv.end(), {"--requirepass", m_password});
    if (m_tls != nullptr) {
      argv.insert(argv.begin() + 5, "127.0.0.2");
      argv.insert(argv.end(), {"--tls-port", std::to_string(m_tlsPort), "--tls-cert-file", m_tls->file("server.pem"),
                               "--tls-key-file", m_tls->file("server.key"), "--tls-ca-cert-file", m_tls->file("ca.pem"),
                               "--tls-auth-clients", m_clientCertificates ? "yes" : "no"});
    }
    m_process = std::make_unique<Process>(argv);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      if (!m_process->alive()) {
        m_failure = "port " + std::to_string(m_port) + ": " + m_process->output();
        return false;
      }
      RedisView view(m_port, m_password);
      if (view.ok()) {
        const long answering = view.serverPid();
        if (answering == m_process->pid()) return true;
        if (answering != 0) {  // someone else's server; ours cannot bind and will exit
          m_failure = "port " + std::to_string(m_port) + " answered by another redis-server (pid " + std::to_string(answering) + ")";
          return false;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_failure = "port " + std::to_string(m_port) + ": no answer within 10 s: " + m_process->output();
    return false;
  }

  std::uint16_t m_port;
  std::string m_password;
  const TestCertificates* m_tls = nullptr;
  bool m_clientCertificates = false;
  std::uint16_t m_tlsPort = 0;
  std::unique_ptr<Process> m_process;
  std::string m_failure;
};

// A TCP relay to the test's redis-server that holds every reply back for `setDelay` ms before
// passing it on (requests go through at once): a directory that answers slowly.
class SlowProxy {
 public:
  explicit SlowProxy(std::uint16_t upstream) : m_upstream(upstream) {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = loopback(0);
    EXPECT_EQ(bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(listen(m_listen, 16), 0);
    socklen_t length = sizeof addr;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &length);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { run(); });
  }
  ~SlowProxy() {
    m_stop = true;
    m_thread.join();
    for (auto& link : m_links) {
      close(link.client);
      close(link.server);
    }
    close(m_listen);
  }
  SlowProxy(const SlowProxy&) = delete;
  SlowProxy& operator=(const SlowProxy&) = delete;

  std::string url() const { return "redis://127.0.0.1:" + std::to_string(m_port); }
  void setDelay(int ms) { m_delayMs = ms; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Held {
    Clock::time_point due;
    std::string bytes;
  };
  struct Link {
    int client = -1, server = -1;
    std::deque<Held> replies;
  };

  static sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    return addr;
  }
  static bool sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  void run() {
    while (!m_stop) {
      std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
      for (auto& link : m_links) {
        fds.push_back({link.client, POLLIN, 0});
        fds.push_back({link.server, POLLIN, 0});
      }
      poll(fds.data(), fds.size(), 2);
      char buffer[65536];
      const std::size_t polled = (fds.size() - 1) / 2;  // the links, two descriptors each
      for (std::size_t k = 0; k < polled; ++k) {
        Link& link = m_links[k];
        bool closed = false;
        if ((fds[1 + 2 * k].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
          const ssize_t n = recv(link.client, buffer, sizeof buffer, 0);
          closed = n <= 0 || !sendAll(link.server, std::string(buffer, static_cast<std::size_t>(n)));
        }
        if (!closed && (fds[2 + 2 * k].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
          const ssize_t n = recv(link.server, buffer, sizeof buffer, 0);
          if (n <= 0) closed = true;
          else link.replies.push_back({Clock::now() + std::chrono::milliseconds(m_delayMs.load()), std::string(buffer, static_cast<std::size_t>(n))});
        }
        while (!closed && !link.replies.empty() && link.replies.front().due <= Clock::now()) {
          closed = !sendAll(link.client, link.replies.front().bytes);
          link.replies.pop_front();
        }
        if (closed) {
          close(link.client);
          close(link.server);
          link.client = link.server = -1;
        }
      }
      std::erase_if(m_links, [](const Link& l) { return l.client < 0; });
      if ((fds[0].revents & POLLIN) != 0) accept();  // after the walk: fds covers the links before it
    }
  }
  void accept() {
    const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = loopback(m_upstream);
    if (connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(client);
      close(server);
      return;
    }
    m_links.push_back({client, server, {}});
  }

  std::uint16_t m_upstream;
  std::uint16_t m_port = 0;
  int m_listen = -1;
  std::atomic<int> m_delayMs{0};
  std::atomic<bool> m_stop{false};
  std::vector<Link> m_links;
  std::thread m_thread;
};

// A putt-rooms process on a free port of its own, sharing the directory at `url`. Every test
// player connects from 127.0.0.1, so the cap on connections per address is off.
class RoomsProcess {
 public:
  RoomsProcess(const std::string& binary, const std::string& url, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv{binary, "--listen", "127.0.0.1:0", "--directory", url, "--drop-timeout-ms", "2000",
                                  "--max-room-players", "2", "--max-connections-per-address", "0"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    m_process = std::make_unique<Process>(argv);
    const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::smatch match;
    while (std::chrono::steady_clock::now() < until) {
      const std::string& out = m_process->output();
      if (std::regex_search(out, match, listening)) {
        m_address = "127.0.0.1:" + match[1].str();
        return;
      }
      if (!m_process->alive()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "putt-rooms did not start: " << m_process->output();
  }
  const std::string& address() const { return m_address; }
  Process& process() { return *m_process; }

 private:
  std::unique_ptr<Process> m_process;
  std::string m_address;
};

}  // namespace nettest
