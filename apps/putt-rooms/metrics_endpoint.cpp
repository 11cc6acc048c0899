// The /metrics endpoint's poll loop; see metrics_endpoint.h.
#include "metrics_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "net/server/metrics_text.h"
#include "net/server/server.h"
#include "process_metrics.h"

using Clock = std::chrono::steady_clock;

// Serves the summed figures of several servers over HTTP from a single thread. start() binds the
// listener and launches run(), a poll loop that takes each connection through two phases:
// collecting the request until its blank line, then writing the answer that answerFor() built. The
// connections live in run()'s own vector, so no lock guards them; stop() reaches the loop only
// through m_stopping and the wake descriptor. A connection is closed once its answer is written,
// it fails, it grows too large or its time runs out.
struct MetricsEndpoint::Connection {
  int fd = -1;
  Clock::time_point acceptedAt{};
  Clock::time_point answerBy{};  // once the answer is being written
  std::string request;
  std::string answer;
  std::size_t written = 0;
  bool answering = false;
};

MetricsEndpoint::~MetricsEndpoint() { stop(); }

bool MetricsEndpoint::start(const std::string& host, std::uint16_t port, std::string& error) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    error = "--metrics wants a numeric IPv4 address, got \"" + host + "\"";
    return false;
  }
  const std::string listening = host + ":" + std::to_string(port);
  m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  if (m_listenFd >= 0) setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (m_listenFd < 0 || bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(m_listenFd, 512) != 0) {
    error = "cannot serve metrics on " + listening + ": " + std::strerror(errno);
    if (m_listenFd >= 0) close(m_listenFd);
    m_listenFd = -1;
    return false;
  }
  // Reading the bound address back turns a requested port 0 into the one the system picked, which
  // port() can then report.
  socklen_t length = sizeof address;
  getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
  // The wake descriptor and the cleared flag must be in place before the thread starts, because
  // run() reads both from its first round on.
  m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  m_stopping = false;
  m_thread = std::thread([this] { run(); });
  return true;
}

// Can be called again, as the destructor does after an explicit stop: the thread is then no longer
// joinable and the descriptors are -1. The join comes before the closes, so the loop never polls a
// descriptor number that has been closed or reused.
void MetricsEndpoint::stop() {
  if (m_thread.joinable()) {
    m_stopping = true;
    const std::uint64_t one = 1;
    if (write(m_wakeFd, &one, sizeof one) < 0) {
      // The loop wakes at least every 100 ms anyway.
    }
    m_thread.join();
  }
  if (m_listenFd >= 0) close(m_listenFd);
  if (m_wakeFd >= 0) close(m_wakeFd);
  m_listenFd = m_wakeFd = -1;
}

namespace {

// Content-Length counts the body even when it is left out, so a HEAD request learns the size a GET
// would have received.
std::string httpAnswer(int status, const char* reason, const std::string& contentType, const std::string& body,
                       bool withBody) {
  std::string text = "HTTP/1.0 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + contentType +
                     "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  if (withBody) text += body;
  return text;
}

}  // namespace

std::string MetricsEndpoint::answerFor(const std::string& request) const {
  // The request line: METHOD SP PATH SP VERSION.
  const std::size_t lineEnd = request.find("\r\n");
  const std::string line = request.substr(0, lineEnd);
  const std::size_t first = line.find(' ');
  const std::size_t second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
  if (second == std::string::npos) return httpAnswer(400, "Bad Request", "text/plain", "bad request\n", true);
  const std::string method = line.substr(0, first);
  // For "GET /metrics?x=1 HTTP/1.1" the spaces are at 3 and 16, giving the 12 characters
  // "/metrics?x=1"; cutting the query leaves "/metrics".
  std::string path = line.substr(first + 1, second - first - 1);
  if (const std::size_t query = path.find('?'); query != std::string::npos) path.resize(query);
  const bool head = method == "HEAD";
  if (!head && method != "GET") return httpAnswer(405, "Method Not Allowed", "text/plain", "only GET and HEAD\n", true);
  if (path != "/metrics") return httpAnswer(404, "Not Found", "text/plain", "only /metrics\n", !head);
  net::ServerStats total;
  net::ServerConfig limits;
  // The two limits are sums over the workers, so they start from zero and not from what a fresh
  // ServerConfig holds.
  limits.maxPlayers = 0;
  limits.maxRooms = 0;
  for (const net::Server* server : m_servers) {
    net::addStats(total, server->stats());
    limits.maxPlayers += server->config().maxPlayers;
    limits.maxRooms += server->config().maxRooms;
  }
  return httpAnswer(200, "OK", net::METRICS_CONTENT_TYPE, net::metricsText(total, limits) + processMetricsText(PUTT_VERSION), !head);
}

