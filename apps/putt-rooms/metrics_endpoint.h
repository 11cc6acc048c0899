// The room server's /metrics endpoint: a small HTTP/1.0 server on a thread of its own that
// answers GET /metrics with the figures of every worker, added up, in the Prometheus text
// format. Off unless putt-rooms is started with --metrics HOST:PORT.
//
// One thread serves every connection from a poll loop, so no client can hold it: a request
// must arrive whole within a short time and size, a connection is closed after its answer, and
// at the connection cap the oldest connection still waiting for its request makes room for the
// newcomer. So slow, idle or many connections never keep a scraper's request from an answer.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace net {
class Server;
}

struct MetricsLimits {
  std::size_t maxConnections = 256;
  std::size_t maxRequestBytes = 4096;
  std::chrono::milliseconds requestTimeout{2000};  // from accept to the request's last byte
  std::chrono::milliseconds answerTimeout{5000};   // for the answer to be taken by the client
};

class MetricsEndpoint {
 public:
  // The servers must outlive the endpoint (or its stop()).
  explicit MetricsEndpoint(std::vector<const net::Server*> servers, MetricsLimits limits = {})
      : m_servers(std::move(servers)), m_limits(limits) {}
  ~MetricsEndpoint();
  MetricsEndpoint(const MetricsEndpoint&) = delete;
  MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;

  // Listens on an IPv4 address and port (0: a free one). False, with the reason, when the
  // address is not numeric IPv4 or cannot be bound.
  bool start(const std::string& host, std::uint16_t port, std::string& error);
  void stop();
  std::uint16_t port() const { return m_port; }

 private:
  struct Connection;
  void run();
  std::string answerFor(const std::string& request) const;

  std::vector<const net::Server*> m_servers;
  MetricsLimits m_limits;
  int m_listenFd = -1;
  int m_wakeFd = -1;
  std::uint16_t m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::thread m_thread;
};