void MetricsEndpoint::run() {
  std::vector<Connection> connections;
  std::vector<pollfd> fds;
  char buffer[2048];
  while (!m_stopping) {
    fds.clear();
    fds.push_back({m_listenFd, POLLIN, 0});
    fds.push_back({m_wakeFd, POLLIN, 0});
    // Entry k + 2 belongs to connections[k]. The pass below relies on that, so connections are
    // removed and added only after it.
    for (const Connection& c : connections) fds.push_back({c.fd, static_cast<short>(c.answering ? POLLOUT : POLLIN), 0});
    // The 100 ms limit lets the timeouts below be checked even when no descriptor has anything to
    // report.
    poll(fds.data(), fds.size(), 100);
    const auto now = Clock::now();
    std::vector<bool> closing(connections.size(), false);
    for (std::size_t k = 0; k < connections.size(); ++k) {
      Connection& c = connections[k];
      const short events = fds[k + 2].revents;
      if (!c.answering && (events & (POLLIN | POLLHUP | POLLERR)) != 0) {
        const ssize_t got = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0) {
          // Zero means the peer closed its side; EAGAIN and EINTR only mean there is nothing to
          // read yet, so the connection stays.
          closing[k] = got == 0 || (errno != EAGAIN && errno != EINTR);
          continue;
        }
        c.request.append(buffer, static_cast<std::size_t>(got));
        if (c.request.find("\r\n\r\n") != std::string::npos) {
          c.answer = answerFor(c.request);
          c.answering = true;
          // The answer gets a deadline of its own, however long the request took to arrive.
          c.answerBy = now + m_limits.answerTimeout;
        } else if (c.request.size() > m_limits.maxRequestBytes) {
          closing[k] = true;
        }
      }
      // Not an else branch: an answer built just above is tried in the same round, without waiting
      // for POLLOUT. A partial send advances `written`, and the rest follows in later rounds.
      if (c.answering && !closing[k]) {
        const ssize_t sent = send(c.fd, c.answer.data() + c.written, c.answer.size() - c.written, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) c.written += static_cast<std::size_t>(sent);
        else if (sent < 0 && errno != EAGAIN && errno != EINTR) closing[k] = true;
        if (c.written == c.answer.size()) closing[k] = true;
      }
      // Too slow to ask or to take the answer: the place goes to someone else.
      if ((!c.answering && now - c.acceptedAt > m_limits.requestTimeout) || (c.answering && now > c.answerBy))
        closing[k] = true;
    }
    // Going from the back keeps the lower indexes matching `closing` while elements are erased:
    // with 0 and 2 marked, 2 goes first and 0 is still in its place.
    for (std::size_t k = connections.size(); k-- > 0;)
      if (closing[k]) {
        close(connections[k].fd);
        connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(k));
      }
    // Every connection waiting in the backlog gets in; at the cap, the oldest still asking goes.
    for (;;) {
      const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) break;
      if (connections.size() >= m_limits.maxConnections) {
        // New connections are appended and erasing keeps the order, so the first one not yet
        // answering is the oldest. When all are being answered, the newcomer is closed instead.
        auto oldest = std::find_if(connections.begin(), connections.end(), [](const Connection& c) { return !c.answering; });
        if (oldest == connections.end()) {
          close(fd);
          continue;
        }
        close(oldest->fd);
        connections.erase(oldest);
      }
      connections.push_back({fd, now, {}, {}, {}, 0, false});
    }
    if ((fds[1].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      // Reading resets the eventfd's counter; left unread, it would make every later poll return
      // at once.
      if (read(m_wakeFd, &count, sizeof count) < 0) count = 0;
    }
  }
  // Connections still open when the loop ends are closed here by the thread that owns them, before
  // stop()'s join returns.
  for (const Connection& c : connections) close(c.fd);
}
